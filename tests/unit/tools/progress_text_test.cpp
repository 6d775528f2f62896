// The rate and the time left beside the progress bar's percentage.
#include <gtest/gtest.h>

#include "tools/common/progress_text.h"

namespace {

struct Case {
    int percent;
    std::uint64_t bytes;
    double seconds;
    const char* text;
};

TEST(ProgressText, RateAndTimeLeft) {
    const Case cases[] = {
        {50, 1 << 20, 2.0, "256.0 KiB/s, 0:02 left"},
        {10, 64 << 20, 3.0, "2.1 MiB/s, 0:27 left"},
        {25, 1000, 1.0, "250 B/s, 0:03 left"},
        {1, 1 << 20, 1.5, "6.8 KiB/s, 2:29 left"},  // minutes and seconds
        {100, 3 << 20, 1.5, "2.0 MiB/s"},           // nothing left to wait for
        {0, 1 << 20, 5.0, ""},                      // nothing moved yet
        {50, 0, 5.0, ""},                           // size unknown
        {50, 1 << 20, 0.0, ""},                     // no time has passed
    };
    for (const Case& c : cases)
        EXPECT_EQ(tools::ProgressText(c.percent, c.bytes, c.seconds), c.text)
            << c.percent << "% of " << c.bytes << " in " << c.seconds;
}

TEST(ProgressText, Summary) {
    EXPECT_EQ(tools::ProgressSummary(4096, 0.5), "4.0 KiB in 0.5 s, 8.0 KiB/s");
    EXPECT_EQ(tools::ProgressSummary(3 << 20, 2.0), "3.0 MiB in 2.0 s, 1.5 MiB/s");
    EXPECT_EQ(tools::ProgressSummary(0, 1.0), "");
    EXPECT_EQ(tools::ProgressSummary(4096, 0.0), "");
}

}  // namespace
