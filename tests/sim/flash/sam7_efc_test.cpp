// The on-chip flash controller from its data sheet: the key, the commands
// and their status bits, the page latch, lock regions, the non-volatile
// bits, the remap of the boot window, the chip's identity and clocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sim/flash/sam7_efc.h"
#include "sim/flash/sam7_regs.h"
#include "sim/mem/memory.h"
#include "tests/common/bus_cycles.h"

namespace {

using sim::BusCycle;
using sim::CycleType;
using sim::Mas;

constexpr sim::Sam7EfcDevice::Timing kTiming{/*page_erase_write=*/600, /*page_write=*/400, /*nvm_bit=*/300,
                                             /*erase_all=*/1000, /*main_clock_hz=*/10000000};

constexpr std::uint32_t Page(std::uint32_t n) { return SAM7_FLASH_BASE + n * SAM7_PAGE_SIZE; }
constexpr std::uint32_t Fcr(std::uint32_t command, std::uint32_t page) {
    return MC_FCR_KEY | (page << MC_FCR_PAGEN_SHIFT) | command;
}

class Sam7Efc : public ::testing::Test {
protected:
    Sam7Efc() : memory(sim::Memory::Empty{}) {
        memory.AddRam(SAM7_SRAM_BASE, SAM7_SRAM_SIZE);
        memory.AddRom(SAM7_FLASH_BASE, SAM7_FLASH_SIZE, "flash");
        efc = std::make_unique<sim::Sam7EfcDevice>(memory, now, kTiming);
    }
    bool Write(std::uint32_t address, std::uint32_t value, Mas mas = Mas::Word) {
        ++now;
        return efc->Write(testsupport::WriteCycle(address, value, mas));
    }
    std::uint32_t Read(std::uint32_t address) {
        BusCycle c = testsupport::ReadCycle(address);
        ++now;
        EXPECT_TRUE(efc->Read(c)) << std::hex << address;
        return c.data;
    }
    std::uint32_t Fsr() { return Read(MC_FSR); }
    // Fills the latch through the flash window at page n with value + word index.
    void FillLatch(std::uint32_t n, std::uint32_t value) {
        for (std::uint32_t i = 0; i < SAM7_PAGE_SIZE / 4; ++i) ASSERT_TRUE(Write(Page(n) + 4 * i, value + i));
    }
    // Runs a command to its end; returns MC_FSR as it stood right after it was written.
    std::uint32_t Run(std::uint32_t command, std::uint32_t page) {
        EXPECT_TRUE(Write(MC_FCR, Fcr(command, page)));
        const std::uint32_t during = Fsr();
        now += 1000;
        efc->Sync();  // as the board's clock does when the time has passed
        return during;
    }
    // The cells as they stand now (the board's clock completes what has finished).
    std::uint32_t Cell(std::uint32_t address) {
        efc->Sync();
        return memory.Word(address);
    }

    sim::Memory memory;
    std::uint64_t now = 0;
    std::unique_ptr<sim::Sam7EfcDevice> efc;
};

TEST_F(Sam7Efc, ErasedAndReadyAfterReset) {
    EXPECT_EQ(Read(Page(0)), 0xFFFFFFFFu);
    EXPECT_EQ(Read(Page(1023) + 252), 0xFFFFFFFFu);
    EXPECT_EQ(Fsr(), std::uint32_t{MC_FSR_FRDY});
}

TEST_F(Sam7Efc, WritePageProgramsTheLatchAndTakesItsTime) {
    FillLatch(5, 0x11000000);
    ASSERT_TRUE(Write(MC_FCR, Fcr(MC_FCMD_WP, 5)));
    EXPECT_EQ(Fsr() & MC_FSR_FRDY, 0u) << "busy";
    EXPECT_EQ(Cell(Page(5)), 0xFFFFFFFFu) << "not yet";
    now += 590;
    EXPECT_EQ(Fsr() & MC_FSR_FRDY, 0u);
    now += 10;
    EXPECT_EQ(Fsr(), std::uint32_t{MC_FSR_FRDY});
    EXPECT_EQ(Read(Page(5)), 0x11000000u);
    EXPECT_EQ(Read(Page(5) + 252), 0x11000000u + 63);
    EXPECT_EQ(Cell(Page(4) + 252), 0xFFFFFFFFu) << "neighbours untouched";
    EXPECT_EQ(Cell(Page(6)), 0xFFFFFFFFu);
}

TEST_F(Sam7Efc, ThePageNumberOfTheCommandNotTheLatchAddressChoosesThePage) {
    ASSERT_TRUE(Write(Page(9) + 8, 0xCAFE0001));  // word 2 of the latch
    Run(MC_FCMD_WP, 700);
    EXPECT_EQ(Cell(Page(700) + 8), 0xCAFE0001u);
    EXPECT_EQ(Cell(Page(700)), 0xFFFFFFFFu) << "unwritten latch words are ones";
    EXPECT_EQ(Cell(Page(9) + 8), 0xFFFFFFFFu);
}

TEST_F(Sam7Efc, ErasesBeforeProgrammingUnlessNebp) {
    FillLatch(3, 0x0F0F0000);
    Run(MC_FCMD_WP, 3);
    // Erase before programming: ones come back.
    FillLatch(3, 0xF0F00000);
    Run(MC_FCMD_WP, 3);
    EXPECT_EQ(Cell(Page(3)), 0xF0F00000u);
    // No erase: only bits are cleared.
    ASSERT_TRUE(Write(MC_FMR, MC_FMR_NEBP));
    EXPECT_EQ(Read(MC_FMR), std::uint32_t{MC_FMR_NEBP});
    FillLatch(3, 0x0FF00000);
    Run(MC_FCMD_WP, 3);
    EXPECT_EQ(Cell(Page(3)), 0x00F00000u);
}

TEST_F(Sam7Efc, LatchIsAllOnesAfterEachProgrammingCommand) {
    FillLatch(2, 0x12340000);
    Run(MC_FCMD_WP, 2);
    ASSERT_TRUE(Write(MC_FMR, MC_FMR_NEBP));
    Run(MC_FCMD_WP, 2);  // the latch as the last command left it
    EXPECT_EQ(Cell(Page(2)), 0x12340000u);
}

TEST_F(Sam7Efc, ByteAndHalfwordWritesDoNotReachTheLatch) {
    ASSERT_TRUE(Write(Page(1), 0x00000000, Mas::Byte));
    ASSERT_TRUE(Write(Page(1) + 4, 0x00000000, Mas::Half));
    Run(MC_FCMD_WP, 1);
    EXPECT_EQ(Cell(Page(1)), 0xFFFFFFFFu);
    EXPECT_EQ(Cell(Page(1) + 4), 0xFFFFFFFFu);
    EXPECT_EQ(efc->LatchWritesDropped(), 2u);
}

TEST_F(Sam7Efc, AWrongKeyOrCommandSetsProgeUntilTheStatusIsRead) {
    struct Case {
        std::uint32_t fcr;
    } cases[] = {{0x5B000000 | (1u << 8) | MC_FCMD_WP}, {Fcr(0x5, 1)}, {Fcr(0x0, 1)}, {(1u << 8) | MC_FCMD_EA}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fcr);
        FillLatch(1, 0);
        ASSERT_TRUE(Write(MC_FCR, c.fcr));
        EXPECT_EQ(Fsr(), std::uint32_t{MC_FSR_FRDY | MC_FSR_PROGE}) << "refused at once";
        EXPECT_EQ(Fsr(), std::uint32_t{MC_FSR_FRDY}) << "cleared by the read";
        now += 2000;
        EXPECT_EQ(Cell(Page(1)), 0xFFFFFFFFu);
    }
}

TEST_F(Sam7Efc, LockedRegionsRefuseWritesAndEraseAll) {
    Run(MC_FCMD_SLB, 70);  // region 1: pages 64..127
    EXPECT_EQ(Fsr() >> MC_FSR_LOCKS_SHIFT, 0x0002u);
    EXPECT_EQ(efc->LockBits(), 0x0002);
    FillLatch(64, 0);
    ASSERT_TRUE(Write(MC_FCR, Fcr(MC_FCMD_WP, 127)));
    EXPECT_EQ(Fsr() & (MC_FSR_LOCKE | MC_FSR_FRDY), std::uint32_t{MC_FSR_LOCKE | MC_FSR_FRDY});
    EXPECT_EQ(Fsr() & MC_FSR_LOCKE, 0u) << "cleared by the read";
    now += 1000;
    EXPECT_EQ(Cell(Page(127)), 0xFFFFFFFFu);
    // Outside the region the same latch programs.
    Run(MC_FCMD_WP, 128);
    EXPECT_EQ(Cell(Page(128)), 0u);
    ASSERT_TRUE(Write(MC_FCR, Fcr(MC_FCMD_EA, 0)));
    EXPECT_EQ(Fsr() & MC_FSR_LOCKE, std::uint32_t{MC_FSR_LOCKE});
    now += 2000;
    EXPECT_EQ(Cell(Page(128)), 0u) << "erase all refused while a region is locked";
    Run(MC_FCMD_CLB, 64);
    EXPECT_EQ(efc->LockBits(), 0);
    Run(MC_FCMD_EA, 0);
    EXPECT_EQ(Cell(Page(128)), 0xFFFFFFFFu);
}

TEST_F(Sam7Efc, WritePageAndLockLocksTheRegionItWrote) {
    FillLatch(200, 0x77);
    Run(MC_FCMD_WPL, 200);  // region 3
    EXPECT_EQ(Cell(Page(200)), 0x77u);
    EXPECT_EQ(efc->LockBits(), 1 << 3);
}

TEST_F(Sam7Efc, GeneralPurposeNvmAndSecurityBits) {
    Run(MC_FCMD_SGPB, 1);
    EXPECT_EQ(Fsr(), std::uint32_t{MC_FSR_FRDY | (0x2u << MC_FSR_GPNVM_SHIFT)});
    Run(MC_FCMD_SGPB, 0);
    Run(MC_FCMD_CGPB, 1);
    EXPECT_EQ(Fsr(), std::uint32_t{MC_FSR_FRDY | (0x1u << MC_FSR_GPNVM_SHIFT)});
    Run(MC_FCMD_SGPB, 5);  // beyond the chip's two bits: no effect
    EXPECT_EQ(Fsr(), std::uint32_t{MC_FSR_FRDY | (0x1u << MC_FSR_GPNVM_SHIFT)});
    EXPECT_EQ(Run(MC_FCMD_SSB, 0) & MC_FSR_FRDY, 0u);
    EXPECT_EQ(Fsr() & MC_FSR_SECURITY, std::uint32_t{MC_FSR_SECURITY});
}

TEST_F(Sam7Efc, ACommandWhileBusyIsNotTaken) {
    FillLatch(10, 0x100);
    ASSERT_TRUE(Write(MC_FCR, Fcr(MC_FCMD_WP, 10)));
    ASSERT_TRUE(Write(MC_FCR, Fcr(MC_FCMD_SLB, 10)));
    now += 1000;
    EXPECT_EQ(Cell(Page(10)), 0x100u);
    EXPECT_EQ(efc->LockBits(), 0);
}

TEST_F(Sam7Efc, BootWindowShowsFlashUntilRemapThenSramAndResetUndoesIt) {
    FillLatch(0, 0xE0000000);
    Run(MC_FCMD_WP, 0);
    memory.Poke32(SAM7_SRAM_BASE, 0x5A5A5A5A);
    EXPECT_EQ(Read(0), 0xE0000000u);
    EXPECT_EQ(Read(SAM7_FLASH_SIZE + 4), 0xE0000001u) << "mirrored by the flash's size";
    // Before the remap a write at 0 goes to the flash's latch, not the SRAM.
    ASSERT_TRUE(Write(8, 0));
    EXPECT_EQ(Cell(SAM7_SRAM_BASE + 8), 0u) << "SRAM starts zero here";
    Run(MC_FCMD_WP, 1);
    EXPECT_EQ(Cell(Page(1) + 8), 0u);
    ASSERT_TRUE(Write(MC_RCR, MC_RCR_RCB));
    EXPECT_TRUE(efc->Remapped());
    EXPECT_EQ(Read(0), 0x5A5A5A5Au);
    EXPECT_EQ(Read(SAM7_SRAM_SIZE), 0x5A5A5A5Au) << "mirrored by the SRAM's size";
    ASSERT_TRUE(Write(4, 0x600D));
    EXPECT_EQ(Cell(SAM7_SRAM_BASE + 4), 0x600Du);
    EXPECT_EQ(Read(SAM7_FLASH_BASE), 0xE0000000u) << "the flash stays at its own address";
    ASSERT_TRUE(Write(MC_RCR, MC_RCR_RCB));
    EXPECT_EQ(Read(0), 0xE0000000u) << "the command toggles";
    ASSERT_TRUE(Write(MC_RCR, MC_RCR_RCB));
    efc->CoreReset();
    EXPECT_FALSE(efc->Remapped());
    EXPECT_EQ(Read(0), 0xE0000000u);
}

TEST_F(Sam7Efc, IdentityAndClockRegistersAgree) {
    EXPECT_EQ(Read(DBGU_CIDR), 0x270B0940u);
    const std::uint32_t cidr = Read(DBGU_CIDR);
    EXPECT_EQ((cidr >> 8) & 0xF, 9u) << "256K flash";
    EXPECT_EQ((cidr >> 16) & 0xF, 0xBu) << "64K SRAM";
    EXPECT_EQ((cidr >> 5) & 0x7, 2u) << "ARM7TDMI";
    EXPECT_EQ(Read(PMC_MCKR), 0u) << "slow clock after reset";
    EXPECT_EQ(Read(CKGR_PLLR), std::uint32_t{CKGR_PLLR_RESET});
    EXPECT_EQ(Read(CKGR_MCFR), 0u) << "main oscillator off";
    EXPECT_EQ(Read(PMC_SR) & PMC_SR_MOSCS, 0u);
    ASSERT_TRUE(Write(CKGR_MOR, CKGR_MOR_MOSCEN));
    const std::uint32_t mcfr = Read(CKGR_MCFR);
    EXPECT_NE(mcfr & CKGR_MCFR_MAINRDY, 0u);
    // 16 slow-clock periods of 10 MHz: 4883 main clock cycles.
    EXPECT_EQ(mcfr & 0xFFFF, 4883u);
    EXPECT_NE(Read(PMC_SR) & PMC_SR_MOSCS, 0u);
    ASSERT_TRUE(Write(PMC_MCKR, 1));
    EXPECT_EQ(Read(PMC_MCKR), 1u);
    efc->CoreReset();
    EXPECT_EQ(Read(PMC_MCKR), 0u);
    EXPECT_EQ(Read(CKGR_MCFR), 0u);
}

TEST(Sam7EfcTiming, TypicalTimesInBoardCyclesDividedByFlashTime) {
    const auto t = sim::Sam7EfcDevice::TimingFor(10, 1);
    EXPECT_EQ(t.page_erase_write, 60000u);  // 6 ms
    EXPECT_EQ(t.page_write, 40000u);        // 4 ms
    EXPECT_EQ(t.erase_all, 100000u);        // 10 ms
    EXPECT_EQ(sim::Sam7EfcDevice::TimingFor(10, 100).page_erase_write, 600u);
}

}  // namespace
