// Faults of the adapter, the cable and the target, one table: each row
// builds a board with the fault, drives the library through its exports as
// a host does, and states the documented outcome. Every row also checks
// that the call came back within a bound, that target memory outside the
// transfer is as it was, and that the host's memory next to its buffer is
// untouched (guard bytes on both sides).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/abi/jobs/host_session.h"
#if defined(A7_PORT_HOOK)
#include "tests/target/faults/port_hook.h"
#include "tests/common/library_reset.h"
#endif

namespace {

using jobs::Board;
using jobs::Command;

constexpr std::uint32_t kWatchedBytes = 0x10000;  // target memory compared before and after
constexpr std::uint32_t kTransferAt = 0x2000;
constexpr std::int32_t kFastWriteBytes = 4096;  // takes the adapter's accelerated path
constexpr std::int32_t kReadBytes = 8192;
constexpr std::size_t kGuardBytes = 256;
constexpr std::uint8_t kGuard = 0xA5;
// Bounds on a row's wall time: generous, for sanitizer builds on a loaded
// machine; past the second one the row counts as hung.
constexpr auto kRowBound = std::chrono::seconds(60);
constexpr auto kHangBound = std::chrono::seconds(100);
constexpr std::int32_t kResetReadBytes = 2048;
constexpr std::uint32_t kLdrPcLiteral = 0xE59FF000;  // LDR pc, [pc, #0]: jumps to the word 8 bytes on
constexpr std::uint32_t kUnmapped = 0x10000000;      // nothing on the bus there
constexpr std::uint32_t kBranchSelf = 0xEAFFFFFE;    // B .
constexpr std::uint32_t kPrefetchAbortVector = 0x0C;
constexpr std::uint32_t kModeMask = 0x1F;
constexpr std::uint32_t kModeAbort = 0x17;

const char* const kNoAdapterText = "emulator not found, please check power and hardware connection";
const char* const kNoTargetText = "target not found, please check power and hardware connection";
const char* const kStopFailedText = "failed when stop target, please power off and connect again";

// A host buffer with guard bytes on both sides.
class GuardedBuffer {
public:
    explicit GuardedBuffer(std::size_t n, std::uint8_t fill = 0xEE) : bytes_(n + 2 * kGuardBytes, kGuard) {
        std::fill(bytes_.begin() + kGuardBytes, bytes_.end() - kGuardBytes, fill);
    }
    std::uint8_t* data() { return bytes_.data() + kGuardBytes; }
    std::size_t size() const { return bytes_.size() - 2 * kGuardBytes; }
    bool GuardsIntact() const {
        for (std::size_t i = 0; i < kGuardBytes; ++i)
            if (bytes_[i] != kGuard || bytes_[bytes_.size() - 1 - i] != kGuard) return false;
        return true;
    }
    std::vector<std::uint8_t> Contents() const { return {bytes_.begin() + kGuardBytes, bytes_.end() - kGuardBytes}; }

private:
    std::vector<std::uint8_t> bytes_;
};

// What a row saw, for the table's expectations.
struct Seen {
    std::int32_t status = 99;
    std::string text;
    std::int32_t lastError = JTAG_JOB_NONE;
    std::uint32_t transferFrom = 0, transferTo = 0;  // target bytes the row may change
    GuardedBuffer* host = nullptr;                   // the host buffer of the transfer, if any
};

void Words(std::vector<std::uint8_t>* v, std::uint32_t at, std::initializer_list<std::uint32_t> words) {
    for (std::uint32_t w : words) {
        for (int k = 0; k < 4; ++k) (*v)[at + k] = static_cast<std::uint8_t>(w >> (8 * k));
        at += 4;
    }
}

// ---- what the rows do --------------------------------------------------------

jobs::Result Open() {
    return Command(JTAG_CMD_OPEN).Put(JTAG_OPEN_CONFIG, 0).PutText(JTAG_OPEN_PORT_NAME, "lpt1").Send();
}
jobs::Result Attach() { return Command(JTAG_CMD_ATTACH).Put(JTAG_ATTACH_BYTE_ORDER, 0).Send(); }

void Take(const jobs::Result& r, Seen* s) {
    s->status = r.status;
    s->text = r.Text();
}

// The table runs once per read protocol: with A7_TEST_READS=fast in the
// environment the host asks for the fast one after every attach, and every
// row keeps its expectations.
bool FastReadsInForce() {
    const char* reads = std::getenv("A7_TEST_READS");
    return reads != nullptr && std::string(reads) == "fast";
}

// Open, and attach when the open answers.
void OpenAndAttach(Seen* s) {
    Take(Open(), s);
    if (s->status == 0) Take(Attach(), s);
    if (s->status == 0 && FastReadsInForce()) {
        const jobs::Result r =
            Command(JTAG_CMD_READ_PROTOCOL).Put(JTAG_READ_PROTOCOL_MODE, JTAG_READ_PROTOCOL_FAST).Send();
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.length, 1) << "the fast read protocol is in force";
    }
}

// The host buffer of a read of `bytes`, then open and attach; the caller
// checks the attach.
GuardedBuffer& ReadBufferAttached(Seen* s, std::size_t bytes = kReadBytes) {
    static GuardedBuffer dest(bytes);
    dest = GuardedBuffer(bytes);
    s->host = &dest;
    OpenAndAttach(s);
    return dest;
}

// A 4096-byte verified transfer on the accelerated path, run in the
// background: the write (command 81) or the download (command 35).
enum class FastJob { Write, Download };
void FastTransfer(Seen* s, FastJob job) {
    static GuardedBuffer source(kFastWriteBytes);
    source = GuardedBuffer(kFastWriteBytes);
    const std::vector<std::uint8_t> p = jobs::Pattern(kFastWriteBytes, 42);
    std::copy(p.begin(), p.end(), source.data());
    s->host = &source;
    s->transferFrom = kTransferAt;
    s->transferTo = kTransferAt + kFastWriteBytes;
    OpenAndAttach(s);
    ASSERT_EQ(s->status, 0);
    jtagClearLastError();
    Take(job == FastJob::Write ? jobs::WriteMem(kTransferAt, source.data(), kFastWriteBytes, 4, 1)
                               : jobs::Download(kTransferAt, kTransferAt, source.data(), kFastWriteBytes, 1),
         s);
    s->lastError = jobs::WaitForJob();
}
void FastWrite(Seen* s) { FastTransfer(s, FastJob::Write); }
void FastDownload(Seen* s) { FastTransfer(s, FastJob::Download); }

// The program's mode and abort-mode registers, set to values of the test's
// own while the core is halted.
struct ProgramState {
    std::uint32_t cpsr;
    std::uint32_t r13Abt;
    std::uint32_t r14Abt;
    std::uint32_t spsrAbt;
};
// Supervisor mode (Z C, IRQ and FIQ masked): an abort changes the mode.
constexpr ProgramState kSupervisorProgram = {0x600000D3, 0x0000AB13, 0x0000AB14, 0x2000001F};
// Abort mode, after an abort taken in abort mode (SPSR_abt the CPSR): an
// abort of a batch changes neither the CPSR nor SPSR_abt's value.
constexpr ProgramState kAbortModeProgram = {0x600000D7, 0x0000AB13, 0x0000AB14, 0x600000D7};
// User mode (IRQ and FIQ masked): the abort mode's registers are reached by
// a mode change in debug state.
constexpr ProgramState kUserProgram = {0x600000D0, 0x0000AB13, 0x0000AB14, 0x2000001F};

void SetProgramState(const ProgramState& p) {
    sim::Arm7tdmi& core = Board().Core();
    core.SetCpsr(p.cpsr);
    core.SetBankedReg(sim::Mode::Abort, 13, p.r13Abt);
    core.SetBankedReg(sim::Mode::Abort, 14, p.r14Abt);
    core.SetSpsr(sim::Mode::Abort, p.spsrAbt);
}

void ExpectAbortBankKept(const ProgramState& p) {
    const sim::Arm7tdmi& core = Board().Core();
    EXPECT_EQ(core.BankedReg(sim::Mode::Abort, 13), p.r13Abt);
    EXPECT_EQ(core.BankedReg(sim::Mode::Abort, 14), p.r14Abt);
    EXPECT_EQ(core.Spsr(sim::Mode::Abort), p.spsrAbt);
}

bool InAbortMode(const ProgramState& p) { return (p.cpsr & kModeMask) == kModeAbort; }

// While halted. A program stopped in abort mode has its r13 and r14 in the
// register snapshot (the core's are the batches' work registers until the
// next run): ExpectKeptAfterRun looks at those.
void ExpectProgramStateKept(const ProgramState& p) {
    const sim::Arm7tdmi& core = Board().Core();
    EXPECT_TRUE(Board().InDebug());
    EXPECT_EQ(core.Cpsr(), p.cpsr);
    if (InAbortMode(p))
        EXPECT_EQ(core.Spsr(sim::Mode::Abort), p.spsrAbt);
    else
        ExpectAbortBankKept(p);
}

// The program runs on (in its loop at the prefetch-abort vector) with
// everything it had.
void ExpectKeptAfterRun(const ProgramState& p) {
    ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    Board().RunSystemCycles(100);
    EXPECT_EQ(Board().Core().Cpsr(), p.cpsr);
    ExpectAbortBankKept(p);
}

// After a failure over unmapped memory the next transfer works: a read of
// the watched memory in the caller's thread sees what is there.
void ExpectNextTransferWorks() {
    std::vector<std::uint8_t> back(64, 0);
    ASSERT_EQ(jobs::ReadMem(kTransferAt, back.data(), 64).status, 0);
    EXPECT_EQ(back, jobs::Peek(kTransferAt, 64));
}

// A row whose failure let the core go and parked the TAP leaves the
// session at sys down, as system down does: the status word says so, the
// register, memory, run and breakpoint commands are refused and touch
// nothing, and an attach takes the core again. The memory read after the
// attach runs only where the adapter can serve the read protocol in force.
jobs::Result ReadR1() {
    return Command(JTAG_CMD_READ_REGS)
        .Put(JTAG_READ_REGS_SELECTOR, 0)
        .Put(JTAG_READ_REGS_COUNT, 1)
        .PutText(JTAG_READ_REGS_NAMES, "r1")
        .Send();
}
std::uint32_t AreaWord(const jobs::Result& r) {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= std::uint32_t{r.area[static_cast<std::size_t>(k)]} << (8 * k);
    return v;
}
void ExpectDownUntilAttached(bool readsAfterAttach) {
    constexpr std::uint32_t kSysDownStatus = 0x200u << JTAG_STATUS_SESSION_SHIFT | JTAG_STATUS_DBGACK | JTAG_STATUS_THUMB;
    EXPECT_EQ(static_cast<std::uint32_t>(getDbgStatus(0)), kSysDownStatus) << "the status word shows sys down";
    std::vector<std::uint8_t> back(64, 0xEE);
    const jobs::Result read = jobs::ReadMem(kTransferAt, back.data(), 64);
    EXPECT_EQ(read.status, 1);
    EXPECT_EQ(read.Text(), "status error");
    EXPECT_EQ(back, std::vector<std::uint8_t>(64, 0xEE)) << "a refused read delivers nothing";
    const jobs::Result reg = ReadR1();
    EXPECT_EQ(reg.status, 1);
    EXPECT_EQ(reg.Text(), "status error");
    const jobs::Result run = Command(JTAG_CMD_RUN).Send();
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.Text(), "status error");
    const jobs::Result bp = Command(JTAG_CMD_SW_BREAK).Put(JTAG_BREAK_ADDRESS, kTransferAt).Send();
    EXPECT_EQ(bp.status, 1);
    EXPECT_EQ(bp.Text(), "status error");
    EXPECT_EQ(getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT, 0x200);

    ASSERT_EQ(Attach().status, 0);
    EXPECT_TRUE(Board().InDebug());
    EXPECT_EQ(getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT, 0x300);
    const jobs::Result again = ReadR1();
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(AreaWord(again), Board().Core().Reg(1)) << "the register read answers the core's r1";
    if (readsAfterAttach) ExpectNextTransferWorks();
}

// Open and attach, run, give the program its own state (it loops at the
// prefetch-abort vector whatever the mode), and stop it there.
void AttachWithProgramState(Seen* s, const ProgramState& p) {
    OpenAndAttach(s);
    ASSERT_EQ(s->status, 0);
    ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    Board().RunSystemCycles(1000);
    SetProgramState(p);
    ASSERT_EQ(Command(JTAG_CMD_STOP).Send().status, 0);
}

constexpr std::int32_t kUnmappedBytes = 64;

// One transfer over unmapped memory from a program's own state: it fails,
// and the program's mode and abort-mode registers are as they were, and the
// next transfer works. The read and the verified write run in the caller's
// thread, the verified download in the background.
enum class Unmapped { Read, Write, Download };
void OverUnmapped(Seen* s, Unmapped what, const ProgramState& program) {
    const std::size_t bytes = what == Unmapped::Download ? kFastWriteBytes : kUnmappedBytes;
    static GuardedBuffer buffer(bytes);
    buffer = GuardedBuffer(bytes);
    s->host = &buffer;
    ASSERT_NO_FATAL_FAILURE(AttachWithProgramState(s, program));
    jtagClearLastError();
    const std::int32_t n = static_cast<std::int32_t>(bytes);
    switch (what) {
        case Unmapped::Read:
            Take(jobs::ReadMem(kUnmapped, buffer.data(), n), s);
            EXPECT_EQ(buffer.Contents(), std::vector<std::uint8_t>(bytes, 0xEE)) << "no stale registers as data";
            break;
        case Unmapped::Write:
            // With verify: the read-back must not pass over memory that is not there.
            Take(jobs::WriteMem(kUnmapped, buffer.data(), n, 4, 1), s);
            break;
        case Unmapped::Download:
            Take(jobs::Download(kUnmapped, kUnmapped, buffer.data(), n, 1), s);
            s->lastError = jobs::WaitForJob();
            break;
    }
    ExpectProgramStateKept(program);
    ExpectNextTransferWorks();
    // A download takes the snapshot again from the core (r2 to r14 as its
    // batches left them), so there only the mode and SPSR_abt are the program's.
    if (InAbortMode(program) && what != Unmapped::Download) ExpectKeptAfterRun(program);
}
void ReadUnmapped(Seen* s) { OverUnmapped(s, Unmapped::Read, kSupervisorProgram); }
void WriteUnmapped(Seen* s) { OverUnmapped(s, Unmapped::Write, kSupervisorProgram); }
void DownloadUnmapped(Seen* s) { OverUnmapped(s, Unmapped::Download, kSupervisorProgram); }
void ReadUnmappedInAbortMode(Seen* s) { OverUnmapped(s, Unmapped::Read, kAbortModeProgram); }
void WriteUnmappedInAbortMode(Seen* s) { OverUnmapped(s, Unmapped::Write, kAbortModeProgram); }
void DownloadUnmappedInAbortMode(Seen* s) { OverUnmapped(s, Unmapped::Download, kAbortModeProgram); }
// A software breakpoint on memory that is not there: refused, nothing set,
// the program as it was.
void SwBreakUnmapped(Seen* s) {
    ASSERT_NO_FATAL_FAILURE(AttachWithProgramState(s, kSupervisorProgram));
    Take(Command(JTAG_CMD_SW_BREAK).Put(JTAG_BREAK_ADDRESS, kUnmapped).Send(), s);
    ExpectProgramStateKept(kSupervisorProgram);
    ExpectNextTransferWorks();
}
// A software breakpoint on a ROM, which ignores the pattern's write: the
// read-back refuses it, and the core stays halted for the host.
constexpr std::uint32_t kRom = 0x200000;
void SwBreakOnRom(Seen* s) {
    OpenAndAttach(s);
    ASSERT_EQ(s->status, 0);
    Take(Command(JTAG_CMD_SW_BREAK).Put(JTAG_BREAK_ADDRESS, kRom).Send(), s);
    EXPECT_EQ(getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT, 0x300);
    EXPECT_TRUE(Board().InDebug());
}
void ReadUnmappedInUserMode(Seen* s) { OverUnmapped(s, Unmapped::Read, kUserProgram); }
void WriteUnmappedInUserMode(Seen* s) { OverUnmapped(s, Unmapped::Write, kUserProgram); }

// Memory so slow that a batch's store outlasts every return poll: the
// write fails and lets the core go (the store in flight may still land, so
// the range is not compared), in the caller's thread and, for the
// download, in the background.
constexpr std::int32_t kSlowStoreBytes = 56;  // one batch, in the caller's thread
void StoreNeverFinishesIn(Seen* s, FastJob job) {
    const bool write = job == FastJob::Write;
    const std::int32_t bytes = write ? kSlowStoreBytes : kFastWriteBytes;
    static std::vector<std::uint8_t> source;
    source = jobs::Pattern(bytes, write ? 7 : 8);
    s->transferFrom = kTransferAt;
    s->transferTo = kTransferAt + bytes;
    OpenAndAttach(s);
    ASSERT_EQ(s->status, 0);
    if (write) {
        Take(jobs::WriteMem(kTransferAt, source.data(), bytes, 4, 0), s);
        return;
    }
    jtagClearLastError();
    Take(jobs::Download(kTransferAt, kTransferAt, source.data(), bytes, 0), s);
    s->lastError = jobs::WaitForJob();
}
void StoreNeverFinishes(Seen* s) { StoreNeverFinishesIn(s, FastJob::Write); }
void StoreNeverFinishesInDownload(Seen* s) { StoreNeverFinishesIn(s, FastJob::Download); }

// A read while the core runs, the sense lines never read: refused, and
// neither the session nor the core changes.
void ReadWhileRunningLinesNeverRead(Seen* s) {
    GuardedBuffer& dest = ReadBufferAttached(s, kUnmappedBytes);
    ASSERT_EQ(s->status, 0);
    ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    const std::int32_t sessionBefore = getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT;
    Take(jobs::ReadMem(kTransferAt, dest.data(), kUnmappedBytes), s);
    EXPECT_EQ(getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT, sessionBefore);
    EXPECT_EQ(sessionBefore, 0x500);
    EXPECT_FALSE(Board().InDebug()) << "the core runs on";
    EXPECT_EQ(dest.Contents(), std::vector<std::uint8_t>(kUnmappedBytes, 0xEE));
}

// The sense lines go while a read runs; the host's next line query sees it,
// and the next transfer stops at its first progress check.
void LinesLostBeforeTransfer(Seen* s, FastJob job) {
    GuardedBuffer& dest = ReadBufferAttached(s);
    ASSERT_EQ(s->status, 0);
    ASSERT_EQ(getDbgStatus(1), 3);
    jtagClearLastError();
    ASSERT_EQ(jobs::ReadMem(kTransferAt, dest.data(), kReadBytes).status, 0);
    ASSERT_EQ(jobs::WaitForJob(), JTAG_JOB_OK);  // the read itself looks at the cached lines only
    ASSERT_TRUE(Board().PortAdapter().Unplugged());
    EXPECT_EQ(getDbgStatus(1), 0);

    static GuardedBuffer source(kFastWriteBytes);
    source = GuardedBuffer(kFastWriteBytes);
    // Only the first batch (14 words) goes out before the progress check stops the write.
    s->transferFrom = kTransferAt;
    s->transferTo = kTransferAt + 14 * 4;
    jtagClearLastError();
    Take(job == FastJob::Write ? jobs::WriteMem(kTransferAt, source.data(), kFastWriteBytes, 4, 0)
                               : jobs::Download(kTransferAt, kTransferAt, source.data(), kFastWriteBytes, 0),
         s);
    s->lastError = jobs::WaitForJob();
    s->host = &source;
    // A download that the lost lines failed falls back to sys down (the
    // host must attach again) and does not put the session back to halted
    // over that.
    if (job == FastJob::Download) {
        EXPECT_EQ(getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT, 0x200);
    }
}
void LinesLostMidTransfer(Seen* s) { LinesLostBeforeTransfer(s, FastJob::Write); }
void LinesLostMidDownload(Seen* s) { LinesLostBeforeTransfer(s, FastJob::Download); }

// The core is held in reset when the host asks for a stop: it never
// acknowledges.
void StopNeverAcknowledged(Seen* s) {
    OpenAndAttach(s);
    ASSERT_EQ(s->status, 0);
    ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    Board().SetSrst(true);
    Take(Command(JTAG_CMD_STOP).Send(), s);
    Board().SetSrst(false);
    EXPECT_EQ(getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT, 0x400);
}

// The program jumps to where nothing answers; the host stops it there.
void RunawayIntoUnmapped(Seen* s) {
    OpenAndAttach(s);
    ASSERT_EQ(s->status, 0);
    ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    Board().RunSystemCycles(10000);
    const std::uint64_t abortsBefore = Board().Mem().Aborts();
    EXPECT_GT(abortsBefore, 0u);
    s->status = Command(JTAG_CMD_STOP).Send().status;
    EXPECT_TRUE(Board().InDebug());
    EXPECT_EQ(Board().Core().Cpsr() & kModeMask, kModeAbort);
    // The stop's own accesses stay on mapped memory.
    EXPECT_EQ(Board().Mem().Aborts(), abortsBefore);
}

#if defined(A7_PORT_HOOK)
// The sense lines go in the middle of a background read, and the host's
// line query sees it while the read runs (made from the worker's thread
// between two of its port accesses, where the host's own query would be
// ordered by the entry lock): the read fails at its next progress check.
// Early enough in an 8 KiB read for a progress check to follow on either
// read protocol.
constexpr std::uint64_t kLinesLostIntoRead = 150000;
void LinesLostMidRead(Seen* s) {
    GuardedBuffer& dest = ReadBufferAttached(s);
    ASSERT_EQ(s->status, 0);
    ASSERT_EQ(getDbgStatus(1), 3);
    jtagClearLastError();
    static std::atomic<bool> seenGone;
    seenGone = false;
    faults::HookAfterAccesses(kLinesLostIntoRead, [] { seenGone = cable::GetCableLines() == 0; });
    Take(jobs::ReadMem(kTransferAt, dest.data(), kReadBytes), s);
    s->lastError = jobs::WaitForJob();
    faults::HookAfterAccesses(0, nullptr);
    EXPECT_TRUE(seenGone) << "the lines were still present when the query ran";
    EXPECT_EQ(getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT, 0x200) << "the host must attach again";
}

// nRESET pulses while a background read is a few hundred words in. The
// core leaves debug state, so the next batch's return poll never sees it
// come back: the read fails, in time, and writes only its own buffer.
void ResetUnderTransfer(Seen* s) {
    GuardedBuffer& dest = ReadBufferAttached(s, kResetReadBytes);
    ASSERT_EQ(s->status, 0);
    jtagClearLastError();
    static std::atomic<bool> pulsed;
    pulsed = false;
    faults::HookAfterAccesses(50000, [] {
        Board().SetSrst(true);
        Board().RunSystemCycles(100);
        Board().SetSrst(false);
        pulsed = true;
    });
    Take(jobs::ReadMem(kTransferAt, dest.data(), kResetReadBytes), s);
    s->lastError = jobs::WaitForJob();
    faults::HookAfterAccesses(0, nullptr);
    EXPECT_TRUE(pulsed) << "the reset came after the transfer";
}

// nRESET pulses while a verified download reads its image back: the
// read-back's batch fails and lets the core go, and the download leaves the
// session down rather than claiming a core halted at the image's entry.
void ResetUnderDownloadVerify(Seen* s) {
    static std::vector<std::uint8_t> image;
    image = jobs::Pattern(kFastWriteBytes, 9);
    s->transferFrom = kTransferAt;
    s->transferTo = kTransferAt + kFastWriteBytes;
    OpenAndAttach(s);
    ASSERT_EQ(s->status, 0);
    // The same download unverified, to know where its writing ends.
    const std::uint64_t start = platform::simbind::SimPortAccesses();
    jtagClearLastError();
    ASSERT_EQ(jobs::Download(kTransferAt, kTransferAt, image.data(), kFastWriteBytes, 0).status, 0);
    ASSERT_EQ(jobs::WaitForJob(), JTAG_JOB_OK);
    const std::uint64_t written = platform::simbind::SimPortAccesses() - start;
    static std::atomic<bool> pulsed;
    pulsed = false;
    faults::HookAfterAccesses(written + 50000, [] {
        Board().SetSrst(true);
        Board().RunSystemCycles(100);
        Board().SetSrst(false);
        pulsed = true;
    });
    jtagClearLastError();
    Take(jobs::Download(kTransferAt, kTransferAt, image.data(), kFastWriteBytes, 1), s);
    s->lastError = jobs::WaitForJob();
    faults::HookAfterAccesses(0, nullptr);
    EXPECT_TRUE(pulsed) << "the reset came after the download";
}

// nRESET pulses in the middle of a CPSR write (after its MSR, before the
// read-back): the core is out of debug state and does not hold the value,
// and the command must not report the write as done.
jobs::Result SetCpsr(std::uint32_t value) {
    return Command(JTAG_CMD_SET_REG).PutText(JTAG_SET_REG_NAME, "cpsr").Put(JTAG_SET_REG_VALUE, value).Send();
}
void ResetUnderCpsrWrite(Seen* s) {
    OpenAndAttach(s);
    ASSERT_EQ(s->status, 0);
    const std::uint32_t svc = Board().Core().Cpsr();
    const std::uint64_t start = platform::simbind::SimPortAccesses();
    Take(SetCpsr(svc | 0x80000000u), s);  // N: a write the core takes, measured
    ASSERT_EQ(s->status, 0);
    ASSERT_EQ(Board().Core().Cpsr(), svc | 0x80000000u);
    const std::uint64_t accesses = platform::simbind::SimPortAccesses() - start;
    static std::atomic<bool> pulsed;
    pulsed = false;
    faults::HookAfterAccesses(accesses * 3 / 4, [] {
        Board().SetSrst(true);
        Board().RunSystemCycles(100);
        Board().SetSrst(false);
        pulsed = true;
    });
    Take(SetCpsr(svc | 0x40000000u), s);
    faults::HookAfterAccesses(0, nullptr);
    EXPECT_TRUE(pulsed) << "the reset came after the write";
    EXPECT_FALSE(Board().Core().InDebug());
}
#endif

// ---- the table -------------------------------------------------------------

struct FaultRow {
    const char* name;
    std::function<void(sim::TargetConfig*)> configure;
    std::function<void(Seen*)> act;
    std::int32_t status;     // of the last command the row sent
    const char* text;        // its message ("" none; nullptr: a binary answer, not compared)
    std::int32_t lastError;  // of the background job (1: no job)
    bool transferWritten;    // the transfer's target range holds the source afterwards
    bool released = false;   // the failure let the core go and parked the TAP
};

sim::AdapterConfig Fault(sim::AdapterFault f, unsigned readyAfter = 0) {
    sim::AdapterConfig a;
    a.fault = f;
    a.ready_after_reads = readyAfter;
    return a;
}

std::vector<std::uint8_t> BoardImage() {
    std::vector<std::uint8_t> image = jobs::Pattern(kWatchedBytes, 3);
    // From address 0, where attach leaves the PC: a jump to where nothing
    // answers; the fetch there aborts into a loop at the prefetch-abort vector.
    Words(&image, 0, {kLdrPcLiteral, 0, kUnmapped, kBranchSelf});
    static_assert(kPrefetchAbortVector == 12);
    return image;
}

const FaultRow kRows[] = {
    {"no adapter", [](sim::TargetConfig* c) { c->adapter = Fault(sim::AdapterFault::NoAdapter); }, OpenAndAttach, 1,
     kNoAdapterText, JTAG_JOB_NONE, false},
    {"TDO stuck at 0", [](sim::TargetConfig* c) { c->adapter = Fault(sim::AdapterFault::TdoStuckLow); }, OpenAndAttach,
     1, kNoTargetText, JTAG_JOB_NONE, false},
    {"TDO stuck at 1", [](sim::TargetConfig* c) { c->adapter = Fault(sim::AdapterFault::TdoStuckHigh); }, OpenAndAttach,
     1, kNoTargetText, JTAG_JOB_NONE, false},
    // An accelerated scan that never starts fails its batch: the write and
    // the download fail with their codes, nothing reaches memory.
    {"adapter never ready", [](sim::TargetConfig* c) { c->adapter = Fault(sim::AdapterFault::NeverReady); }, FastWrite,
     0, "", JTAG_JOB_WRITE_FAILED, false, true},
    {"adapter never ready, download", [](sim::TargetConfig* c) { c->adapter = Fault(sim::AdapterFault::NeverReady); },
     FastDownload, 0, "", JTAG_JOB_DOWNLOAD_FAILED, false, true},
    {"adapter ready on the 10th read",
     [](sim::TargetConfig* c) { c->adapter = Fault(sim::AdapterFault::ReadyAfterReads, 9); }, FastWrite, 0, "",
     JTAG_JOB_OK, true},
    {"adapter ready on the 10th read, download",
     [](sim::TargetConfig* c) { c->adapter = Fault(sim::AdapterFault::ReadyAfterReads, 9); }, FastDownload, 0, "",
     JTAG_JOB_OK, true},
    {"adapter ready only after 10 reads",
     [](sim::TargetConfig* c) { c->adapter = Fault(sim::AdapterFault::ReadyAfterReads, 10); }, FastWrite, 0, "",
     JTAG_JOB_WRITE_FAILED, false, true},
    {"adapter ready only after 10 reads, download",
     [](sim::TargetConfig* c) { c->adapter = Fault(sim::AdapterFault::ReadyAfterReads, 10); }, FastDownload, 0, "",
     JTAG_JOB_DOWNLOAD_FAILED, false, true},
    // At 100 000 cycles an access outlasts every return poll (1 ms is
    // 10 000 cycles).
    {"store never finishes", [](sim::TargetConfig* c) { c->wait_states = 100000; }, StoreNeverFinishes, 1,
     "some errors occur  when writing bus", JTAG_JOB_NONE, false, true},
    {"store never finishes, download", [](sim::TargetConfig* c) { c->wait_states = 100000; },
     StoreNeverFinishesInDownload, 0, "", JTAG_JOB_DOWNLOAD_FAILED, false, true},
    // Memory that is not there: the core's abort is undone and the
    // transfer fails (the read and the write in the caller's thread).
    {"read of unmapped memory", [](sim::TargetConfig*) {}, ReadUnmapped, 1, "some errors occur  when reading bus",
     JTAG_JOB_NONE, false},
    {"verified write to unmapped memory", [](sim::TargetConfig*) {}, WriteUnmapped, 1,
     "some errors occur  when writing bus", JTAG_JOB_NONE, false},
    {"verified download to unmapped memory", [](sim::TargetConfig*) {}, DownloadUnmapped, 0, "",
     JTAG_JOB_DOWNLOAD_FAILED, false},
    // The same from a program stopped in abort mode, whose CPSR the abort
    // entry does not change.
    {"read of unmapped memory, stopped in abort mode", [](sim::TargetConfig*) {}, ReadUnmappedInAbortMode, 1,
     "some errors occur  when reading bus", JTAG_JOB_NONE, false},
    {"verified write to unmapped memory, stopped in abort mode", [](sim::TargetConfig*) {}, WriteUnmappedInAbortMode, 1,
     "some errors occur  when writing bus", JTAG_JOB_NONE, false},
    {"verified download to unmapped memory, stopped in abort mode", [](sim::TargetConfig*) {},
     DownloadUnmappedInAbortMode, 0, "", JTAG_JOB_DOWNLOAD_FAILED, false},
    // And from a program stopped in user mode.
    {"read of unmapped memory, stopped in user mode", [](sim::TargetConfig*) {}, ReadUnmappedInUserMode, 1,
     "some errors occur  when reading bus", JTAG_JOB_NONE, false},
    {"verified write to unmapped memory, stopped in user mode", [](sim::TargetConfig*) {}, WriteUnmappedInUserMode, 1,
     "some errors occur  when writing bus", JTAG_JOB_NONE, false},
    {"software breakpoint on unmapped memory", [](sim::TargetConfig*) {}, SwBreakUnmapped, 1,
     "some errors occur  when writing bus", JTAG_JOB_NONE, false},
    {"software breakpoint on a ROM", [](sim::TargetConfig* c) { c->read_only.push_back({kRom, 0x1000}); },
     SwBreakOnRom, 1, "some errors occur  when writing bus", JTAG_JOB_NONE, false},
    {"read while running, lines never read", [](sim::TargetConfig*) {}, ReadWhileRunningLinesNeverRead, 1,
     "status error", JTAG_JOB_NONE, false},
    {"sense lines lost mid-transfer", [](sim::TargetConfig* c) { c->adapter.sense.unplug_after_accesses = 150000; },
     LinesLostMidTransfer, 0, "", JTAG_JOB_WRITE_FAILED, true},
    {"sense lines lost mid-download", [](sim::TargetConfig* c) { c->adapter.sense.unplug_after_accesses = 150000; },
     LinesLostMidDownload, 0, "", JTAG_JOB_DOWNLOAD_FAILED, true},
    {"core never acknowledges a stop", [](sim::TargetConfig*) {}, StopNeverAcknowledged, 1, kStopFailedText,
     JTAG_JOB_NONE, false},
    {"core runs away into unmapped memory", [](sim::TargetConfig*) {}, RunawayIntoUnmapped, 0, nullptr, JTAG_JOB_NONE,
     false},
#if defined(A7_PORT_HOOK)
    {"target reset under a transfer", [](sim::TargetConfig*) {}, ResetUnderTransfer, 0, "", JTAG_JOB_READ_FAILED,
     false, true},
    {"sense lines lost mid-read", [](sim::TargetConfig* c) { c->adapter.sense.unplug_after_accesses = 150000; },
     LinesLostMidRead, 0, "", JTAG_JOB_READ_FAILED, false},
    {"target reset under a download's read-back", [](sim::TargetConfig*) {}, ResetUnderDownloadVerify, 0, "",
     JTAG_JOB_DOWNLOAD_VERIFY, false, true},
    {"target reset under a CPSR write", [](sim::TargetConfig*) {}, ResetUnderCpsrWrite, 1, "", JTAG_JOB_NONE, false},
#endif
};

class Faults : public ::testing::TestWithParam<FaultRow> {};

TEST_P(Faults, DocumentedOutcomeInBoundedTime) {
    const FaultRow& row = GetParam();
    testsupport::ResetLibraryForTest();
    platform::simbind::BindingConfig binding;
    row.configure(&binding.target);
    platform::simbind::RecreateSimTarget(binding);
    const std::vector<std::uint8_t> before = BoardImage();
    ASSERT_TRUE(Board().LoadBytes(0, before));

    // A row that hangs ends the program with a clear message instead.
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        const auto until = std::chrono::steady_clock::now() + kHangBound;
        while (!done.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!done.load()) {
            std::fprintf(stderr, "faults: row '%s' hung\n", row.name);
            std::_Exit(1);
        }
    });
    Seen seen;
    const auto start = std::chrono::steady_clock::now();
    row.act(&seen);
    const auto took = std::chrono::steady_clock::now() - start;
    done.store(true);
    watchdog.join();
    if (HasFatalFailure()) return;

    EXPECT_LT(took, kRowBound);
    EXPECT_EQ(seen.status, row.status);
    if (row.text != nullptr) {
        EXPECT_EQ(seen.text, row.text);
    }
    EXPECT_EQ(seen.lastError, row.lastError);

    const std::vector<std::uint8_t> after = jobs::Peek(0, kWatchedBytes);
    for (std::uint32_t a = 0; a < kWatchedBytes; ++a) {
        if (a >= seen.transferFrom && a < seen.transferTo) continue;
        if (after[a] != before[a]) {
            ADD_FAILURE() << "target byte at 0x" << std::hex << a << " changed outside the transfer";
            break;
        }
    }
    if (seen.host != nullptr) {
        EXPECT_TRUE(seen.host->GuardsIntact()) << "host memory next to the buffer was written";
        const std::vector<std::uint8_t> range(after.begin() + seen.transferFrom, after.begin() + seen.transferTo);
        const std::vector<std::uint8_t> source = seen.host->Contents();
        const bool written =
            seen.transferTo > seen.transferFrom && std::equal(range.begin(), range.end(), source.begin());
        if (row.transferWritten) {
            EXPECT_TRUE(written) << "the transfer's range does not hold the source";
        }
        if (!row.transferWritten && seen.transferTo > seen.transferFrom) {
            EXPECT_EQ(range,
                      std::vector<std::uint8_t>(before.begin() + seen.transferFrom, before.begin() + seen.transferTo))
                << "dropped scans changed the transfer's range";
        }
    }
    if (row.released) {
        // Reads need an adapter that serves the read protocol in force and
        // memory that answers within the return poll.
        const sim::TargetConfig& board = binding.target;
        const bool reads =
            board.wait_states == 0 && (board.adapter.fault == sim::AdapterFault::None || !FastReadsInForce());
        ExpectDownUntilAttached(reads);
    }
}

std::string RowName(const ::testing::TestParamInfo<FaultRow>& info) {
    std::string n;
    for (const char* p = info.param.name; *p != '\0'; ++p)
        n += (std::isalnum(static_cast<unsigned char>(*p)) != 0) ? *p : '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Table, Faults, ::testing::ValuesIn(kRows), RowName);

}  // namespace
