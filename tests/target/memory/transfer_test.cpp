// The transfer bodies: the write's choice of the adapter's fast scans, the
// verified read-back, and the image download that leaves the core ready to
// run the image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/state.h"
#include "engine/transfer.h"
#include "sim_session.h"

namespace memtest {
namespace {

// Blocks written here span at most 64 KiB, up to 0x40000, which keeps them clear of the read-only
// memory one test places at 0x200000.
constexpr std::uint32_t kBase = 0x30000;

// Tells the path by the adapter's own scan counter: it must grow for a fast write and stay put for
// a plain one. On a plain cable it must stay put at every length, so the expected value is the
// case's flag and OnAdapter() together.
TEST(TransferWrite, FourKiBAndMoreTakeTheAdaptersFastScans) {
    struct Case {
        std::int32_t length;
        bool fast, big;
    };
    // 4095 and 4096 sit on either side of the threshold; 4095 is also 1023 whole words and a part
    // word of 3 bytes. The last row repeats the fast path in big-endian order.
    const Case cases[] = {{4095, false, false}, {4096, true, false}, {65536, true, false}, {4096, true, true}};
    for (const auto& [length, fast, big] : cases) {
        ASSERT_NO_FATAL_FAILURE(StartSession({}, big));
        // The part word of the 4095-byte write is read back by the read
        // protocol in force; this case is about the write's own scans.
        cable::SetReadProtocol(cable::kReadsDescribed);
        const std::vector<std::uint8_t> source = Pattern(static_cast<std::size_t>(length), length);
        // Taken after the attach, so that only scans run by the write itself count.
        const std::uint64_t scans = Board().PortAdapter().ScansRun();
        ASSERT_EQ(engine::TargetWriteMem(kBase, source.data(), length, 4, 0), 0) << length;
        EXPECT_EQ(Board().PortAdapter().ScansRun() > scans, fast && OnAdapter()) << length << " bytes";
        EXPECT_FALSE(Board().PortAdapter().FastMode()) << "the fast bracket is closed";
        EXPECT_EQ(Peek(kBase, static_cast<std::size_t>(length)), source);
        EXPECT_TRUE(Board().InDebug()) << "the core is halted again after the fast bracket";
        // The session still reads and writes on the slow path.
        std::uint8_t probe[8];
        ASSERT_EQ(engine::ReadMemory(kBase, 8, probe), 0);
        EXPECT_TRUE(std::equal(probe, probe + 8, source.begin()));
    }
}

// A store into read-only memory raises no error of its own, as the third row shows by returning 0,
// so only the read-back can reveal that the bytes never arrived.
TEST(TransferWrite, VerifyComparesTheReadBack) {
    struct Case {
        const char* what;
        std::int32_t verify;
        bool intoRom;
        std::int32_t result;
    };
    const Case cases[] = {
        {"matching read-back", 1, false, 0},
        {"memory that keeps its contents", 1, true, engine::kVerifyFailed},
        {"any flag but 1 skips the read-back", 2, true, 0},
    };
    for (const Case& c : cases) {
        sim::TargetConfig config;
        config.read_only.push_back({0x200000, 0x1000});
        ASSERT_NO_FATAL_FAILURE(StartSession(config));
        const std::uint32_t at = c.intoRom ? 0x200000 : kBase;
        const std::vector<std::uint8_t> source = Pattern(512, 21);
        EXPECT_EQ(engine::TargetWriteMem(at, source.data(), 512, 4, c.verify), c.result) << c.what;
    }
}

// The region covers [0x30100, 0x31100) and the write [0x30000, 0x30200), so the read-back delivers
// 0x100 bytes and reports the rest as 0xFF. The region has to run past the write: one enclosed by
// the access would leave the read whole. The write itself is not cut, since writes ignore
// write-only regions.
TEST(TransferWrite, VerifyOverAWriteOnlyRegionSeesItsBytesAsUnread) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    // The read-back is cut at the region, which runs on past the write.
    ASSERT_NO_FATAL_FAILURE(AddRegion(kBase + 0x100, 0x1000, engine::kRegionWriteOnly));
    std::vector<std::uint8_t> source = Pattern(0x200, 22);
    EXPECT_EQ(engine::TargetWriteMem(kBase, source.data(), 0x200, 4, 1), engine::kVerifyFailed);
    // With 0xFF as the source's second half, the undelivered bytes match and the same verify
    // passes.
    std::fill(source.begin() + 0x100, source.end(), 0xFF);
    EXPECT_EQ(engine::TargetWriteMem(kBase, source.data(), 0x200, 4, 1), 0);
}

// The read lies wholly inside a write-only region, so the map refuses it in both rounds; only the
// sense line differs, and that decides whether the session survives.
TEST(TransferRead, FailureWithTheCableNotHealthyDropsTheSession) {
    if (!OnAdapter()) GTEST_SKIP() << "a plain cable has no sense lines";
    for (const bool present : {true, false}) {
        sim::TargetConfig config;
        config.adapter.sense.ack_present = present;
        ASSERT_NO_FATAL_FAILURE(StartSession(config));
        ASSERT_NO_FATAL_FAILURE(AddRegion(kBase, 0x1000, engine::kRegionWriteOnly));
        ASSERT_EQ(cable::GetCableLines(), present ? 3 : 2);  // the host's cable-state query
        std::vector<std::uint8_t> dest(0x100, 0);
        ASSERT_EQ(engine::TargetReadMem(kBase, dest.data(), 0x100), 2);
        // The buffer started as zeros, so the refused read filled it with 0xFF.
        EXPECT_EQ(std::count(dest.begin(), dest.end(), 0xFF), 0x100);
        EXPECT_EQ(engine::g_sessionState, present ? engine::SESSION_ATTACHED : engine::SESSION_SYSDOWN);
    }
}

TEST(TransferDownload, ImageIsWrittenAndTheCoreReadyToEnterIt) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    // Two distinct values show whether the download gives the core its registers back.
    ASSERT_EQ(engine::TargetWriteReg(0, 0, 0x12345678), 0);
    ASSERT_EQ(engine::TargetWriteReg(0, 1, 0x9ABCDEF0), 0);
    const std::vector<std::uint8_t> image = Pattern(6000, 31);
    engine::RequestBreak();  // a break asked for before the download is discarded

    // A pending break would end a plain write of this size with an error, so a result of 0 shows
    // that it was dropped.
    ASSERT_EQ(engine::TargetDownload(0x8000, 0x8000, image.data(), 6000, 1), 0);

    EXPECT_EQ(Peek(0x8000, 6000), image);
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_STOPPED);
    EXPECT_EQ(engine::g_haltedInArm, 1);
    std::uint32_t r0 = 0, r1 = 0, pc = 0;
    ASSERT_EQ(engine::TargetReadReg(0, 0, &r0, 1), 0);
    ASSERT_EQ(engine::TargetReadReg(0, 1, &r1, 1), 0);
    ASSERT_EQ(engine::TargetReadReg(0, engine::kRegPc, &pc, 1), 0);
    EXPECT_EQ(r0, 0x12345678u);
    EXPECT_EQ(r1, 0x9ABCDEF0u);
    EXPECT_EQ(pc, 0x8000u);
    EXPECT_EQ(engine::Progress(), 100);
}

TEST(TransferDownload, ZeroLengthChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    std::uint32_t pcBefore = 0;
    ASSERT_EQ(engine::TargetReadReg(0, engine::kRegPc, &pcBefore, 1), 0);
    // Counted between the two PC reads, so that port traffic of their own cannot blur the
    // comparison.
    const std::uint64_t ports = platform::simbind::SimPortAccesses();
    const std::uint8_t image[4] = {1, 2, 3, 4};
    EXPECT_EQ(engine::TargetDownload(0x8000, 0x9000, image, 0, 1), 0);
    EXPECT_EQ(platform::simbind::SimPortAccesses(), ports);
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_ATTACHED);
    std::uint32_t pc = 0;
    ASSERT_EQ(engine::TargetReadReg(0, engine::kRegPc, &pc, 1), 0);
    EXPECT_EQ(pc, pcBefore);
}

// The image [0x8000, 0x8100) lies inside the read-only region, so the write is refused, yet the
// state moves on to stopped. The state alone therefore does not tell that an image was loaded; the
// result does.
TEST(TransferDownload, RefusedWriteStillLeavesTheSessionStopped) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    ASSERT_NO_FATAL_FAILURE(AddRegion(0x8000, 0x1000, engine::kRegionReadOnly));
    const std::vector<std::uint8_t> image = Pattern(256, 32);
    EXPECT_EQ(engine::TargetDownload(0x8000, 0x8000, image.data(), 256, 0), engine::kErrReadOnly);
    EXPECT_EQ(engine::g_sessionState, engine::SESSION_STOPPED);
}

}  // namespace
}  // namespace memtest
