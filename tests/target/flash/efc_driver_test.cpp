// The EFC driver on the simulated AT91SAM7S256-style chip, from the host
// and through its routine in a work area: probe of the chip and its lock
// bits, pages written (a part page keeps 0xFF beside the data, as its erase
// leaves it; the work area as it was), erase all, and locked regions:
// refused before anything is written when the probe saw the lock, LOCKE from
// the controller when the lock came after the probe.
#include <gtest/gtest.h>

#include "sim/flash/sam7_regs.h"
#include "tests/common/little_endian.h"
#include "tests/target/flash/flash_fixture.h"
#include "tools/common/flash/flash_writer.h"
#include "tools/common/target_memory.h"

namespace {

using flashtest::FlashBoard;
using flashtest::Peek;
using flashtest::Poke;
using testsupport::LittleEndian;

constexpr std::uint32_t kFlash = SAM7_FLASH_BASE;
constexpr std::uint32_t kRegion = SAM7_FLASH_SIZE / SAM7_LOCK_REGIONS;
const std::string kBoard = "flash=at91sam7s256\nflashtime=1000\n";
constexpr std::uint32_t kWork = SAM7_SRAM_BASE + 0x8000;
constexpr std::uint32_t kWorkSize = 0x4000;

class EfcDriver : public FlashBoard, public ::testing::WithParamInterface<bool> {  // with a work area?
protected:
    void SetUp() override {
        Build(kBoard + (GetParam() ? "work-area=0x208000:0x4000\n" : ""));
        work = simtest::Pattern(kWorkSize, 9);
        Poke(kWork, work);
    }
    std::vector<std::uint8_t> work;
    // A command to the controller as a program would give it, then FRDY.
    void Controller(std::uint32_t command, std::uint32_t page) {
        const std::uint32_t fcr = MC_FCR_KEY | page << MC_FCR_PAGEN_SHIFT | command;
        ASSERT_TRUE(tools::WriteTarget(client, MC_FCR, LittleEndian({fcr}).data(), 4, false));
        for (int i = 0; i < 1000; ++i) {
            std::vector<std::uint8_t> fsr;
            ASSERT_TRUE(tools::ReadTarget(client, MC_FSR, 4, &fsr));
            if (fsr[0] & MC_FSR_FRDY) return;
        }
        FAIL() << "the controller stayed busy";
    }
};

TEST_P(EfcDriver, ProbeSeesTheChipAndItsLockRegions) {
    Controller(MC_FCMD_SLB, 3 * SAM7_PAGES_PER_REGION);  // lock region 3
    auto driver = Driver();
    ASSERT_TRUE(driver->Probe());
    const tools::FlashGeometry& g = driver->geometry();
    EXPECT_EQ(g.base, kFlash);
    EXPECT_EQ(g.size, static_cast<std::uint32_t>(SAM7_FLASH_SIZE));
    EXPECT_EQ(g.writeUnit, static_cast<std::uint32_t>(SAM7_PAGE_SIZE));
    ASSERT_EQ(g.sectors.size(), static_cast<std::size_t>(SAM7_LOCK_REGIONS));
    for (std::size_t i = 0; i < g.sectors.size(); ++i) EXPECT_EQ(g.sectors[i].locked, i == 3) << i;
    EXPECT_NE(driver->Describe().find("lock region 3  0x0010c000  16 KiB  locked"), std::string::npos)
        << driver->Describe();
}

TEST_P(EfcDriver, WritesWholePagesAndErasesAll) {
    Poke(kFlash, std::vector<std::uint8_t>(0x1000, 0x00));  // old contents
    const std::vector<tools::FlashPiece> pieces = {
        {kFlash + 0x10, simtest::Pattern(0x300, 1)},  // a part page at each end
        {kFlash + 0x800, simtest::Pattern(0x100, 2)},
    };
    auto driver = Driver();
    ASSERT_TRUE(tools::WriteFlash(*driver, pieces, nullptr, true));
    for (const tools::FlashPiece& p : pieces) EXPECT_EQ(Peek(p.address, p.bytes.size()), p.bytes);
    EXPECT_EQ(Peek(kFlash, 0x10), std::vector<std::uint8_t>(0x10, 0xFF));
    EXPECT_EQ(Peek(kFlash + 0x310, 0xF0), std::vector<std::uint8_t>(0xF0, 0xFF)) << "the rest of the last page";
    EXPECT_EQ(Peek(kFlash + 0x400, 0x400), std::vector<std::uint8_t>(0x400, 0x00)) << "pages not touched keep theirs";
    EXPECT_EQ(Peek(kWork, kWorkSize), work);
    ASSERT_TRUE(driver->EraseAll());
    EXPECT_EQ(Peek(kFlash, 0x1000), std::vector<std::uint8_t>(0x1000, 0xFF));
}

TEST_P(EfcDriver, LockedRegionsAreRefusedOrReportedWithTheAddress) {
    auto driver = Driver();
    ASSERT_TRUE(driver->Probe());
    // Locked after the probe: the controller refuses the page (LOCKE).
    Controller(MC_FCMD_SLB, 2 * SAM7_PAGES_PER_REGION);
    const std::vector<std::uint8_t> page = simtest::Pattern(SAM7_PAGE_SIZE, 3);
    const std::uint32_t at = kFlash + 2 * kRegion + SAM7_PAGE_SIZE;
    tools::Status s = driver->Program(at, page.data(), SAM7_PAGE_SIZE);
    ASSERT_FALSE(s);
    EXPECT_NE(s.message().find("LOCKE"), std::string::npos) << s.message();
    EXPECT_NE(s.message().find("0x00108100"), std::string::npos) << s.message();
    EXPECT_EQ(Peek(at, SAM7_PAGE_SIZE), std::vector<std::uint8_t>(SAM7_PAGE_SIZE, 0xFF));
    // Seen by the next probe: refused before anything is written.
    ASSERT_TRUE(driver->Probe());
    s = tools::WriteFlash(*driver, {{at, page}}, nullptr, true);
    ASSERT_FALSE(s);
    EXPECT_NE(s.message().find("the sector at 0x00108000 is locked"), std::string::npos) << s.message();
    // Unlocked, it programs.
    Controller(MC_FCMD_CLB, 2 * SAM7_PAGES_PER_REGION);
    ASSERT_TRUE(driver->Probe());
    ASSERT_TRUE(tools::WriteFlash(*driver, {{at, page}}, nullptr, true));
    EXPECT_EQ(Peek(at, SAM7_PAGE_SIZE), page);
    ASSERT_TRUE(driver->Finish());
    EXPECT_EQ(Peek(kWork, kWorkSize), work);
}

// PROGE: the controller refuses a wrong key or command, which the driver
// never sends; a host writes one through the library here. The driver's
// own commands always carry the key, so its PROGE message cannot be
// reached on a working chip; what is tested is the controller's answer and
// that a refusal left unread does not fail the driver's next page.
TEST_P(EfcDriver, AWrongKeyIsRefusedWithProgeAndTheNextPageProgramsAsUsual) {
    const std::uint32_t at = kFlash + 5 * SAM7_PAGE_SIZE;
    const std::vector<std::uint8_t> page = simtest::Pattern(SAM7_PAGE_SIZE, 4);
    auto fsr = [&] {
        std::vector<std::uint8_t> b;
        EXPECT_TRUE(tools::ReadTarget(client, MC_FSR, 4, &b));
        return b.size() == 4 ? static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24) : 0u;
    };
    struct Case {
        const char* what;
        std::uint32_t fcr;
    };
    const Case cases[] = {
        {"key 0x5B", 0x5B000000u | 5u << MC_FCR_PAGEN_SHIFT | MC_FCMD_WP},
        {"no key", 5u << MC_FCR_PAGEN_SHIFT | MC_FCMD_WP},
        {"command 0x6", MC_FCR_KEY | 5u << MC_FCR_PAGEN_SHIFT | 0x6u},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(tools::WriteTarget(client, at, page.data(), SAM7_PAGE_SIZE, false)) << c.what;  // the latch
        ASSERT_TRUE(tools::WriteTarget(client, MC_FCR, LittleEndian({c.fcr}).data(), 4, false)) << c.what;
        EXPECT_EQ(fsr() & (MC_FSR_FRDY | MC_FSR_PROGE), std::uint32_t{MC_FSR_FRDY | MC_FSR_PROGE}) << c.what;
        EXPECT_EQ(fsr() & MC_FSR_PROGE, 0u) << c.what << ": cleared by the read";
        EXPECT_EQ(Peek(at, SAM7_PAGE_SIZE), std::vector<std::uint8_t>(SAM7_PAGE_SIZE, 0xFF)) << c.what;
    }
    // Refused again and left unread: the driver's page clears it.
    ASSERT_TRUE(tools::WriteTarget(client, MC_FCR, LittleEndian({cases[0].fcr}).data(), 4, false));
    auto driver = Driver();
    ASSERT_TRUE(tools::WriteFlash(*driver, {{at, page}}, nullptr, true));
    EXPECT_EQ(Peek(at, SAM7_PAGE_SIZE), page);
}

INSTANTIATE_TEST_SUITE_P(Paths, EfcDriver, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Routine" : "Host"; });

}  // namespace
