// Terminal side of the tools: the progress bar of transfers (Ctrl-C and the
// other signals that end a tool: end_signals.h).
#pragma once

#include <cstdio>
#include <string>

#include "tools/common/end_signals.h"
#include "tools/common/jtag_client.h"

namespace tools {

bool IsTerminal(std::FILE* f);

// Shows a transfer's progress: a bar redrawn in place on a terminal, and a
// few milestones on one line otherwise. Ctrl-C asks for the break.
class ProgressBar : public TransferObserver {
public:
    explicit ProgressBar(std::FILE* out, bool enabled = true);
    void Begin(const std::string& what) override;
    void Progress(int percent) override;
    void End(bool ok) override;
    bool BreakRequested() override { return Interrupted(); }

private:
    void Draw(int percent);

    std::FILE* out_;
    bool enabled_;
    bool tty_;
    std::string what_;
    int shown_ = -1;
};

}  // namespace tools
