// Progress and cancellation of the running memory transfer. The engine's
// transfers publish their progress here and look here for a stop request;
// the host's exports read the progress and ask for the stop from any thread,
// without a lock. Each value is one atomic: stores release, loads acquire.
#pragma once

#include <cstdint>

namespace engine {

// The transferred share of the running or last transfer, in percent.
void PublishProgress(std::int32_t percent);
std::int32_t Progress();

// The host asks the running transfer to stop; the transfer sees it at its
// next progress report.
void RequestBreak();
bool BreakRequested();

// Progress 0 and no stop request: the start of every transfer, the host's
// clear, and the state at load.
void ProgressReset();

}  // namespace engine
