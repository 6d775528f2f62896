// The CFI driver on the simulated Am29LV160DB: probe, erase at sector
// edges, programming through the routine in the work area, a program over
// unerased flash, a board without a work area and a routine that never
// comes back. Every case checks the board: the flash array, the work area
// and the core's registers afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/target/flash/flash_fixture.h"
#include "tools/common/flash/cfi_amd16_driver.h"
#include "tools/common/flash/flash_writer.h"

namespace {

using flashtest::Board;
using flashtest::FlashBoard;
using flashtest::Peek;
using flashtest::Poke;

constexpr std::uint32_t kFlash = 0x00100000;  // right above the RAM
constexpr std::uint32_t kWork = 0x00080000;
constexpr std::uint32_t kWorkSize = 0x8000;
const std::string kBoard = "ram=0:0x100000\nflash=am29lv160db@0x00100000\nflashtime=1000\nwork-area=0x80000:0x8000\n";

class CfiDriver : public FlashBoard, public ::testing::WithParamInterface<bool> {  // big-endian?
protected:
    void SetUp() override {
        Build(kBoard, GetParam());
        // Recognisable registers in several banks and a filled work area,
        // which every flash operation must leave as they were.
        for (std::size_t i = 0; i < flashtest::kWatchedRegisters.size(); ++i) {
            const std::string& name = flashtest::kWatchedRegisters[i];
            const std::uint32_t value = name == "cpsr" ? 0x3Fu  // system mode, Thumb state
                                        : name == "pc" ? 0x40u
                                                       : 0x1000u + static_cast<std::uint32_t>(i);
            ASSERT_TRUE(client.SetRegister(name, value)) << name;
        }
        before = Registers();
        workArea = simtest::Pattern(kWorkSize, 7);
        Poke(kWork, workArea);
    }
    void ExpectBoardAsBefore() {
        EXPECT_EQ(Registers(), before);
        const std::vector<std::uint8_t> now = Peek(kWork, kWorkSize);
        const auto diff = std::mismatch(now.begin(), now.end(), workArea.begin());
        EXPECT_TRUE(diff.first == now.end()) << "the work area differs from offset " << (diff.first - now.begin());
        EXPECT_TRUE(client.GetStatus().halted());
    }

    std::vector<std::uint32_t> before;
    std::vector<std::uint8_t> workArea;
};

TEST_P(CfiDriver, ProbeReadsIdentityGeometryAndTimesFromThePart) {
    auto driver = Driver();
    ASSERT_TRUE(driver->Probe());
    ASSERT_TRUE(driver->Finish());
    auto& cfi = static_cast<tools::CfiAmd16Driver&>(*driver);
    EXPECT_EQ(cfi.manufacturer(), 0x0001);
    EXPECT_EQ(cfi.device(), 0x2249);
    const tools::FlashGeometry& g = driver->geometry();
    EXPECT_EQ(g.base, kFlash);
    EXPECT_EQ(g.size, 2u << 20);
    ASSERT_EQ(g.sectors.size(), 35u);  // bottom boot: 16 K, 8 K, 8 K, 32 K, 31 x 64 K
    const std::uint32_t sizes[] = {16 << 10, 8 << 10, 8 << 10, 32 << 10, 64 << 10};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(g.sectors[i].size, sizes[i]) << i;
    EXPECT_EQ(g.sectors.back().address, kFlash + (2u << 20) - (64u << 10));
    EXPECT_GT(cfi.timing().eraseMaxMs, cfi.timing().eraseTypMs);
    EXPECT_GT(cfi.timing().programTypUs, 0u);
    ExpectBoardAsBefore();
}

TEST_P(CfiDriver, EraseTakesExactlyTheSectorsTheRangeTouches) {
    struct Case {
        std::uint32_t offset, length;
        std::uint32_t from, to;  // the erased bytes, as offsets
    };
    const Case cases[] = {
        {0x3FFF, 1, 0x0000, 0x4000},  // the last byte of the 16 K boot sector
        {0x4000, 1, 0x4000, 0x6000},  // the first byte of the first 8 K one
        {0x3FFF, 2, 0x0000, 0x6000},  // one byte on either side of the edge
        {0x6000, 0x2001, 0x6000, 0x10000}, {0x10000, 0x10000, 0x10000, 0x20000},
    };
    auto driver = Driver();
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> zeros(0x30000, 0x00);
        Poke(kFlash, zeros);
        ASSERT_TRUE(driver->Erase(kFlash + c.offset, c.length)) << c.offset;
        ASSERT_TRUE(driver->Finish());
        const std::vector<std::uint8_t> after = Peek(kFlash, zeros.size());
        for (std::uint32_t i = 0; i < after.size(); i += 0x100) {
            const bool erased = i >= c.from && i < c.to;
            EXPECT_EQ(after[i], erased ? 0xFF : 0x00) << "erase " << c.offset << "+" << c.length << " at " << i;
        }
        EXPECT_EQ(after[c.from], 0xFF);
        EXPECT_EQ(after[c.to - 1], 0xFF);
        if (c.from > 0) {
            EXPECT_EQ(after[c.from - 1], 0x00);
        }
        EXPECT_EQ(after[c.to], 0x00);
    }
    ExpectBoardAsBefore();
}

TEST_P(CfiDriver, WritesPiecesThroughTheRoutineAndVerifies) {
    // A large piece across the boot sectors (several buffer loads, on the
    // fast write path), a small one at an odd address, a gap between.
    Poke(kFlash, std::vector<std::uint8_t>(0x20000, 0x00));  // old contents: the writer erases them
    const std::vector<tools::FlashPiece> pieces = {
        {kFlash + 0x100, simtest::Pattern(40000, 1)},
        {kFlash + 0x12345, simtest::Pattern(7, 2)},
    };
    auto driver = Driver();
    ASSERT_TRUE(tools::WriteFlash(*driver, pieces, nullptr, true));
    for (const tools::FlashPiece& p : pieces) EXPECT_EQ(Peek(p.address, p.bytes.size()), p.bytes);
    // Erased around them, in the sectors touched (0 .. 0x20000).
    EXPECT_EQ(Peek(kFlash, 0x100), std::vector<std::uint8_t>(0x100, 0xFF));
    EXPECT_EQ(Peek(kFlash + 0x12340, 5), std::vector<std::uint8_t>(5, 0xFF));
    EXPECT_EQ(Peek(kFlash + 0x1FFFF, 1), std::vector<std::uint8_t>(1, 0xFF));
    ExpectBoardAsBefore();
}

TEST_P(CfiDriver, ProgramOverUnerasedFlashFailsAtItsAddress) {
    auto driver = Driver();
    ASSERT_TRUE(driver->Probe());
    // A few halfwords go through the buffer, a longer range through the comms channel.
    for (std::uint32_t length : {0x10u, 0x2000u}) {
        Poke(kFlash + 0x2000, std::vector<std::uint8_t>(length, 0x00));
        const std::vector<std::uint8_t> ones(length, 0x55);  // 1 bits over 0 bits
        const tools::Status s = driver->Program(kFlash + 0x2000, ones.data(), length);
        ASSERT_FALSE(s) << length;
        EXPECT_NE(s.message().find("DQ5"), std::string::npos) << s.message();
        EXPECT_NE(s.message().find("0x00102000"), std::string::npos) << s.message();
        ASSERT_TRUE(driver->Finish());
        ExpectBoardAsBefore();
    }
    // The routine left the part reading its array.
    EXPECT_TRUE(driver->Probe());
    EXPECT_TRUE(driver->Finish());
}

TEST_P(CfiDriver, VerifyRunsOnTheTargetAndNamesTheFirstDifference) {
    constexpr std::uint32_t kAt = kFlash + 0x10000;
    const std::vector<std::uint8_t> bytes = simtest::Pattern(0x4000, 5);
    ASSERT_TRUE(tools::WriteFlash(*Driver(), {{kAt, bytes}}, nullptr, false));
    auto driver = Driver();  // knows nothing of what was programmed
    const std::uint64_t i0 = Board().Core().Instructions();
    EXPECT_TRUE(driver->Verify(kAt, bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    // The core read the flash itself: a read-back executes a load multiple
    // for several words in debug state, the CRC routine instructions by the
    // byte.
    EXPECT_GT(Board().Core().Instructions() - i0, bytes.size());
    struct Case {
        std::uint32_t offset;  // of the changed byte
        const char* address;   // the failure names
    };
    for (const Case c : {Case{0, "0x00110000"}, Case{0x1235, "0x00111235"}, Case{0x3FFF, "0x00113fff"}}) {
        std::vector<std::uint8_t> other = bytes;
        other[c.offset] ^= 0x10;
        if (c.offset + 1 < other.size()) other.back() ^= 0x01;  // a later difference too
        const tools::Status s = driver->Verify(kAt, other.data(), static_cast<std::uint32_t>(other.size()));
        ASSERT_FALSE(s);
        EXPECT_NE(s.message().find(c.address), std::string::npos) << s.message();
    }
    EXPECT_EQ(Peek(kAt, bytes.size()), bytes);
    ExpectBoardAsBefore();
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, CfiDriver, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "BigEndian" : "LittleEndian"; });

// A core at 20 cycles an access takes the streamed words without pad bits
// (at one cycle an access, as on the fixture's board, the first block loses
// words and is streamed again with them): the same flash either way.
TEST_F(FlashBoard, CfiStreamOnAFastCoreProgramsAndLeavesTheBoardAsItWas) {
    Build(kBoard + "clock=20\n");
    const std::vector<std::uint8_t> work = simtest::Pattern(kWorkSize, 6);
    Poke(kWork, work);
    ASSERT_TRUE(client.SetRegister("r9", 0x9999));
    const std::vector<std::uint32_t> regs = Registers();
    Poke(kFlash + 0x10000, std::vector<std::uint8_t>(0x10000, 0x00));
    const std::vector<std::uint8_t> bytes = simtest::Pattern(0x9002, 8);  // a last halfword of its own
    auto driver = Driver();
    const tools::Status s = tools::WriteFlash(*driver, {{kFlash + 0x10000, bytes}}, nullptr, true);
    ASSERT_TRUE(s) << s.message();
    EXPECT_EQ(Peek(kFlash + 0x10000, bytes.size()), bytes);
    EXPECT_EQ(Peek(kFlash + 0x10000 + bytes.size(), 0x10), std::vector<std::uint8_t>(0x10, 0xFF));
    EXPECT_EQ(Peek(kWork, kWorkSize), work);
    EXPECT_EQ(Registers(), regs);
}

// The stream on cores that take the next block while they program one
// (clock=20) and that lose its words doing so but not in the plain receive
// (clock=3: streamed again one block at a time, with pad bits); a halfword
// that cannot be programmed (a 0 under a 1) in the first, a middle or the
// last block fails the range at its address, the blocks before it in the
// flash and the board put back.
TEST_F(FlashBoard, CfiStreamFailsAtTheHalfwordThePartRefusesAndLeavesTheBoardAsItWas) {
    struct Case {
        const char* clock;
        std::int64_t stuck;  // offset of the halfword that holds 0x0000, or -1
    };
    for (const Case c : {Case{"3", -1}, Case{"20", 0x0102}, Case{"20", 0x4A06}, Case{"20", 0x8FFE}, Case{"3", 0x4A06}}) {
        SCOPED_TRACE(std::string("clock=") + c.clock + " stuck at " + std::to_string(c.stuck));
        Build(kBoard + "clock=" + c.clock + "\n");
        const std::vector<std::uint8_t> work = simtest::Pattern(kWorkSize, 4);
        Poke(kWork, work);
        ASSERT_TRUE(client.SetRegister("r10", 0xAAAA));
        const std::vector<std::uint32_t> regs = Registers();
        constexpr std::uint32_t kAt = kFlash + 0x10000;
        std::vector<std::uint8_t> bytes = simtest::Pattern(0x9000, 3);
        if (c.stuck >= 0) {
            Poke(kAt + static_cast<std::uint32_t>(c.stuck), std::vector<std::uint8_t>(2, 0x00));
            bytes[static_cast<std::size_t>(c.stuck)] = bytes[static_cast<std::size_t>(c.stuck) + 1] = 0x55;
        }
        auto driver = Driver();
        ASSERT_TRUE(driver->Probe());
        const tools::Status s = driver->Program(kAt, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        ASSERT_TRUE(driver->Finish());
        if (c.stuck < 0) {
            ASSERT_TRUE(s) << s.message();
            EXPECT_EQ(Peek(kAt, bytes.size()), bytes);
        } else {
            ASSERT_FALSE(s);
            EXPECT_NE(s.message().find("DQ5"), std::string::npos) << s.message();
            const std::string at = "0x" + [&] {
                char t[9];
                std::snprintf(t, sizeof t, "%08x", kAt + static_cast<std::uint32_t>(c.stuck));
                return std::string(t);
            }();
            EXPECT_NE(s.message().find(at), std::string::npos) << s.message();
            const std::size_t before = static_cast<std::size_t>(c.stuck) / 0x200 * 0x200;  // whole blocks before it
            EXPECT_EQ(Peek(kAt, before), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + before));
        }
        EXPECT_EQ(Peek(kWork, kWorkSize), work);
        EXPECT_EQ(Registers(), regs);
        EXPECT_TRUE(client.GetStatus().halted());
    }
}

TEST_F(FlashBoard, CfiWithoutWorkAreaSaysWhatIsMissing) {
    Build("ram=0:0x100000\nflash=am29lv160db@0x00100000\nflashtime=1000\n");
    auto driver = Driver();
    const tools::Status s = driver->Probe();
    ASSERT_FALSE(s);
    EXPECT_NE(s.message().find("no work area"), std::string::npos) << s.message();
    EXPECT_NE(s.message().find("0x00100000"), std::string::npos) << s.message();
}

TEST_F(FlashBoard, CfiQueryTableWithAnExponentBeyond31IsRefusedByItsField) {
    // RAM where the description promises the part: the routine's command
    // cycles land in it, and what it holds is copied as the query table, a
    // 2 MiB part of 32 blocks of 64 KiB but for the one field at 2^40.
    struct Case {
        std::size_t word;
        const char* field;
    };
    const Case cases[] = {
        {0x1F, "typical word program time"},
        {0x25, "maximum sector erase time"},
        {0x27, "device size"},
    };
    for (const Case& c : cases) {
        Build("ram=0:0x400000\n", false, "ram=0:0x100000\nflash=am29lv160db@0x00100000\nwork-area=0x80000:0x1000\n");
        std::vector<std::uint8_t> table(0x100, 0);
        const std::pair<std::size_t, std::uint8_t> fields[] = {
            {0x10, 'Q'}, {0x11, 'R'}, {0x12, 'Y'}, {0x13, 2},  {0x1F, 4}, {0x21, 9},    {0x23, 4},
            {0x25, 4},   {0x27, 21},  {0x2C, 1},   {0x2D, 31}, {0x30, 1}, {c.word, 40},
        };
        for (const auto& [word, value] : fields) table[word * 2] = value;
        Poke(kFlash, table);
        auto driver = Driver();
        const tools::Status s = driver->Probe();
        ASSERT_FALSE(s) << c.field;
        EXPECT_NE(s.message().find(c.field), std::string::npos) << s.message();
        EXPECT_NE(s.message().find("2^40"), std::string::npos) << s.message();
    }
}

TEST_F(FlashBoard, ARoutineThatNeverComesBackIsStoppedAndUndone) {
    // The description promises a part the board does not have: the
    // routine's command cycles abort and it never reaches its end.
    Build("ram=0:0x100000\n", false, "ram=0:0x100000\nflash=am29lv160db@0x00100000\nwork-area=0x80000:0x1000\n");
    const std::vector<std::uint8_t> work = simtest::Pattern(0x1000, 3);
    Poke(0x80000, work);
    ASSERT_TRUE(client.SetRegister("r4", 0x4444));
    const std::vector<std::uint32_t> regs = Registers();
    auto driver = Driver();
    const tools::Status s = driver->Probe();
    ASSERT_FALSE(s);
    EXPECT_NE(s.message().find("did not come back"), std::string::npos) << s.message();
    EXPECT_TRUE(client.GetStatus().halted());
    EXPECT_EQ(Registers(), regs);
    EXPECT_EQ(Peek(0x80000, 0x1000), work);
}

}  // namespace

namespace {

// Sectors 0-3 (the boot block) and 34 (the last) protected on the part; a
// work area with room for every block's protection beside the query table,
// and one without (the protection read by a call of its own, the data
// programmed through a small buffer).
class CfiProtection : public FlashBoard, public ::testing::WithParamInterface<const char*> {};

TEST_P(CfiProtection, ProtectedSectorsAreShownAndRefusedByTheirAddress) {
    Build(std::string("ram=0:0x100000\nflash=am29lv160db@0x00100000,protect=0-3+34\nflashtime=1000\nwork-area=") +
          GetParam() + "\n");
    const std::vector<std::uint8_t> old(0x20, 0x00);
    for (std::uint32_t at : {0x0FFF0u, 0x10000u, 0x1F0000u}) Poke(kFlash + at, old);
    auto driver = Driver();
    ASSERT_TRUE(driver->Probe());
    const std::vector<tools::FlashSector>& sectors = driver->geometry().sectors;
    ASSERT_EQ(sectors.size(), 35u);
    for (std::size_t i = 0; i < sectors.size(); ++i) EXPECT_EQ(sectors[i].locked, i <= 3 || i == 34) << i;
    const std::string info = driver->Describe();
    EXPECT_NE(info.find("sector 3  0x00108000  32 KiB  protected"), std::string::npos) << info;
    EXPECT_NE(info.find("sector 34  0x002f0000  64 KiB  protected"), std::string::npos) << info;
    EXPECT_EQ(info.find("sector 4  0x00110000  64 KiB  protected"), std::string::npos) << info;

    const std::vector<std::uint8_t> data = simtest::Pattern(0x40, 9);
    struct Case {
        const char* what;
        std::function<tools::Status()> run;
        const char* address;  // of the protected sector named
    };
    const Case cases[] = {
        {"erase across the edge of sectors 3 and 4", [&] { return driver->Erase(kFlash + 0xFFF0, 0x20); },
         "0x00108000"},
        {"program in the last sector", [&] { return driver->Program(kFlash + 0x1F0000, data.data(), 0x20); },
         "0x002f0000"},
        {"write of a piece across sectors 3 and 4",
         [&] { return tools::WriteFlash(*driver, {{kFlash + 0xFFE0, data}}, nullptr, true); }, "0x00108000"},
    };
    for (const Case& c : cases) {
        const tools::Status s = c.run();
        ASSERT_FALSE(s) << c.what;
        EXPECT_NE(s.message().find(c.address), std::string::npos) << c.what << ": " << s.message();
        EXPECT_NE(s.message().find("is locked"), std::string::npos) << c.what << ": " << s.message();
    }
    ASSERT_TRUE(driver->Finish());
    for (std::uint32_t at : {0x0FFF0u, 0x10000u, 0x1F0000u}) EXPECT_EQ(Peek(kFlash + at, old.size()), old) << at;
    // The unprotected sector beside them programs as usual.
    ASSERT_TRUE(tools::WriteFlash(*driver, {{kFlash + 0x10000, data}}, nullptr, true));
    EXPECT_EQ(Peek(kFlash + 0x10000, data.size()), data);
}

INSTANTIATE_TEST_SUITE_P(WorkAreas, CfiProtection, ::testing::Values("0x80000:0x8000", "0x80000:0x540"),
                         [](const auto& info) { return info.index == 0 ? "Large" : "Small"; });

}  // namespace
