// The board description as both tools read it: the simulated board's keys
// for RAM, ROM, flash and byte order, the tools' work area, and the checks
// that keep a description from promising what the board cannot be.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/common/set_env.h"
#include "tools/common/board_description.h"

namespace {

namespace fs = std::filesystem;

fs::path TempFile(const std::string& name, const std::string& text) {
    fs::path p = fs::path(testing::TempDir()) / name;
    std::ofstream(p) << text;
    return p;
}

std::string Describe(const tools::BoardDescription& d) {
    std::string out;
    for (const tools::BoardRegion& r : d.Regions()) {
        const char* kind = r.kind == tools::RegionKind::Ram   ? "ram"
                           : r.kind == tools::RegionKind::Rom ? "rom"
                                                              : "flash";
        char line[96];
        std::snprintf(line, sizeof line, "%s %x:%x%s%s;", kind, r.base, r.size, r.part ? " " : "",
                      r.part ? r.part->name : "");
        out += line;
    }
    if (d.work_area()) out += "work " + std::to_string(d.work_area()->base) + ":" + std::to_string(d.work_area()->size);
    if (d.big_endian()) out += " big";
    return out;
}

TEST(BoardDescription, FilesAsTheToolsReadThem) {
    struct Case {
        const char* text;
        const char* regions;  // Describe() of the result, or nullptr when refused
        const char* error;    // part of the message when refused
    };
    const Case cases[] = {
        // clang-format off
        {"ram=0:0x10000\n", "ram 0:10000;", nullptr},
        {"# nothing but a comment\n", "", nullptr},  // a real board: nothing known
        {"ram=0:0x10000\nrom=0x400000:0x1000,0x500000:0x100\nendian=big\n",
         "ram 0:10000;rom 400000:1000;rom 500000:100; big", nullptr},
        {"ram=0:0x100000\nflash=am29lv160db@0x01000000,file=/x/flash.bin\nwork-area=0x8000:0x2000\n",
         "ram 0:100000;flash 1000000:200000 am29lv160db;work 32768:8192", nullptr},
        {"ram=0:0x1000\nflash=at91sam7s256\nwork-area=0x200000:0x1000\n",
         "ram 200000:10000;flash 100000:40000 at91sam7s256;work 2097152:4096", nullptr},  // the chip's SRAM
        {"flash=at91sam7s256\nram=0x200000:0x4000\n", "ram 200000:4000;flash 100000:40000 at91sam7s256;", nullptr},
        {"image=fw.elf\nirq=1\nwait=3\nram=0:0x1000\n", "ram 0:1000;", nullptr},  // the simulator's keys
        {"ram=0:0x1000\nwork-area=0x800:0x1000\n", nullptr, "not inside the RAM"},
        {"ram=0:0x1000\nwork-area=0x802:0x100\n", nullptr, "word boundary"},
        {"work-area=0:0x100\n", nullptr, "not inside the RAM"},
        {"ram=0:0x2000000\nflash=am29lv160db@0x01000000\n", nullptr, "overlaps"},
        {"ram=0:0x1000\nrom=0x800:0x1000\n", nullptr, "overlaps"},
        {"flash=am29lv160db\n", nullptr, "bad value for flash"},
        {"flash=at91sam7s256@0x100\n", nullptr, "bad value for flash"},
        {"flash=am29lv160db@0xfff00000\n", nullptr, "runs past the end"},
        {"flash=sst39vf\n", nullptr, "bad value for flash"},
        {"flash=am29lv160db@0x1000000\nflash=none\n", "", nullptr},
        {"ram=0x10\n", nullptr, "t.ini:1: bad value for ram"},
        {"endian=middle\n", nullptr, "bad value for endian"},
        // clang-format on
    };
    for (const Case& c : cases) {
        const fs::path path = TempFile("t.ini", c.text);
        tools::BoardDescription d;
        const tools::Status s = tools::BoardDescription::FromFile(path.string(), &d);
        if (c.regions != nullptr) {
            ASSERT_TRUE(s) << c.text << s.message();
            EXPECT_EQ(Describe(d), c.regions) << c.text;
        } else {
            ASSERT_FALSE(s) << c.text;
            EXPECT_NE(s.message().find(c.error), std::string::npos) << c.text << " -> " << s.message();
        }
    }
}

TEST(BoardDescription, RegionAtFindsTheFlashWindowFirst) {
    tools::BoardDescription d;
    ASSERT_TRUE(tools::BoardDescription::FromFile(
        TempFile("r.ini", "ram=0:0x100000\nflash=am29lv160db@0x01000000\nrom=0x00400000:0x1000\n").string(), &d));
    ASSERT_TRUE(d.RegionAt(0x011FFFFF));
    EXPECT_EQ(d.RegionAt(0x011FFFFF)->kind, tools::RegionKind::Flash);
    EXPECT_FALSE(d.RegionAt(0x01200000));
    EXPECT_EQ(d.RegionAt(0x00400FFC)->kind, tools::RegionKind::Rom);
    EXPECT_EQ(d.RegionAt(0)->kind, tools::RegionKind::Ram);
    ASSERT_EQ(d.FlashRegions().size(), 1u);
}

TEST(BoardDescription, SimulatedBoardAsTheBoardReadsItself) {
    // The ini file, then the variables, which win; a bad line is skipped as
    // the board skips it; the board's RAM default stands when no line sets it.
    const fs::path ini = TempFile("sim.ini", "rom=0x400000:0x100\nflash=am29lv160db@0x1000000\nendian=sideways\n");
    testsupport::SetEnv("ARM7SIM_INI", ini.string().c_str());
    testsupport::SetEnv("ARM7SIM_ROM", "0x500000:0x200");
    tools::BoardDescription d;
    ASSERT_TRUE(tools::BoardDescription::FromSimulatedBoard(&d));
    EXPECT_EQ(Describe(d), "ram 0:100000;rom 500000:200;flash 1000000:200000 am29lv160db;");
    EXPECT_EQ(d.source(), "the simulated board");

    // --board with --sim: the file is the board's ini, and is checked first.
    const fs::path board = TempFile("b.ini", "ram=0:0x8000\nwork-area=0x4000:0x4000\n");
    ASSERT_TRUE(tools::LoadBoardDescription(board.string(), true, &d));
    EXPECT_EQ(std::string(std::getenv("ARM7SIM_INI")), board.string());
    EXPECT_EQ(Describe(d), "ram 0:8000;rom 500000:200;work 16384:16384");
    const fs::path bad = TempFile("bad.ini", "work-area=0x4000:0x4000\nram=0:0x100\n");
    EXPECT_FALSE(tools::LoadBoardDescription(bad.string(), true, &d));
    testsupport::SetEnv("ARM7SIM_ROM", nullptr);
    testsupport::SetEnv("ARM7SIM_INI", nullptr);

    // A real board without a file: nothing known.
    ASSERT_TRUE(tools::LoadBoardDescription("", false, &d));
    EXPECT_TRUE(d.Regions().empty());
    EXPECT_FALSE(d.work_area());
}

}  // namespace
