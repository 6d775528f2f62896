// Stopping a running program at arbitrary points, in ARM and in Thumb code,
// and letting it go on: the result must be that of an undisturbed run, also
// with a long memory write in between. A download in between enters its
// image in ARM state.
#include "engine_target.h"
#include "engine/state.h"

#include <algorithm>
#include <iterator>

#include "arm_loop.h"
#include "thumb_loop.h"
#include "tests/common/library_reset.h"

namespace {

using enginetest::Board;
using enginetest::EngineTarget;
using enginetest::Reference;

constexpr std::uint32_t kTraceBase = 0x1000;  // the programs' ring of results
constexpr std::uint32_t kTraceBytes = 0x400;
constexpr std::uint32_t kSumAddress = kTraceBase - 4;
constexpr std::uint32_t kThumbBit = 0x20;
constexpr std::uint64_t kReferenceCycles = 20'000'000;

struct Program {
    const char* name;
    const std::uint8_t* image;
    std::size_t size;
    std::uint32_t loop;
    std::uint32_t done;
    bool thumb;
};

template <std::size_t N>
Program Make(const char* name, const std::uint8_t (&image)[N], std::uint32_t loop, std::uint32_t done, bool thumb) {
    return {name, image, N, loop, done, thumb};
}

const Program kPrograms[] = {
    Make("arm", prog_arm_loop::kImage, prog_arm_loop::loop, prog_arm_loop::done, false),
    Make("thumb", prog_thumb_loop::kImage, prog_thumb_loop::loop, prog_thumb_loop::done, true),
};

class StopRunTest : public EngineTarget, public ::testing::WithParamInterface<Program> {
protected:
    void SetUp() override {
        const Program& p = GetParam();
        BootBytes(std::vector<std::uint8_t>(p.image, p.image + p.size));
        OpenAndAttach();
    }

    void BootBytes(const std::vector<std::uint8_t>& bytes) {
        testsupport::ResetEngineAndCableForTest();
        simtest::RecreateBoard();
        ASSERT_TRUE(Board().LoadBytes(0, bytes));
    }

    // The snapshot after a stop is what the core held when it stopped.
    void ExpectSnapshotIsTheProgram(int stop) {
        const Program& p = GetParam();
        const sim::Arm7tdmi& core = Board().Core();
        for (unsigned r = 0; r < 15; ++r)
            EXPECT_EQ(Snap(static_cast<int>(r)), core.Reg(r)) << "stop " << stop << " r" << r;
        const std::uint32_t pc = Snap(engine::kRegPc);
        EXPECT_GE(pc, p.loop) << "stop " << stop;
        EXPECT_LE(pc, p.done) << "stop " << stop;
        EXPECT_EQ(pc % (p.thumb ? 2 : 4), 0u) << "stop " << stop;
        const std::uint32_t cpsr = Snap(engine::kRegCpsr);
        EXPECT_EQ(cpsr & ~kThumbBit, core.Cpsr() & ~kThumbBit) << "stop " << stop;
        EXPECT_EQ((cpsr & kThumbBit) != 0, p.thumb) << "stop " << stop;
        EXPECT_EQ(engine::g_haltedInArm, p.thumb ? 0 : 1);
    }
};

TEST_P(StopRunTest, ManyStopsInsideTheLoopLeaveTheResultUndisturbed) {
    const Program& p = GetParam();
    constexpr int kStops = 24;
    for (int stop = 0; stop < kStops; ++stop) {
        ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
        ASSERT_FALSE(Board().InDebug()) << "the core fell back into debug state, stop " << stop;
        Wait(1 + stop % 3);
        // Uneven points inside the loop: a few port accesses more each time.
        for (int k = 0; k < stop % 5; ++k) engine::ArmGetStatus();
        ASSERT_EQ(engine::TargetStop(), engine::StopResult::kOk);
        ExpectSnapshotIsTheProgram(stop);
    }
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    for (int ms = 0; ms < 2000 && Board().Core().Pc() != p.done; ms += 10) Wait(10);
    ASSERT_EQ(engine::TargetStop(), engine::StopResult::kOk);

    Reference ref(p.image, p.size, p.done, kReferenceCycles);
    ASSERT_EQ(ref.board.Core().Pc(), p.done);
    EXPECT_EQ(Snap(engine::kRegPc), p.done);
    for (unsigned r = 0; r <= 12; ++r) EXPECT_EQ(Snap(static_cast<int>(r)), ref.board.Core().Reg(r)) << "r" << r;
    for (std::uint32_t a = kSumAddress; a < kTraceBase + kTraceBytes; a += 4)
        EXPECT_EQ(Board().Mem().Word(a), ref.board.Mem().Word(a)) << std::hex << a;
}

// A long memory write goes over the adapter's fast scans and stops the core
// again afterwards, in ARM state: the state the program was stopped in must
// survive it, or the next run would enter Thumb code as ARM code.
TEST_P(StopRunTest, FastWriteWhileStoppedKeepsTheStateToResumeIn) {
    const Program& p = GetParam();
    constexpr std::uint32_t kScratch = 0x20000;  // beyond the program and its ring
    constexpr std::int32_t kFastBytes = 4096;
    const std::vector<std::uint8_t> block(kFastBytes, 0x5A);
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    Wait(2);
    ASSERT_EQ(engine::TargetStop(), engine::StopResult::kOk);
    const std::uint64_t scans = Board().PortAdapter().ScansRun();
    ASSERT_EQ(engine::TargetWriteMem(kScratch, block.data(), kFastBytes, 4, 0), engine::WriteResult::kOk);
    ASSERT_EQ(Board().PortAdapter().ScansRun() > scans, simtest::OnAdapter())
        << "the write took the fast scans where the cable has them";
    EXPECT_EQ((engine::ArmGetStatus() & 0x10) != 0, p.thumb) << "status word TBIT";
    std::uint32_t cpsr = 0;
    ASSERT_EQ(engine::TargetReadReg(0, engine::kRegCpsr, &cpsr, 1), engine::RegResult::kOk);
    EXPECT_EQ((cpsr & kThumbBit) != 0, p.thumb);

    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    for (int ms = 0; ms < 2000 && Board().Core().Pc() != p.done; ms += 10) Wait(10);
    ASSERT_EQ(engine::TargetStop(), engine::StopResult::kOk);
    Reference ref(p.image, p.size, p.done, kReferenceCycles);
    EXPECT_EQ(Snap(engine::kRegPc), p.done);
    for (std::uint32_t a = kSumAddress; a < kTraceBase + kTraceBytes; a += 4)
        EXPECT_EQ(Board().Mem().Word(a), ref.board.Mem().Word(a)) << std::hex << a;
}

// An image is entered in ARM state whatever state the core was stopped in,
// and the registers the host reads after the download say so.
TEST_P(StopRunTest, DownloadAfterAStopShowsTheImageEnteredInArmState) {
    constexpr std::uint32_t kImageAt = 0x20000;
    // Fifteen ANDEQ r0, r0, r0, then B . (0xEAFFFFFE): ARM code that ends
    // in a loop of its own.
    std::vector<std::uint8_t> image(64, 0);
    const std::uint8_t branchToSelf[] = {0xFE, 0xFF, 0xFF, 0xEA};
    std::copy(std::begin(branchToSelf), std::end(branchToSelf), image.end() - 4);
    ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
    Wait(2);
    ASSERT_EQ(engine::TargetStop(), engine::StopResult::kOk);
    ASSERT_EQ(engine::TargetDownload(kImageAt, kImageAt, image.data(), 64, 1), engine::WriteResult::kOk);
    EXPECT_EQ(engine::ArmGetStatus() & 0x10, 0u) << "status word TBIT";
    std::uint32_t cpsr = 0;
    ASSERT_EQ(engine::TargetReadReg(0, engine::kRegCpsr, &cpsr, 1), engine::RegResult::kOk);
    EXPECT_EQ(cpsr & kThumbBit, 0u);
    EXPECT_EQ(Snap(engine::kRegPc), kImageAt);
    ASSERT_NO_FATAL_FAILURE(RunAndStop());
    EXPECT_FALSE(Board().Core().Cpsr() & kThumbBit) << "the image ran as ARM code";
    EXPECT_EQ(Snap(engine::kRegPc), kImageAt + 60);
}

// Every register sequence ends with a PC correction counted from its rows:
// after any of them the core's r15, stored onto the bus, is still the PC
// written before, so the next sequence finds the fetches where this one did.
TEST_P(StopRunTest, EveryRegisterSequenceLeavesThePcWhereItFoundIt) {
    const struct {
        const char* what;
        engine::RegResult (*access)();
    } accesses[] = {
        {"read r5", [] { std::uint32_t v = 0; return engine::ArmGetReg(5, &v); }},
        {"read pc", [] { std::uint32_t v = 0; return engine::ArmGetReg(engine::kRegPc, &v); }},
        {"read cpsr", [] { std::uint32_t v = 0; return engine::ArmGetReg(engine::kRegCpsr, &v); }},
        {"read spsr", [] { std::uint32_t v = 0; return engine::ArmGetReg(engine::kRegSpsr, &v); }},
        {"write r5", [] { return engine::ArmSetReg(5, Snap(5), 1); }},
        {"write cpsr", [] { return engine::ArmSetReg(engine::kRegCpsr, Snap(engine::kRegCpsr), 1); }},
        {"write spsr", [] { return engine::ArmSetReg(engine::kRegSpsr, 0x10, 1); }},
    };
    for (int stop = 0; stop < 4; ++stop) {
        ASSERT_EQ(engine::TargetRun(), engine::StateResult::kOk);
        Wait(1 + stop % 3);
        ASSERT_EQ(engine::TargetStop(), engine::StopResult::kOk);
        const std::uint32_t resume = Snap(engine::kRegPc);
        const std::uint32_t pc = (resume & ~3u) + 0x40u * static_cast<std::uint32_t>(stop);
        ASSERT_EQ(engine::ArmSetReg(engine::kRegPc, pc, 1), engine::RegResult::kOk);
        for (const auto& first : accesses) {
            for (const auto& second : accesses) {
                ASSERT_EQ(first.access(), engine::RegResult::kOk) << first.what;
                ASSERT_EQ(second.access(), engine::RegResult::kOk) << second.what;
                std::uint32_t r15 = 0;
                ASSERT_EQ(engine::ArmGetReg(engine::kRegPc, &r15), engine::RegResult::kOk);
                EXPECT_EQ(r15, pc) << first.what << ", then " << second.what << ", stop " << stop;
            }
        }
        engine::SetSnapshotPc(resume);  // the PC writes moved the resume point
    }
}

INSTANTIATE_TEST_SUITE_P(States, StopRunTest, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
