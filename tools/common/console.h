// Terminal side of the tools: Ctrl-C and the progress bar of transfers.
#pragma once

#include <cstdio>
#include <string>

#include "tools/common/jtag_client.h"

namespace tools {

// Ctrl-C sets a flag instead of ending the process, so a transfer can be
// stopped through the library and breakpoints can still be cleaned up.
void InstallInterruptHandler();
bool Interrupted();
void ClearInterrupt();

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
