// The tools' command API follows the library's background jobs for its
// observer (the progress bar, Ctrl-C): the job's begin, its progress up to
// 100 and its end, and a break request passed on to the library, which stops
// the transfer. What the board's memory holds afterwards shows what the
// library did.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board_session.h"

namespace {

using simtest::Pattern;
using simtest::Peek;

constexpr std::uint32_t kAt = 0x40000;

// What the observer saw, in order.
class Recorder : public tools::TransferObserver {
public:
    explicit Recorder(int breakAfter = 0) : breakAfter_(breakAfter) {}
    void Begin(const std::string& what) override { events.push_back("begin " + what); }
    void Progress(int percent) override {
        progress.push_back(percent);
        if (events.empty() || events.back() != "progress") events.push_back("progress");
    }
    void End(bool ok) override { events.push_back(ok ? "end ok" : "end failed"); }
    bool BreakRequested() override { return breakAfter_ > 0 && static_cast<int>(progress.size()) >= breakAfter_; }

    std::vector<std::string> events;
    std::vector<int> progress;

private:
    int breakAfter_;
};

class TransferObserver : public downloadtest::IdleLoopSession {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Begin(sim::TargetConfig{})); }
};

struct JobCase {
    const char* name;
    std::uint32_t length;
    bool write;
    std::vector<std::string> events;  // what the observer sees
};

const JobCase kJobs[] = {
    {"short write, at once", 64, true, {}},
    {"short read, at once", 64, false, {}},
    {"write in the background", 4096, true, {"begin write", "progress", "end ok"}},
    {"read in the background", 4096, false, {"begin read", "progress", "end ok"}},
};

TEST_F(TransferObserver, JobsBeginProgressAndEnd) {
    for (const JobCase& c : kJobs) {
        SCOPED_TRACE(c.name);
        const std::vector<std::uint8_t> bytes = Pattern(c.length, c.length + (c.write ? 1 : 0));
        Recorder recorder;
        client.set_observer(&recorder);
        if (c.write) {
            ASSERT_TRUE(client.WriteMemory(kAt, bytes.data(), c.length, true));
            EXPECT_EQ(Peek(kAt, c.length), bytes);
        } else {
            simtest::Board().LoadBytes(kAt, bytes);
            std::vector<std::uint8_t> back(c.length);
            ASSERT_TRUE(client.ReadMemory(kAt, back.data(), c.length));
            EXPECT_EQ(back, bytes);
        }
        client.set_observer(nullptr);
        EXPECT_EQ(recorder.events, c.events);
        if (!c.events.empty()) {
            EXPECT_TRUE(std::is_sorted(recorder.progress.begin(), recorder.progress.end()));
            EXPECT_EQ(recorder.progress.back(), 100);
        }
    }
}

// A break after the first report stops a long write early: the library
// leaves the range's end as it was, the observer sees the job end failed and
// never at 100, and the next transfer works.
TEST_F(TransferObserver, ABreakStopsTheJob) {
    constexpr std::uint32_t kLength = 0x40000;
    const std::vector<std::uint8_t> before = Peek(kAt + kLength - 4, 4);
    const std::vector<std::uint8_t> bytes = Pattern(kLength, 7);
    Recorder recorder(1);
    client.set_observer(&recorder);
    const tools::Status s = client.WriteMemory(kAt, bytes.data(), kLength, false);
    client.set_observer(nullptr);
    EXPECT_FALSE(s);
    EXPECT_EQ(s.message(), "write interrupted");
    EXPECT_EQ(Peek(kAt + kLength - 4, 4), before);
    ASSERT_FALSE(recorder.events.empty());
    EXPECT_EQ(recorder.events.front(), "begin write");
    EXPECT_EQ(recorder.events.back(), "end failed");
    EXPECT_EQ(std::count(recorder.progress.begin(), recorder.progress.end(), 100), 0);

    const std::vector<std::uint8_t> word = {1, 2, 3, 4};
    ASSERT_TRUE(client.WriteMemory(kAt, word.data(), 4, false));
    EXPECT_EQ(Peek(kAt, 4), word);
}

}  // namespace
