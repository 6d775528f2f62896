// Background transfers as a host sees them through the exports: the command
// answers at once, progress rises, a break stops the job, and the outcome
// arrives as the last-error code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host_session.h"

namespace jobs {
namespace {

// Starts transfers through command records and checks what a host can poll afterwards. Each test
// calls OpenAndAttach before its first command, which resets the library and recreates the
// simulated board, so no outcome carries over. The usual order is to clear the last error, send
// the command, then poll with WaitForJob until the code is no longer JTAG_JOB_NONE; without the
// clear, the code of an earlier job would end the wait at once. Peek then shows what the target
// memory holds.
constexpr std::uint32_t kBase = 0x10000;
constexpr std::int32_t kLong = 512 * 1024;  // long enough for the host to act while it runs

TEST(Jobs, WriteAnswersAtOnceAndReportsRisingProgress) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    const std::vector<std::uint8_t> source = Pattern(4096, 1);
    jtagClearLastError();
    const Result r = WriteMem(kBase, source.data(), 4096);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.echo, JTAG_CMD_WRITE_MEM);
    std::vector<int> progress;
    ASSERT_EQ(WaitForJob(&progress), JTAG_JOB_OK);
    // WaitForJob samples the progress before the last error, so a job that ends between the two
    // reads leaves 100 out of the list. This read supplies it, and a repeated 100 still counts as
    // sorted.
    progress.push_back(getJtagProcess());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    for (const int p : progress) EXPECT_TRUE(p == 0 || p == 43 || p == 87 || p == 100) << p;
    EXPECT_EQ(Peek(kBase, 4096), source);
}

TEST(Jobs, ShortTransfersRunInTheCallerAndLeaveTheLastError) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    const std::vector<std::uint8_t> source = Pattern(255, 2);
    jtagClearLastError();
    EXPECT_EQ(WriteMem(kBase, source.data(), 255).status, 0);
    std::vector<std::uint8_t> dest(255, 0);
    EXPECT_EQ(ReadMem(kBase, dest.data(), 255).status, 0);
    EXPECT_EQ(jtagGetLastError(), JTAG_JOB_NONE);
    // 252 bytes are 63 whole words; the last three of the 255 are not compared.
    EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + 252, source.begin()));
}

TEST(Jobs, BreakStopsAWriteAndADownload) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    const std::vector<std::uint8_t> source = Pattern(kLong, 3);
    Board().Mem().Fill(0);

    jtagClearLastError();
    ASSERT_EQ(WriteMem(kBase, source.data(), kLong).status, 0);
    ASSERT_TRUE(WaitForProgress());
    setJtagProcessBreak();
    EXPECT_EQ(WaitForJob(), JTAG_JOB_WRITE_FAILED);
    EXPECT_NE(Peek(kBase, kLong), source) << "the write stopped part-way";

    jtagClearLastError();
    ASSERT_EQ(Download(kBase, kBase, source.data(), kLong, 0).status, 0);
    ASSERT_TRUE(WaitForProgress());
    setJtagProcessBreak();
    EXPECT_EQ(WaitForJob(), JTAG_JOB_DOWNLOAD_FAILED);
    EXPECT_EQ(getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT, 0x400) << "a download always ends stopped";
}

TEST(Jobs, StoppedReadDeliversWhatItRead) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    const std::vector<std::uint8_t> data = Pattern(kLong, 4);
    ASSERT_TRUE(Board().Mem().PokeBytes(kBase, data));
    std::vector<std::uint8_t> dest(kLong, 0);
    jtagClearLastError();
    ASSERT_EQ(ReadMem(kBase, dest.data(), kLong).status, 0);
    ASSERT_TRUE(WaitForProgress());
    setJtagProcessBreak();
    ASSERT_EQ(WaitForJob(), JTAG_JOB_OK) << "a stopped read counts as done";
    // A prefix of whole progress steps is the target's data, the rest 0xFF.
    const auto firstUnread = std::find_if(dest.begin(), dest.end(), [](std::uint8_t b) { return b == 0xFF; });
    // The count relies on test data without 0xFF, since such a byte would pass for the start of
    // the unread part. dest began as zeros, so a tail of 0xFF was written by the read. With no
    // 0xFF at all, got equals dest.size() and the upper bound fails.
    const std::size_t got = static_cast<std::size_t>(firstUnread - dest.begin());
    EXPECT_GE(got, 1024u);
    EXPECT_LT(got, dest.size());
    EXPECT_EQ(got % 1024, 0u);
    EXPECT_TRUE(std::equal(dest.begin(), firstUnread, data.begin()));
    EXPECT_TRUE(std::all_of(firstUnread, dest.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

TEST(Jobs, VerifyMismatchesReportTheirOwnCodes) {
    sim::TargetConfig config;
    config.read_only.push_back({0x200000, 0x10000});  // keeps what it holds
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach(config));
    const std::vector<std::uint8_t> source = Pattern(1024, 5);

    jtagClearLastError();
    // Only the read-back asked for by the last argument can notice that this range ignored the
    // data. The third transfer repeats the same arguments on ordinary memory, where verify passes.
    ASSERT_EQ(WriteMem(0x200000, source.data(), 1024, 4, 1).status, 0);
    EXPECT_EQ(WaitForJob(), JTAG_JOB_WRITE_VERIFY);

    jtagClearLastError();
    ASSERT_EQ(Download(0x200000, 0x200000, source.data(), 1024, 1).status, 0);
    EXPECT_EQ(WaitForJob(), JTAG_JOB_DOWNLOAD_VERIFY);

    jtagClearLastError();
    ASSERT_EQ(WriteMem(kBase, source.data(), 1024, 4, 1).status, 0);
    EXPECT_EQ(WaitForJob(), JTAG_JOB_OK);
}

TEST(Jobs, DownloadOfNothingSucceeds) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    const std::uint8_t image[4] = {1, 2, 3, 4};
    jtagClearLastError();
    // Even a length of 0 is reported as a job, through the last-error code, although short reads
    // and writes finish in the caller.
    const Result r = Download(0x8000, 0x8000, image, 0, 1);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.echo, JTAG_CMD_DOWNLOAD);
    EXPECT_EQ(WaitForJob(), JTAG_JOB_OK);
    EXPECT_EQ(getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT, 0x300) << "nothing changed";
}

TEST(Jobs, JobStartedWhileRunningFails) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    std::vector<std::uint8_t> dest(256, 0);
    // 255 bytes run in the caller, so the refusal is in the answer itself. One byte more makes it
    // a job: the command answers 0 and the refusal appears only as the job's code.
    EXPECT_EQ(ReadMem(kBase, dest.data(), 255).Text(), "status error");
    jtagClearLastError();
    EXPECT_EQ(ReadMem(kBase, dest.data(), 256).status, 0);
    EXPECT_EQ(WaitForJob(), JTAG_JOB_READ_FAILED);
    jtagClearLastError();
    EXPECT_EQ(WriteMem(kBase, dest.data(), 256).status, 0);
    EXPECT_EQ(WaitForJob(), JTAG_JOB_WRITE_FAILED);
}

TEST(Jobs, ClearingTheLastErrorDuringAJobKeepsItsOutcome) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    const std::vector<std::uint8_t> source = Pattern(kLong, 6);
    jtagClearLastError();
    ASSERT_EQ(WriteMem(kBase, source.data(), kLong).status, 0);
    ASSERT_TRUE(WaitForProgress());
    // Sets the code back to JTAG_JOB_NONE in mid-transfer; the job publishes its outcome when it
    // ends, so the wait below still finds it.
    jtagClearLastError();
    EXPECT_EQ(WaitForJob(), JTAG_JOB_OK);
    EXPECT_EQ(Peek(kBase, kLong), source);
}

TEST(Jobs, SenseLinesReportingAFaultStopTheJob) {
    sim::TargetConfig config;
    config.adapter.sense.paper_end_present = false;
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach(config));
    ASSERT_EQ(getDbgStatus(1), 1);  // the host looks at the cable
    Board().Mem().Fill(0);
    const std::vector<std::uint8_t> source = Pattern(4096, 7);
    jtagClearLastError();
    ASSERT_EQ(WriteMem(kBase, source.data(), 4096).status, 0);
    EXPECT_EQ(WaitForJob(), JTAG_JOB_WRITE_FAILED);
    // Memory was zeroed beforehand so that unwritten bytes stand out: 56 of the 4096 arrived and
    // the other 4040 are still 0.
    const std::vector<std::uint8_t> seen = Peek(kBase, 4096);
    EXPECT_TRUE(std::equal(seen.begin(), seen.begin() + 56, source.begin())) << "the first batch";
    EXPECT_TRUE(std::all_of(seen.begin() + 56, seen.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(Jobs, CommandsWaitWhileAJobRuns) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    const std::vector<std::uint8_t> source = Pattern(kLong, 8);
    jtagClearLastError();
    ASSERT_EQ(WriteMem(kBase, source.data(), kLong).status, 0);
    // The status query waits for the transfer lock: when it answers, the job
    // has ended and its outcome is there.
    EXPECT_EQ(getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT, 0x300);
    // Must follow the status query: reading the last error does not wait for the job, so asked
    // first it could still give JTAG_JOB_NONE.
    EXPECT_EQ(jtagGetLastError(), JTAG_JOB_OK);
    EXPECT_EQ(Peek(kBase, kLong), source);
}

}  // namespace
}  // namespace jobs
