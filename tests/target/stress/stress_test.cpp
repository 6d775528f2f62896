// Sixteen host threads call the six exports in random order while
// background reads, writes and downloads run and the core is stopped and
// resumed. Nothing may deadlock (the test fails after a generous bound
// instead of hanging), every job's last-error code must arrive and be one
// its kind can give, progress never goes backwards within a job, and the
// data a job or a short read delivers is what target memory holds.
//
// The host side follows the documented protocol: whoever starts a job
// clears the last error first and watches the job to its end. The host
// serialises its own transfers (one transfer token), so the clear of one
// job cannot wipe the outcome of another and a short transfer cannot reset
// the progress between a job's clear and its start. Every other export and
// command (run, stop, status, flags) is called freely from every thread.
//
// A7_STRESS_SHORT=1 runs a short form (for valgrind's thread checkers).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/abi/jobs/host_session.h"

namespace {

using jobs::Board;
using jobs::Command;

constexpr std::uint32_t kLoopAt = 0x0;             // b . : what the core runs when resumed
constexpr std::uint32_t kBranchSelf = 0xEAFFFFFE;  // B .
constexpr std::uint32_t kReadOnlyArea = 0x4000;    // pattern, never written: every read must match it
constexpr std::uint32_t kReadOnlyBytes = 0x2000;
constexpr std::uint32_t kWriteArea = 0x8000;     // write jobs land here
constexpr std::uint32_t kDownloadArea = 0xC000;  // downloads land here, entry at the loop
constexpr std::int32_t kMinJobBytes = 256;
constexpr std::int32_t kMaxJobBytes = 2048;

struct Plan {
    int threads;
    int actionsPerThread;
    std::chrono::seconds bound;
};

Plan ChosenPlan() {
    const char* s = std::getenv("A7_STRESS_SHORT");
    if (s != nullptr && s[0] == '1') return {4, 12, std::chrono::seconds(600)};
    return {16, 120, std::chrono::seconds(90)};
}

std::vector<std::uint8_t> ReadOnlyPattern() { return jobs::Pattern(kReadOnlyBytes, 7); }

// A read of [address, address + n) of the pattern area must give the
// pattern, except that a read stopped by a break leaves its tail at 0xFF.
bool MatchesPattern(const std::vector<std::uint8_t>& pattern, std::uint32_t address, const std::uint8_t* got,
                    std::size_t n, bool mayStopEarly) {
    const std::size_t base = address - kReadOnlyArea;
    std::size_t i = 0;
    while (i < n && got[i] == pattern[base + i]) ++i;
    if (i == n) return true;
    if (!mayStopEarly) return false;
    for (; i < n; ++i)
        if (got[i] != 0xFF) return false;
    return true;
}

struct Failures {
    std::mutex m;
    std::vector<std::string> list;
    void Add(const std::string& s) {
        std::lock_guard<std::mutex> g(m);
        if (list.size() < 20) list.push_back(s);
    }
};

class HostThread {
public:
    HostThread(int id, int actions, std::mutex& jobToken, Failures& failures, const std::vector<std::uint8_t>& pattern)
        : rng_(0xC0FFEEu + static_cast<unsigned>(id)),
          id_(id),
          actions_(actions),
          jobToken_(jobToken),
          failures_(failures),
          pattern_(pattern) {}

    void Run(std::atomic<int>* jobsDone) {
        for (int a = 0; a < actions_; ++a) {
            const int op = Pick(12);
            lastOp_ = op;
            switch (op) {
                case 0:
                case 1: RunJob(jobsDone); break;
                case 2: ShortRead(); break;
                case 3: Command(JTAG_CMD_RUN).Send(); break;
                case 4: Command(JTAG_CMD_STOP).Send(); break;
                case 5: CheckStatusWord(); break;
                case 6: CheckCableLines(); break;
                case 7: CheckProgress(); break;
                case 8:
                    if (Pick(4) == 0) setJtagProcessBreak();
                    break;
                case 9: CheckLastError(); break;
                case 10: ClearIfNoJob(); break;
                default: Command(JTAG_CMD_NAME).Send(); break;
            }
        }
    }

private:
    int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

    void Fail(const std::string& what) { failures_.Add("thread " + std::to_string(id_) + ": " + what); }

    void RunJob(std::atomic<int>* jobsDone) {
        std::lock_guard<std::mutex> token(jobToken_);
        const int kind = Pick(3);
        const std::int32_t length = kMinJobBytes + 4 * Pick((kMaxJobBytes - kMinJobBytes) / 4);
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length), 0xEE);
        const std::uint32_t readAt =
            kReadOnlyArea + 4u * static_cast<std::uint32_t>(Pick((kReadOnlyBytes - length) / 4));
        jtagClearLastError();
        jobs::Result r;
        std::set<int> allowed;
        // A verified write or download reads its range back as a transfer
        // of its own, whose progress starts again from 0 (a poll may miss
        // the 0 itself): one drop is that restart.
        const int verify = Pick(2);
        int phasesLeft = kind != 0 && verify == 1 ? 1 : 0;
        if (kind == 0) {
            r = jobs::ReadMem(readAt, buffer.data(), length);
            allowed = {JTAG_JOB_OK, JTAG_JOB_READ_FAILED};
        } else if (kind == 1) {
            buffer = jobs::Pattern(static_cast<std::size_t>(length), static_cast<unsigned>(id_));
            r = jobs::WriteMem(kWriteArea, buffer.data(), length, 4, verify);
            allowed = {JTAG_JOB_OK, JTAG_JOB_WRITE_FAILED, JTAG_JOB_WRITE_VERIFY};
        } else {
            buffer = jobs::Pattern(static_cast<std::size_t>(length), static_cast<unsigned>(id_) + 100);
            r = jobs::Download(kDownloadArea, kLoopAt, buffer.data(), length, verify);
            allowed = {JTAG_JOB_OK, JTAG_JOB_DOWNLOAD_FAILED, JTAG_JOB_DOWNLOAD_VERIFY};
        }
        if (r.status != 0) Fail("job start answered status " + std::to_string(r.status));
        int last = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int outcome = JTAG_JOB_NONE;
        while ((outcome = jtagGetLastError()) == JTAG_JOB_NONE) {
            const int p = getJtagProcess();
            // Only a value read while the job still runs is the job's: once
            // it has stored its outcome the next transfer may reset it.
            if (jtagGetLastError() != JTAG_JOB_NONE) continue;
            if (p < last && phasesLeft > 0) {
                --phasesLeft;
            } else if (p < last) {
                Fail("progress went back from " + std::to_string(last) + " to " + std::to_string(p));
            }
            last = p;
            if (std::chrono::steady_clock::now() > deadline) {
                Fail("job of kind " + std::to_string(kind) + " never reported its outcome");
                return;
            }
            std::this_thread::yield();
        }
        // A host that is done with a job goes back to the library; the
        // status query also orders the worker's last writes before ours in
        // a way valgrind's thread checkers can see (they do not model the
        // atomics the outcome travels through).
        (void)getDbgStatus(0);
        if (allowed.count(outcome) == 0)
            Fail("job of kind " + std::to_string(kind) + " ended with " + std::to_string(outcome));
        if (kind == 0 && outcome == JTAG_JOB_OK &&
            !MatchesPattern(pattern_, readAt, buffer.data(), buffer.size(), true))
            Fail("a background read delivered bytes that are not in target memory");
        jobsDone->fetch_add(1);
    }

    void ShortRead() {
        std::lock_guard<std::mutex> token(jobToken_);
        std::uint8_t bytes[64];
        std::memset(bytes, 0xEE, sizeof bytes);
        const std::uint32_t at = kReadOnlyArea + 4u * static_cast<std::uint32_t>(Pick(64));
        const jobs::Result r = jobs::ReadMem(at, bytes, sizeof bytes);
        if (r.status == 0 && !MatchesPattern(pattern_, at, bytes, sizeof bytes, false)) {
            char diag[160];
            const std::size_t base = at - kReadOnlyArea;
            std::snprintf(diag, sizeof diag,
                          " at 0x%x: got %02x %02x %02x %02x, memory %02x %02x %02x %02x, last op %d", at, bytes[0],
                          bytes[1], bytes[2], bytes[3], pattern_[base], pattern_[base + 1], pattern_[base + 2],
                          pattern_[base + 3], lastOp_);
            Fail(std::string("a short read delivered bytes that are not in target memory") + diag);
        }
        if (r.status != 0 && r.Text() != "status error") Fail("short read failed with '" + r.Text() + "'");
    }

    void CheckStatusWord() {
        const int s = getDbgStatus(0);
        const int session = s >> JTAG_STATUS_SESSION_SHIFT;
        if (session != 0x300 && session != 0x400 && session != 0x500)
            Fail("status word " + std::to_string(s) + " outside an attached session");
    }
    void CheckCableLines() {
        const int lines = getDbgStatus(1);
        if (lines != 3) Fail("cable lines read " + std::to_string(lines));
    }
    void CheckProgress() {
        const int p = getJtagProcess();
        if (p < 0 || p > 100) Fail("progress " + std::to_string(p));
    }
    void CheckLastError() {
        const int e = jtagGetLastError();
        if (e < JTAG_JOB_WRITE_VERIFY || e > JTAG_JOB_NONE) Fail("last error " + std::to_string(e));
    }
    void ClearIfNoJob() {
        std::unique_lock<std::mutex> token(jobToken_, std::try_to_lock);
        if (token.owns_lock()) jtagClearLastError();
    }

    std::mt19937 rng_;
    int lastOp_ = -1;
    int id_;
    int actions_;
    std::mutex& jobToken_;
    Failures& failures_;
    const std::vector<std::uint8_t>& pattern_;
};

TEST(Stress, SixteenHostThreadsOnAllSixExports) {
    ASSERT_NO_FATAL_FAILURE(jobs::OpenAndAttach());
    const std::vector<std::uint8_t> loop = {0xFE, 0xFF, 0xFF, 0xEA};
    static_assert(kBranchSelf == 0xEAFFFFFE);
    ASSERT_TRUE(Board().LoadBytes(kLoopAt, loop));
    const std::vector<std::uint8_t> pattern = ReadOnlyPattern();
    ASSERT_TRUE(Board().LoadBytes(kReadOnlyArea, pattern));
    // The host reads the sense lines once, as the transfers' cable check
    // then has a healthy value to go by (never read, a failed read would
    // end the session).
    ASSERT_EQ(getDbgStatus(1), 3);

    const Plan plan = ChosenPlan();
    std::mutex jobToken;
    Failures failures;
    std::atomic<int> jobsDone{0};
    std::atomic<int> finished{0};
    std::mutex doneMutex;
    std::condition_variable doneCv;
    std::vector<std::thread> threads;
    for (int t = 0; t < plan.threads; ++t) {
        threads.emplace_back([&, t] {
            HostThread(t, plan.actionsPerThread, jobToken, failures, pattern).Run(&jobsDone);
            std::lock_guard<std::mutex> g(doneMutex);
            finished.fetch_add(1);
            doneCv.notify_all();
        });
    }
    {
        std::unique_lock<std::mutex> g(doneMutex);
        if (!doneCv.wait_for(g, plan.bound, [&] { return finished.load() == plan.threads; })) {
            // Hung threads cannot be joined: report and end the program so
            // the run fails instead of hanging.
            std::fprintf(stderr, "stress: %d of %d host threads still blocked after %lld s: deadlock\n",
                         plan.threads - finished.load(), plan.threads, static_cast<long long>(plan.bound.count()));
            std::fflush(stderr);
            std::_Exit(1);
        }
    }
    for (auto& t : threads) t.join();
    for (const auto& f : failures.list) ADD_FAILURE() << f;
    EXPECT_GT(jobsDone.load(), 0);

    // The library still serves a plain session afterwards: stop, then a
    // read of the pattern area gives the pattern.
    Command(JTAG_CMD_STOP).Send();
    std::vector<std::uint8_t> back(128, 0);
    ASSERT_EQ(jobs::ReadMem(kReadOnlyArea, back.data(), 128).status, 0);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), pattern.begin()));
}

// A download sent while the core runs is refused; the session must go on
// saying so, or the next read would answer success with whatever the
// running bus shows.
TEST(Stress, DownloadRefusedWhileRunningLeavesTheCoreRunning) {
    ASSERT_NO_FATAL_FAILURE(jobs::OpenAndAttach());
    ASSERT_TRUE(Board().LoadBytes(kLoopAt, {0xFE, 0xFF, 0xFF, 0xEA}));
    const std::vector<std::uint8_t> pattern = ReadOnlyPattern();
    ASSERT_TRUE(Board().LoadBytes(kReadOnlyArea, pattern));
    ASSERT_EQ(getDbgStatus(1), 3);
    ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);

    const std::vector<std::uint8_t> image = jobs::Pattern(512, 1);
    jtagClearLastError();
    ASSERT_EQ(jobs::Download(kDownloadArea, kLoopAt, image.data(), 512, 1).status, 0);
    EXPECT_EQ(jobs::WaitForJob(), JTAG_JOB_DOWNLOAD_FAILED);
    EXPECT_EQ(getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT, 0x500);
    EXPECT_FALSE(Board().InDebug());
    EXPECT_NE(jobs::Peek(kDownloadArea, 512), image);

    std::uint8_t bytes[64];
    const jobs::Result r = jobs::ReadMem(kReadOnlyArea, bytes, sizeof bytes);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.Text(), "status error");

    ASSERT_EQ(Command(JTAG_CMD_STOP).Send().status, 0);
    ASSERT_EQ(jobs::ReadMem(kReadOnlyArea, bytes, sizeof bytes).status, 0);
    EXPECT_TRUE(std::equal(bytes, bytes + sizeof bytes, pattern.begin()));
}

}  // namespace
