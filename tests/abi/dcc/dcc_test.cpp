// Commands 97 (read what the target sent over the debug comms channel) and
// 98 (write a word for it) as a host meets them: result records byte by
// byte, the firmware's comms programs on the simulated board, and the
// board's EmbeddedICE and core looked at for what really happened.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "firmware/known_values.h"
#include "host_session.h"

namespace jobs {
namespace {

const std::string kFirmwareDir = A7_FIRMWARE_DIR;
constexpr const char* kInvalid = "invalid parameters are used";
constexpr const char* kStatusError = "status error";
constexpr int kMaxPolls = 2000;

sim::TargetConfig WithImage(const char* elf) {
    sim::TargetConfig config;
    config.images.push_back({kFirmwareDir + "/" + elf, 0});
    return config;
}

Result DccRead(std::int32_t wanted) { return Command(JTAG_CMD_DCC_READ).Put(JTAG_DCC_READ_COUNT, wanted).Send(); }
Result DccWrite(std::uint32_t word) { return Command(JTAG_CMD_DCC_WRITE).Put(JTAG_DCC_WRITE_WORD, word).Send(); }

std::uint32_t AreaWord(const Result& r, int i) {
    std::uint32_t w = 0;
    for (int k = 0; k < 4; ++k) w |= std::uint32_t{r.area[4 * i + k]} << (8 * k);
    return w;
}

// The words of successive reads of up to `wanted`, until `count` arrived or
// the polls ran out; every answer is checked against the record layout.
std::vector<std::uint32_t> ReadWords(std::size_t count, std::int32_t wanted = JTAG_DCC_MAX_WORDS) {
    std::vector<std::uint32_t> words;
    for (int poll = 0; poll < kMaxPolls && words.size() < count; ++poll) {
        const Result r = DccRead(wanted);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.echo, JTAG_CMD_DCC_READ);
        EXPECT_GE(r.length, 0);
        EXPECT_LE(r.length, wanted);
        if (r.status != 0 || r.length < 0 || r.length > wanted) break;
        for (int i = 0; i < r.length; ++i) words.push_back(AreaWord(r, i));
        for (std::size_t b = 4 * static_cast<std::size_t>(r.length); b < r.area.size(); ++b)
            if (r.area[b] != 0) {
                ADD_FAILURE() << "area byte " << b << " past the words";
                break;
            }
    }
    return words;
}

std::uint32_t CommsCtrl() { return Board().Ice().ReadRegister(sim::kIceCommsCtrl, {}); }

// The board runs its program from reset as soon as the port is touched, so
// the first word it wrote before the attach still waits in the channel (as
// on the silicon: attaching does not empty it). The attach restarts the
// program from address 0; that stale word is taken first.
void AttachFresh(const char* elf) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach(WithImage(elf)));
    ASSERT_EQ(Board().LoadErrors(), "");
    const Result stale = DccRead(JTAG_DCC_MAX_WORDS);
    ASSERT_EQ(stale.status, 0);
    ASSERT_LE(stale.length, 1) << "the program waits after its first word";
    ASSERT_EQ(CommsCtrl() & sim::kCommsW, 0u);
}

class Dcc : public ::testing::Test {
protected:
    void Start(const char* elf) {
        ASSERT_NO_FATAL_FAILURE(AttachFresh(elf));
        ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    }
};

// Every word of the counting program, in order, none twice, none missing,
// through reads of every size; a read with nothing waiting answers 0 words.
TEST_F(Dcc, ReadsDeliverEveryWordOnceInOrder) {
    for (const std::int32_t wanted : {JTAG_DCC_MAX_WORDS, 1, 7}) {
        SCOPED_TRACE(wanted);
        ASSERT_NO_FATAL_FAILURE(Start("dcc_count.elf"));
        const auto words = ReadWords(fw::kDccCount, wanted);
        ASSERT_EQ(words.size(), fw::kDccCount);
        for (std::uint32_t i = 0; i < fw::kDccCount; ++i) ASSERT_EQ(words[i], fw::kDccCountBase + i) << i;
        const Result idle = DccRead(JTAG_DCC_MAX_WORDS);
        EXPECT_EQ(idle.status, 0);
        EXPECT_EQ(idle.length, 0) << "the program has sent all its words";
        EXPECT_EQ(CommsCtrl() & sim::kCommsW, 0u);
    }
}

// A read of many words returns several at once: the target keeps writing
// while the reads go on over scan chain 2.
TEST_F(Dcc, OneReadDeliversSeveralWords) {
    ASSERT_NO_FATAL_FAILURE(Start("dcc_count.elf"));
    int most = 0;
    for (int poll = 0; poll < 10; ++poll) {
        const Result r = DccRead(JTAG_DCC_MAX_WORDS);
        ASSERT_EQ(r.status, 0);
        most = std::max(most, r.length);
    }
    EXPECT_GT(most, 1);
}

// Writes reach the target one at a time: a second word before the target
// took the first is refused (length 0) and the first one stays.
TEST_F(Dcc, WriteWaitsUntilTheTargetTookTheLastWord) {
    ASSERT_NO_FATAL_FAILURE(Start("dcc_count.elf"));
    ASSERT_EQ(ReadWords(fw::kDccCount).size(), fw::kDccCount);
    // Halted, the program cannot take anything.
    ASSERT_EQ(Command(JTAG_CMD_STOP).Send().status, 0);
    Result r = DccWrite(0x13572468);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.echo, JTAG_CMD_DCC_WRITE);
    EXPECT_EQ(r.length, 1);
    EXPECT_EQ(CommsCtrl() & sim::kCommsR, sim::kCommsR);
    r = DccWrite(0x0BADF00D);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.length, 0) << "the target has not taken the first word";
    // Running again, the program answers the first word, and only it.
    ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    auto answer = ReadWords(1);
    ASSERT_EQ(answer.size(), 1u);
    EXPECT_EQ(answer[0], ~0x13572468u);
    for (const std::uint32_t x : {0x0BADF00Du, 0u, 0xFFFFFFFFu}) {
        int polls = 0;
        while (DccWrite(x).length == 0 && ++polls < kMaxPolls) {
        }
        answer = ReadWords(1);
        ASSERT_EQ(answer.size(), 1u);
        EXPECT_EQ(answer[0], ~x);
    }
    EXPECT_EQ(ReadWords(1).size(), 0u) << "nothing more";
}

// The EmbeddedICE dump (command 67) captures comms data too; a word it took
// from the channel is still delivered by the next read, once.
TEST_F(Dcc, AWordTheIceDumpTookIsStillDelivered) {
    ASSERT_NO_FATAL_FAILURE(Start("dcc_print_raw.elf"));
    ASSERT_EQ(Command(JTAG_CMD_STOP).Send().status, 0);
    ASSERT_EQ(CommsCtrl() & sim::kCommsW, sim::kCommsW) << "the first character waits";
    const Result dump = Command(JTAG_CMD_READ_ICE).Send();
    ASSERT_EQ(dump.status, 0);
    EXPECT_EQ(CommsCtrl() & sim::kCommsW, 0u) << "the dump's capture took the word off the channel";
    ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    std::string text;
    const std::string want = std::string(fw::kDccLines[0]) + "\n" + fw::kDccLines[1] + "\n" + fw::kDccLines[2] + "\n";
    for (std::uint32_t w : ReadWords(want.size())) text += static_cast<char>(w);
    EXPECT_EQ(text, want);
}

// Both commands in every session state: refused outside a session (no port
// access for the refusal), served in the attached, stopped and running
// states; bad word counts refused with nothing read.
TEST_F(Dcc, SessionStatesAndBadParameters) {
    engine::EngineResetForTest();
    host::HostResetForTest();
    for (const Result& r : {DccRead(1), DccWrite(1)}) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.Text(), kStatusError) << "no interface opened";
    }
    ASSERT_NO_FATAL_FAILURE(AttachFresh("dcc_count.elf"));  // reads in the attached state
    ASSERT_EQ(Command(JTAG_CMD_RUN).Send().status, 0);
    ASSERT_EQ(ReadWords(3, 3).size(), 3u) << "running";
    ASSERT_EQ(Command(JTAG_CMD_STOP).Send().status, 0);
    const std::uint32_t ctrl = CommsCtrl();
    for (const std::int32_t wanted : {0, -1, JTAG_DCC_MAX_WORDS + 1, 0x7FFFFFFF}) {
        const Result r = DccRead(wanted);
        EXPECT_EQ(r.status, 1) << wanted;
        EXPECT_EQ(r.echo, JTAG_CMD_DCC_READ);
        EXPECT_EQ(r.Text(), kInvalid) << wanted;
    }
    EXPECT_EQ(CommsCtrl(), ctrl) << "nothing was read";
    const auto stopped = ReadWords(1);
    ASSERT_EQ(stopped.size(), 1u) << "stopped: the word the program had written";
    EXPECT_EQ(stopped[0], fw::kDccCountBase + 3);
    ASSERT_EQ(Command(JTAG_CMD_SYSDOWN).Send().status, 0);
    for (const Result& r : {DccRead(1), DccWrite(1)}) {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.Text(), kStatusError) << "after system down";
    }
}

// The other interface kinds know only the name and the version.
TEST_F(Dcc, OtherInterfaceKindsGetNothing) {
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach(WithImage("dcc_count.elf")));
    for (const std::int32_t kind : {JTAG_KIND_USB, JTAG_KIND_NET, 0}) {
        const Result r = Command(JTAG_CMD_DCC_READ, kind).Put(JTAG_DCC_READ_COUNT, 1).Send();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.echo, 0);
        EXPECT_EQ(r.Text(), "");
    }
    const Result sim = Command(JTAG_CMD_DCC_READ, JTAG_KIND_SIM).Put(JTAG_DCC_READ_COUNT, 1).Send();
    EXPECT_EQ(sim.status, 0) << "the simulator kind has the full command set";
}

}  // namespace
}  // namespace jobs
