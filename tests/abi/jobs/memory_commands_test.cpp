// The memory, memory-map and breakpoint commands as their result records
// show them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host_session.h"

namespace jobs {
namespace {

constexpr std::uint32_t kBase = 0x10000;

Result AddRegion(std::uint64_t start, std::uint64_t length, std::int32_t property) {
    std::uint8_t entry[JTAG_REGION_SIZE] = {};
    for (int k = 0; k < 8; ++k) {
        entry[JTAG_REGION_START + k] = static_cast<std::uint8_t>(start >> (8 * k));
        entry[JTAG_REGION_LENGTH + k] = static_cast<std::uint8_t>(length >> (8 * k));
    }
    for (int k = 0; k < 4; ++k) entry[JTAG_REGION_PROPERTY + k] = static_cast<std::uint8_t>(property >> (8 * k));
    return Command(JTAG_CMD_ADD_REGION).PutBytes(JTAG_ADD_REGION_ENTRY, entry, sizeof entry).Send();
}

Result List() { return Command(JTAG_CMD_LIST_REGIONS).Send(); }

TEST(MemoryCommands, RefusedWidthsAnswerInvalidParametersBeforeTheTarget) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    const std::vector<std::uint8_t> source = Pattern(4096, 1);
    for (const std::int32_t length : {64, 4096}) {
        for (const std::int32_t width : {0, -1}) {
            jtagClearLastError();
            const std::uint64_t ports = platform::simbind::SimPortAccesses();
            const Result r = WriteMem(kBase, source.data(), length, width);
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.echo, JTAG_CMD_WRITE_MEM);
            EXPECT_EQ(r.Text(), "invalid parameters are used");
            EXPECT_EQ(r.length, 28);
            EXPECT_EQ(platform::simbind::SimPortAccesses(), ports);
            EXPECT_EQ(jtagGetLastError(), JTAG_JOB_NONE) << "no job was started";
        }
    }
}

// Command 99 changes how a read is made, never what it delivers: the same
// bytes at any alignment, fewer port accesses with the fast protocol, the
// described protocol's exact count again after switching back; a value
// outside 0 and 1 is refused and changes nothing.
TEST(MemoryCommands, ReadProtocolCommandChangesTheCostNotTheBytes) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    const std::vector<std::uint8_t> pattern = Pattern(240, 5);
    ASSERT_EQ(WriteMem(kBase, pattern.data(), 240).status, 0);
    const std::vector<std::uint8_t> expected(pattern.begin() + 3, pattern.begin() + 3 + 201);
    // The port accesses of one read of 201 bytes from kBase + 3, and its bytes.
    auto read = [&](std::vector<std::uint8_t>* got) {
        got->assign(201, 0xEE);
        const std::uint64_t before = platform::simbind::SimPortAccesses();
        EXPECT_EQ(ReadMem(kBase + 3, got->data(), 201).status, 0);
        return platform::simbind::SimPortAccesses() - before;
    };
    auto protocol = [](std::int32_t mode) {
        return Command(JTAG_CMD_READ_PROTOCOL).Put(JTAG_READ_PROTOCOL_MODE, mode).Send();
    };
    std::vector<std::uint8_t> described, fast, again;
    const std::uint64_t describedCost = read(&described);
    const Result toFast = protocol(1);
    EXPECT_EQ(toFast.status, 0);
    EXPECT_EQ(toFast.length, 1);
    // (Reads of one protocol may differ by a few accesses with the state the
    // one before left the port in: the counts are compared within kSlack.)
    constexpr double kSlack = 8;
    const std::uint64_t fastCost = read(&fast);
    const Result refused = protocol(2);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.Text(), "invalid parameters are used");
    EXPECT_NEAR(static_cast<double>(read(&again)), static_cast<double>(fastCost), kSlack)
        << "the refused value changed the protocol";
    const Result back = protocol(0);
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.length, 0);
    EXPECT_NEAR(static_cast<double>(read(&again)), static_cast<double>(describedCost), kSlack);
    EXPECT_EQ(described, expected);
    EXPECT_EQ(fast, expected);
    EXPECT_EQ(again, expected);
    EXPECT_LT(fastCost, describedCost);
}

TEST(MemoryCommands, NullBuffersAreRefused) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    const std::uint64_t ports = platform::simbind::SimPortAccesses();
    EXPECT_EQ(ReadMem(kBase, nullptr, 16).Text(), "invalid parameters are used");
    EXPECT_EQ(WriteMem(kBase, nullptr, 16).Text(), "invalid parameters are used");
    EXPECT_EQ(platform::simbind::SimPortAccesses(), ports);
    jtagClearLastError();
    EXPECT_EQ(ReadMem(kBase, nullptr, 4096).status, 0);
    EXPECT_EQ(WaitForJob(), JTAG_JOB_READ_FAILED);
    jtagClearLastError();
    EXPECT_EQ(Download(kBase, kBase, nullptr, 4096, 1).status, 0);
    EXPECT_EQ(WaitForJob(), JTAG_JOB_DOWNLOAD_FAILED);
}

TEST(MemoryCommands, SecondCodesEchoTheFirst) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    const std::vector<std::uint8_t> source = Pattern(16, 2);
    std::vector<std::uint8_t> dest(16, 0);
    const Result w = WriteMem(kBase, source.data(), 16, 4, 1, JTAG_CMD_WRITE_MEM2);
    EXPECT_EQ(w.status, 0);
    EXPECT_EQ(w.echo, JTAG_CMD_WRITE_MEM);
    const Result r = ReadMem(kBase, dest.data(), 16, JTAG_CMD_READ_MEM2);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.echo, JTAG_CMD_READ_MEM);
    EXPECT_EQ(dest, source);
}

TEST(MemoryCommands, ReadInsideAWriteOnlyRegionFailsWithoutText) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    ASSERT_EQ(AddRegion(kBase, 0x1000, 1).status, 0);
    std::vector<std::uint8_t> dest(64, 0);
    const Result r = ReadMem(kBase, dest.data(), 64);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(dest, std::vector<std::uint8_t>(64, 0xFF));
}

// A write's 2 is a failed verify and says so, where a read's 2 (above) has
// no text: each row reads its own operation's results.
TEST(MemoryCommands, VerifiedWriteIntoMemoryThatKeepsItsContentsSaysVerifyFailed) {
    constexpr std::uint32_t kRom = 0x200000;
    sim::TargetConfig config;
    config.read_only.push_back({kRom, 0x1000});
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach(config));
    const std::vector<std::uint8_t> source = Pattern(64, 7);
    const Result r = WriteMem(kRom, source.data(), 64, JTAG_WIDTH_CONTIGUOUS, 1);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.echo, JTAG_CMD_WRITE_MEM);
    EXPECT_EQ(r.Text(), "verify failed, please check hardware or memory configurature(mem.set)");
    std::vector<std::uint8_t> back(64, 0);
    ASSERT_EQ(ReadMem(kRom, back.data(), 64).status, 0);
    EXPECT_NE(back, source) << "the ROM kept its contents";
}

TEST(MemoryMapCommands, AddListAndTheTwoRefusals) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    Result r = List();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.Text(), "no memory configuration\r\n");
    EXPECT_EQ(r.length, 26);

    r = AddRegion(0x1000, 0x1000, 1);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.length, 0);
    EXPECT_EQ(AddRegion(0x2000, 0x1000, 0).status, 0);
    EXPECT_EQ(AddRegion(0x100003000ull, 0x10, 2).status, 0);
    r = AddRegion(0x0800, 0x801, 2);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.Text(), "overlap memory configuration");
    EXPECT_EQ(r.length, 29);
    EXPECT_EQ(r.echo, 0);

    r = List();
    EXPECT_EQ(r.Text(),
              "No    StartAddr     Length        Property\r\n"
              "01    0x00001000    0x00001000    -W\r\n"
              "02    0x00002000    0x00001000    -R\r\n"
              "03    0x00003000    0x00000010    -RW\r\n");
    EXPECT_EQ(r.length, static_cast<std::int32_t>(r.Text().size() + 1));

    for (int k = 3; k < 50; ++k) ASSERT_EQ(AddRegion(0x100000u + 0x100u * k, 0x100, 2).status, 0) << k;
    r = AddRegion(0x900000, 0x10, 2);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.Text(), "too many configurations(must less than 50)");
    EXPECT_EQ(r.length, 43);
    EXPECT_EQ(AddRegion(0x1000, 1, 2).Text(), "overlap memory configuration") << "overlap is tested first";
}

TEST(MemoryMapCommands, LongListingEndsAtTheLastWholeRow) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    for (int k = 0; k < 50; ++k) ASSERT_EQ(AddRegion(0x100000u + 0x100u * k, 0x100, 2).status, 0);
    const Result r = List();
    EXPECT_EQ(r.status, 0);
    const std::string text = r.Text();
    // 44 characters of header, 39 a row: 25 rows fit in 1023 characters.
    EXPECT_EQ(text.size(), 44u + 25u * 39u);
    EXPECT_EQ(r.length, static_cast<std::int32_t>(text.size() + 1));
    EXPECT_EQ(text.substr(text.size() - 39), "25    0x00101800    0x00000100    -RW\r\n");
}

TEST(MemoryMapCommands, SuccessfulAttachEmptiesTheTable) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    ASSERT_EQ(AddRegion(0x1000, 0x1000, 1).status, 0);
    ASSERT_EQ(Command(JTAG_CMD_SYSDOWN).Send().status, 0);
    ASSERT_EQ(Command(JTAG_CMD_ATTACH).Send().status, 0);
    EXPECT_EQ(List().Text(), "no memory configuration\r\n");
}

TEST(BreakpointCommands, RowsAndTheirAnswers) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    const std::vector<std::uint8_t> code = Pattern(4, 3);
    ASSERT_TRUE(Board().Mem().PokeBytes(0x8000, code));

    Result r = Command(JTAG_CMD_SW_BREAK).Put(JTAG_BREAK_ADDRESS, 0x8000).Send();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.echo, 0);
    EXPECT_EQ(r.length, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(r.area.begin(), r.area.begin() + 4), code);
    EXPECT_EQ(Peek(0x8000, 4), std::vector<std::uint8_t>(4, 0xBE));
    std::uint32_t word = 0;
    std::memcpy(&word, r.area.data(), 4);
    r = Command(JTAG_CMD_CLEAR_BREAK)
            .Put(JTAG_CLEAR_KIND, 0)
            .Put(JTAG_CLEAR_ADDRESS, 0x8000)
            .Put(JTAG_CLEAR_WORD, word)
            .Send();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Peek(0x8000, 4), code);

    r = Command(JTAG_CMD_HW_BREAK).Put(JTAG_BREAK_ADDRESS, 0x8001).Send();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.echo, JTAG_CMD_HW_BREAK);
    EXPECT_EQ(r.Text(), "invalid parameters are used");
    r = Command(JTAG_CMD_HW_BREAK).Put(JTAG_BREAK_ADDRESS, 0x8100).Send();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Board().Ice().Watchpoint(0).address, 0x8100u);
    EXPECT_EQ(Command(JTAG_CMD_CLEAR_BREAK).Put(JTAG_CLEAR_KIND, JTAG_CLEAR_HARDWARE).Send().status, 0);
    EXPECT_EQ(Board().Ice().Watchpoint(0).address, 0xFFFFFFFFu);

    ASSERT_EQ(AddRegion(0x9000, 0x100, 1).status, 0);
    r = Command(JTAG_CMD_SW_BREAK).Put(JTAG_BREAK_ADDRESS, 0x9000).Send();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.Text(), "the memory area is set to write only");

    ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    EXPECT_EQ(Command(JTAG_CMD_SW_BREAK).Put(JTAG_BREAK_ADDRESS, 0x8000).Send().Text(), "status error");
    EXPECT_EQ(Command(JTAG_CMD_CLEAR_BREAK).Put(JTAG_CLEAR_KIND, JTAG_CLEAR_HARDWARE).Send().Text(), "status error");
}

}  // namespace
}  // namespace jobs
