// How long a tool waits between two looks at a running target.
//
// Every look at the status word costs port accesses (243 on the parallel
// port, about a quarter of a millisecond of the cable), and the board runs
// at its own clock whether it is looked at or not: a short run is seen to
// end within a millisecond, a long one is looked at a hundred times a second
// instead of a thousand. Activity (output from the target) starts again
// from the shortest wait.
#pragma once

#include <algorithm>

namespace tools {

class PollBackoff {
public:
    static constexpr int kFirstMs = 1;
    static constexpr int kLongestMs = 10;

    explicit PollBackoff(int longestMs = kLongestMs) : longestMs_(longestMs) {}

    // The wait before the next look; each one doubles, up to the longest.
    int Next() {
        const int wait = waitMs_;
        waitMs_ = std::min(waitMs_ * 2, longestMs_);
        return wait;
    }
    void Reset() { waitMs_ = kFirstMs; }

private:
    int longestMs_;
    int waitMs_ = kFirstMs;
};

}  // namespace tools
