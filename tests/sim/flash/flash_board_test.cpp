// The flash on a whole board: the board keys, regions refused where they
// overlap, time in board cycles (flashtime=, clock=), and contents that
// persist in a file.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "sim/target/config_text.h"
#include "sim/target/target.h"
#include "tests/common/bus_cycles.h"

namespace {

using sim::BusCycle;
using sim::CycleType;
using sim::Mas;

constexpr std::uint32_t kBase = 0x01000000;
constexpr std::uint32_t kSize = 2u << 20;

sim::TargetConfig Board(const std::string& flash, const std::vector<std::pair<std::string, std::string>>& more = {}) {
    sim::TargetConfig c;
    EXPECT_TRUE(sim::ApplyTargetSetting(c, "flash", flash)) << flash;
    for (const auto& [k, v] : more) EXPECT_TRUE(sim::ApplyTargetSetting(c, k, v)) << k << "=" << v;
    return c;
}

// The core's cycles on the board's bus.
void BusWrite(sim::Target& t, std::uint32_t address, std::uint32_t data, Mas mas) {
    ASSERT_TRUE(t.SystemBus().Write(testsupport::WriteCycle(address, data, mas)));
}
std::uint16_t BusReadHalf(sim::Target& t, std::uint32_t address) {
    BusCycle c = testsupport::ReadCycle(address, Mas::Half);
    EXPECT_TRUE(t.SystemBus().Read(c));
    return static_cast<std::uint16_t>(c.data >> (address & 2 ? 16 : 0));  // the lane a little-endian core takes
}
void ProgramHalf(sim::Target& t, std::uint32_t address, std::uint16_t v) {
    for (auto [word, data] : {std::pair{0x555u, 0xAAu}, {0x2AAu, 0x55u}, {0x555u, 0xA0u}})
        BusWrite(t, kBase + 2 * word, data * 0x10001u, Mas::Half);
    BusWrite(t, address, v * 0x10001u, Mas::Half);
}

std::uint16_t Cell(const sim::Target& t, std::uint32_t address) {
    std::uint16_t v = 0;
    EXPECT_TRUE(t.Mem().Peek16(address, v));
    return v;
}

std::string TempPath(const char* name) { return testing::TempDir() + name; }

TEST(FlashBoard, CfiPartIsErasedAtItsBaseBesideTheRam) {
    sim::Target t(Board("am29lv160db@0x01000000"));
    ASSERT_TRUE(t.LoadErrors().empty()) << t.LoadErrors();
    ASSERT_NE(t.Flash(), nullptr);
    EXPECT_EQ(t.Mem().Word(kBase), 0xFFFFFFFFu);
    EXPECT_EQ(t.Mem().Word(kBase + kSize - 4), 0xFFFFFFFFu);
    EXPECT_EQ(t.Mem().RegionAt(kBase + kSize), sim::Memory::kNoRegion);
    EXPECT_NE(t.Mem().RegionAt(0), sim::Memory::kNoRegion) << "the RAM is still there";
}

TEST(FlashBoard, OnChipFlashLaysOutFlashSramAndBootWindow) {
    sim::Target t(Board("at91sam7s256"));
    ASSERT_TRUE(t.LoadErrors().empty()) << t.LoadErrors();
    EXPECT_NE(t.Mem().RegionAt(0x00200000 + 0xFFFF), sim::Memory::kNoRegion) << "SRAM";
    EXPECT_EQ(t.Mem().RegionAt(0x00210000), sim::Memory::kNoRegion);
    EXPECT_EQ(t.Mem().Word(0x00100000 + 0x3FFFC), 0xFFFFFFFFu) << "flash erased";
    BusCycle c = testsupport::ReadCycle(0xFFFFF240);  // DBGU_CIDR
    ASSERT_TRUE(t.SystemBus().Read(c));
    EXPECT_EQ(c.data, 0x270B0940u);
    c.address = 0x00000010;  // the boot window shows the flash after reset
    ASSERT_TRUE(t.SystemBus().Read(c));
    EXPECT_EQ(c.data, 0xFFFFFFFFu);
}

TEST(FlashBoard, TheCoreResetPutsTheFlashBackAtTheBootWindow) {
    sim::Target t(Board("at91sam7s256"));
    t.Mem().Poke32(0x00200000, 0x11223344);
    BusWrite(t, 0xFFFFFF00, 1, Mas::Word);  // MC_RCR: remap
    BusCycle c = testsupport::ReadCycle(0);
    ASSERT_TRUE(t.SystemBus().Read(c));
    EXPECT_EQ(c.data, 0x11223344u) << "SRAM at 0 after the remap";
    t.SetSrst(true);
    t.SetSrst(false);
    ASSERT_TRUE(t.SystemBus().Read(c));
    EXPECT_EQ(c.data, 0xFFFFFFFFu) << "the flash again after the reset";
}

TEST(FlashBoard, ProtectedSectorsOfTheBoardKey) {
    sim::Target t(Board("am29lv160db@0x01000000,protect=0-1+34"));
    ASSERT_TRUE(t.LoadErrors().empty()) << t.LoadErrors();
    for (auto [word, data] : {std::pair{0x555u, 0xAAu}, {0x2AAu, 0x55u}, {0x555u, 0x90u}})
        BusWrite(t, kBase + 2 * word, data * 0x10001u, Mas::Half);
    const struct {
        std::uint32_t sector_base;
        std::uint16_t reads;
    } sectors[] = {{0x000000, 1}, {0x004000, 1}, {0x006000, 0}, {0x1E0000, 0}, {0x1F0000, 1}};
    for (const auto& s : sectors) EXPECT_EQ(BusReadHalf(t, kBase + s.sector_base + 4), s.reads) << std::hex << s.sector_base;
    sim::Target beyond(Board("am29lv160db@0x01000000,protect=35"));
    EXPECT_NE(beyond.LoadErrors().find("names a sector the part does not have"), std::string::npos)
        << beyond.LoadErrors();
}

TEST(FlashBoard, OverlapsAreRefusedWithAMessage) {
    struct Case {
        const char* what;
        sim::TargetConfig config;
        const char* message;
    };
    const Case cases[] = {
        {"over the RAM", Board("am29lv160db@0x000F0000"), "overlaps the region at 0x00000000"},
        {"over a ROM", Board("am29lv160db@0x01000000", {{"rom", "0x011F0000:0x1000"}}),
         "overlaps the region at 0x011f0000"},
        {"over the IRQ timer", Board("am29lv160db@0x0F000000", {{"irq", "1"}}), "IRQ timer window"},
        {"past 4 GiB", Board("am29lv160db@0xFFF00000"), "past 4 GiB"},
        {"RAM over the chip's boot window", Board("at91sam7s256", {{"ram", "0x80000:0x1000"}}),
         "boot window 0x00000000:0x00100000 overlaps the region at 0x00080000"},
        {"ROM over the chip's registers", Board("at91sam7s256", {{"rom", "0xFFFFF800:0x100"}}),
         "system controller 0xfffff000:0x00001000 overlaps the region at 0xfffff800"},
    };
    for (const Case& c : cases) {
        sim::Target t(c.config);
        EXPECT_NE(t.LoadErrors().find(c.message), std::string::npos) << c.what << ": " << t.LoadErrors();
    }
}

TEST(FlashBoard, ProgramTakesItsTimeInBoardCyclesWhetherOrNotThePartIsRead) {
    for (std::uint32_t flashtime : {1u, 10u}) {
        SCOPED_TRACE(flashtime);
        sim::Target t(Board("am29lv160db@0x01000000", {{"flashtime", std::to_string(flashtime)}}));
        t.SetSrst(true);  // time passes; the core stays out of the way
        ProgramHalf(t, kBase + 0x10, 0x1234);
        const std::uint64_t program = 110 / flashtime;  // 11 us at 10 cycles per us
        t.RunSystemCycles(program - 1);
        EXPECT_EQ(Cell(t, kBase + 0x10), 0xFFFF) << "still programming";
        t.RunSystemCycles(1);
        EXPECT_EQ(Cell(t, kBase + 0x10), 0x1234) << "done by the board's clock alone";
        EXPECT_EQ(BusReadHalf(t, kBase + 0x10), 0x1234);
    }
}

TEST(FlashBoard, ClockSetsTheCyclesOfEveryPortAccess) {
    for (std::uint32_t clock : {1u, 20u}) {
        sim::TargetConfig c;
        ASSERT_TRUE(sim::ApplyTargetSetting(c, "clock", std::to_string(clock)));
        sim::Target t(c);
        const std::uint64_t before = t.SystemCycles();
        t.PortWrite(sim::PortReg::Data, 0);
        t.PortRead(sim::PortReg::Status);
        t.SetPins(false, false, false);
        EXPECT_EQ(t.SystemCycles() - before, 3u * clock);
        EXPECT_EQ(t.CyclesPerAccess(), clock);
    }
}

// Port accesses from an operation's start until done() holds, each access
// clock= core cycles.
template <class Done>
std::uint64_t AccessesUntil(sim::Target& t, Done done) {
    std::uint64_t n = 0;
    while (!done() && n < 1000000) {
        t.PortRead(sim::PortReg::Status);
        ++n;
    }
    return n;
}

std::uint32_t BusReadWord(sim::Target& t, std::uint32_t address) {
    BusCycle c = testsupport::ReadCycle(address, Mas::Word);
    EXPECT_TRUE(t.SystemBus().Read(c));
    return c.data;
}

// The data sheets' microseconds in board time: at clock=1 a port access is
// one cycle of the 10 MHz board (0.1 us), at clock=20 it is 20 cycles of a
// 20 MHz core, 1 us. Each operation takes its typical time in that
// microsecond, counted in port accesses.
TEST(FlashBoard, OperationsTakeTheirDataSheetTimeInTheClocksMicrosecond) {
    struct Case {
        const char* what;
        const char* flash;
        std::uint64_t us;  // the data sheet's typical time
        void (*start)(sim::Target&);
        bool (*done)(sim::Target&);
    };
    const Case cases[] = {
        {"CFI word program", "am29lv160db@0x01000000", 11,
         [](sim::Target& t) { ProgramHalf(t, kBase + 0x10, 0x1234); },
         [](sim::Target& t) { return Cell(t, kBase + 0x10) == 0x1234; }},
        {"CFI sector erase window (DQ3 set when it closes)", "am29lv160db@0x01000000", 50,
         [](sim::Target& t) {
             for (auto [word, data] : {std::pair{0x555u, 0xAAu}, {0x2AAu, 0x55u}, {0x555u, 0x80u}, {0x555u, 0xAAu},
                                       {0x2AAu, 0x55u}})
                 BusWrite(t, kBase + 2 * word, data * 0x10001u, Mas::Half);
             BusWrite(t, kBase + 0x10000, 0x30 * 0x10001u, Mas::Half);
         },
         [](sim::Target& t) { return (BusReadHalf(t, kBase + 0x10000) & 0x08) != 0; }},
        {"EFC page write with its erase (FRDY)", "at91sam7s256", 6000,
         [](sim::Target& t) {
             BusWrite(t, 0x00100204, 0x12345678, Mas::Word);
             BusWrite(t, 0xFFFFFF64, 0x5A000201, Mas::Word);  // MC_FCR: key, page 2, write page
         },
         [](sim::Target& t) { return (BusReadWord(t, 0xFFFFFF68) & 1) != 0; }},  // MC_FSR.FRDY
    };
    struct Clock {
        std::uint32_t clock;
        double accessesPerUs;
    };
    for (const Clock k : {Clock{1, 10.0}, Clock{20, 1.0}})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + ", clock=" + std::to_string(k.clock));
            sim::Target t(Board(c.flash, {{"clock", std::to_string(k.clock)}}));
            ASSERT_TRUE(t.LoadErrors().empty()) << t.LoadErrors();
            t.SetSrst(true);  // the core stays out of the way
            c.start(t);
            EXPECT_EQ(AccessesUntil(t, [&] { return c.done(t); }),
                      static_cast<std::uint64_t>(static_cast<double>(c.us) * k.accessesPerUs));
        }
    // A pause the host asks for is board time too: 1 ms is 1000 us of accesses.
    for (const Clock k : {Clock{1, 10.0}, Clock{20, 1.0}}) {
        sim::TargetConfig c;
        ASSERT_TRUE(sim::ApplyTargetSetting(c, "clock", std::to_string(k.clock)));
        sim::Target t(c);
        const std::uint64_t before = t.SystemCycles();
        t.AdvanceMs(1);
        EXPECT_EQ(t.SystemCycles() - before,
                  static_cast<std::uint64_t>(1000 * k.accessesPerUs) * k.clock) << "clock=" << k.clock;
    }
}

TEST(FlashBoard, ContentsPersistInTheFile) {
    const std::string path = TempPath("flash_board_persist.bin");
    std::remove(path.c_str());
    {
        sim::Target t(Board("am29lv160db@0x01000000,file=" + path));
        ASSERT_TRUE(t.LoadErrors().empty()) << t.LoadErrors();
        ProgramHalf(t, kBase + 0x2002, 0xA55A);
        t.RunSystemCycles(1000);
        EXPECT_EQ(Cell(t, kBase + 0x2002), 0xA55A);
    }
    {
        std::ifstream f(path, std::ios::binary | std::ios::ate);
        ASSERT_TRUE(f.is_open()) << "created";
        EXPECT_EQ(f.tellg(), std::streamoff{kSize});
        std::vector<char> bytes(kSize);
        f.seekg(0);
        f.read(bytes.data(), kSize);
        EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF) << "created erased";
        EXPECT_EQ(static_cast<unsigned char>(bytes[0x2002]), 0x5A) << "bytes in address order";
        EXPECT_EQ(static_cast<unsigned char>(bytes[0x2003]), 0xA5);
    }
    sim::Target again(Board("am29lv160db@0x01000000,file=" + path));
    ASSERT_TRUE(again.LoadErrors().empty()) << again.LoadErrors();
    EXPECT_EQ(BusReadHalf(again, kBase + 0x2002), 0xA55A) << "reopened";
    std::remove(path.c_str());
}

TEST(FlashBoard, OnChipFlashContentsPersistInTheFile) {
    const std::string path = TempPath("flash_board_sam7.bin");
    std::remove(path.c_str());
    std::remove((path + ".bits").c_str());
    {
        sim::Target t(Board("at91sam7s256,file=" + path));
        ASSERT_TRUE(t.LoadErrors().empty()) << t.LoadErrors();
        t.SetSrst(true);
        BusWrite(t, 0x00100204, 0x12345678, Mas::Word);  // latch word 1 of page 2
        BusWrite(t, 0xFFFFFF64, 0x5A000201, Mas::Word);  // MC_FCR: key, page 2, write page
        t.RunSystemCycles(60000);                        // 6 ms
        EXPECT_EQ(t.Mem().Word(0x00100204), 0x12345678u);
        BusWrite(t, 0xFFFFFF64, 0x5A004002, Mas::Word);  // MC_FCR: set the lock bit of page 64 (region 1)
        t.RunSystemCycles(40000);
    }
    sim::Target again(Board("at91sam7s256,file=" + path));
    ASSERT_TRUE(again.LoadErrors().empty()) << again.LoadErrors();
    EXPECT_EQ(again.Mem().Word(0x00100204), 0x12345678u);
    EXPECT_EQ(again.Mem().Word(0x00100200), 0xFFFFFFFFu);
    BusCycle fsr = testsupport::ReadCycle(0xFFFFFF68);
    ASSERT_TRUE(again.SystemBus().Read(fsr));
    EXPECT_EQ(fsr.data >> 16, 0x0002u) << "the lock bit is non-volatile too";
    {
        std::ofstream bits(path + ".bits", std::ios::trunc);
        bits << "locks=banana\n";
    }
    sim::Target garbled(Board("at91sam7s256,file=" + path));
    EXPECT_NE(garbled.LoadErrors().find("flash bits file"), std::string::npos) << garbled.LoadErrors();
    std::remove((path + ".bits").c_str());
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    EXPECT_EQ(f.tellg(), std::streamoff{256 * 1024});
    f.close();
    sim::Target cfi(Board("am29lv160db@0x01000000,file=" + path));
    EXPECT_NE(cfi.LoadErrors().find("made for another part"), std::string::npos) << cfi.LoadErrors();
    std::remove(path.c_str());
}

TEST(FlashBoard, AFileOfTheWrongSizeIsRefusedAndLeftAlone) {
    const std::string path = TempPath("flash_board_truncated.bin");
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << std::string(1000, 'x');
    }
    sim::Target t(Board("am29lv160db@0x01000000,file=" + path));
    EXPECT_NE(t.LoadErrors().find("holds 1000 bytes"), std::string::npos) << t.LoadErrors();
    std::ifstream f(path, std::ios::binary | std::ios::ate);
    EXPECT_EQ(f.tellg(), std::streamoff{1000});
    std::remove(path.c_str());
}

}  // namespace
