// Terminal side of the tools: the progress bar of transfers (Ctrl-C and the
// other signals that end a tool: end_signals.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/common/end_signals.h"
#include "tools/common/jtag_client.h"

namespace tools {

bool IsTerminal(std::FILE* f);

// Shows a transfer's progress: a bar with the rate and the time left,
// redrawn in place on a terminal, and a few milestones on one line
// otherwise; the end says how long it took. Ctrl-C asks for the break.
class ProgressBar : public TransferObserver {
public:
    explicit ProgressBar(std::FILE* out, bool enabled = true);
    void Begin(const std::string& what) override;
    void Progress(int percent) override;
    void End(bool ok) override;
    bool BreakRequested() override { return Interrupted(); }
    // The bytes the next transfers move (0: unknown, no rate shown).
    void set_bytes(std::uint64_t bytes) { bytes_ = bytes; }

private:
    void Draw(int percent);

    std::FILE* out_;
    bool enabled_;
    bool tty_;
    std::string what_;
    int shown_ = -1;
    std::uint64_t bytes_ = 0;
    std::chrono::steady_clock::time_point start_;
    std::string rate_;    // the rate text last drawn
    double drawnAt_ = 0;  // seconds into the transfer of the last redraw
    double Seconds() const;
};

}  // namespace tools
