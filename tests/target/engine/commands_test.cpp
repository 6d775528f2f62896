// The session and register commands through the dispatcher, with real
// command and result records, on the simulated board.
#include "engine_target.h"
#include "engine/state.h"

#include <cstring>
#include <string>

#include "arm7jtag/arm7jtag.h"
#include "banks.h"
#include "base/byte_order.h"
#include "host/dispatch.h"
#include "host/host.h"
#include "host/records.h"

namespace {

using enginetest::Board;
using enginetest::EngineTarget;
namespace prog = prog_banks;

// One command exchange: the host's input record and the result record it gets back, both starting
// zeroed. Tests fill the fields a command needs, call Run, then read the answer through the
// accessors. Fields stay as they were between runs, so an object used again sends its old
// arguments along with the new code.
struct Records {
    std::uint8_t in[JTAG_IN_MAX_SIZE] = {};
    std::uint8_t out[JTAG_OUT_SIZE] = {};

    // Fields are stored and read as little-endian words whatever the machine running the tests;
    // offsets are in bytes.
    void Put(std::size_t offset, std::uint32_t value) { base::StoreLe32(in + offset, value); }
    // The terminating zero is copied too. Nothing checks the length, so the text must fit its
    // field.
    void PutText(std::size_t offset, const char* text) { std::memcpy(in + offset, text, std::strlen(text) + 1); }
    std::int32_t Echo() const { return static_cast<std::int32_t>(base::LoadLe32(out + JTAG_OUT_ECHO)); }
    std::int32_t Status() const { return static_cast<std::int32_t>(base::LoadLe32(out + JTAG_OUT_STATUS)); }
    std::int32_t Length() const { return static_cast<std::int32_t>(base::LoadLe32(out + JTAG_OUT_LENGTH)); }
    // Counts in words from the start of the result area: Word(17) reads the 4 bytes at offset 68.
    std::uint32_t Word(int i) const { return base::LoadLe32(out + JTAG_OUT_AREA + 4 * i); }
    std::string Text() const { return reinterpret_cast<const char*>(out + JTAG_OUT_AREA); }

    // Returns the object itself so that a status check can be chained on. With a temporary, as in
    // Records().Run(code).Status(), the reference holds until the end of the full expression,
    // which is long enough.
    Records& Run(std::int32_t code) {
        Put(JTAG_IN_KIND, JTAG_KIND_LPT);
        Put(JTAG_IN_CODE, static_cast<std::uint32_t>(code));
        host::DllEntry(in, out);
        return *this;
    }
};

constexpr const char* kInvalid = "invalid parameters are used";
constexpr const char* kStatusError = "status error";

class CommandsTest : public EngineTarget {
protected:
    // Boots the board but opens no session, because several tests check what commands answer
    // before any open.
    void SetUp() override {
        host::HostResetForTest();
        Boot(prog::kImage);
    }

    static Records ReadBank(const char* keyword) {
        Records r;
        r.Put(JTAG_READ_REGS_SELECTOR, JTAG_READ_REGS_BANK);
        r.PutText(JTAG_READ_REGS_KEYWORD, keyword);
        r.Run(JTAG_CMD_READ_REGS);
        return r;
    }

    // Asks for the same name count times. The loop stops after JTAG_MAX_REG_NAMES + 1 slots, so a
    // larger count does not push the writes further into the record; the count field still carries
    // the number asked for.
    static Records ReadList(std::int32_t count, const char* name) {
        Records r;
        r.Put(JTAG_READ_REGS_SELECTOR, 0);
        r.Put(JTAG_READ_REGS_COUNT, static_cast<std::uint32_t>(count));
        for (std::int32_t k = 0; k < count && k <= JTAG_MAX_REG_NAMES; ++k)
            r.PutText(JTAG_READ_REGS_NAMES + JTAG_REGNAME_SLOT * static_cast<std::size_t>(k), name);
        r.Run(JTAG_CMD_READ_REGS);
        return r;
    }

    // Attached, run to the spin loop, stopped: every mode holds its values.
    static void Halted() {
        OpenAndAttach();
        Records r;
        r.Run(JTAG_CMD_RUN);
        ASSERT_EQ(r.Status(), 0);
        // Simulated time passes only while the host waits, so without this the program would not
        // get to fill the banks before the stop.
        Wait(1);
        ASSERT_EQ(r.Run(JTAG_CMD_STOP).Status(), 0);
    }
};

TEST_F(CommandsTest, AttachToATargetThatDoesNotIdentify) {
    if (!simtest::OnAdapter()) GTEST_SKIP() << "a TDO fault of the adapter's";
    sim::TargetConfig config;
    config.adapter.fault = sim::AdapterFault::TdoStuckHigh;
    // The fault belongs to the board's configuration, so the board made in SetUp is replaced by a
    // new one.
    Boot(prog::kImage, config);
    Open();
    Records r;
    r.Run(JTAG_CMD_ATTACH);
    EXPECT_EQ(r.Status(), 1);
    // On a described chain the text goes on to name the device that failed.
    const std::string text = "target not found, please check power and hardware connection";
    EXPECT_EQ(r.Text().substr(0, text.size()), text);
    // Compares two truths: a lone device must give exactly this text, and a chain of several must
    // give more.
    EXPECT_EQ(r.Text().size() == text.size(), simtest::ChainInForce().Alone()) << r.Text();
    EXPECT_EQ(r.Echo(), 0);
}

TEST_F(CommandsTest, SystemDownWhenAlreadyDownAndBeforeAnyOpen) {
    // The unopened pass has to come first, since the port count can be zero only until Open drives
    // the port.
    for (bool opened : {false, true}) {
        if (opened) Open();
        Records r;
        r.Run(JTAG_CMD_SYSDOWN);
        EXPECT_EQ(r.Status(), 2) << opened;
        EXPECT_EQ(r.Text(), "the target already in sys down status") << opened;
        if (!opened) {
            EXPECT_EQ(platform::simbind::SimPortAccesses(), 0u);  // nothing to drive yet
        }
    }
}

TEST_F(CommandsTest, StopAnswersTheStopPcAsValueAndData) {
    Halted();
    Records r;
    ASSERT_EQ(r.Run(JTAG_CMD_RUN).Status(), 0);
    Wait(1);
    r.Run(JTAG_CMD_STOP);
    ASSERT_EQ(r.Status(), 0);
    // For a stop, the length field holds the PC and not a byte count; the same value is also the
    // first data word.
    EXPECT_EQ(static_cast<std::uint32_t>(r.Length()), engine::g_regSnapshot[15]);
    EXPECT_EQ(r.Word(0), engine::g_regSnapshot[15]);
    EXPECT_GE(r.Word(0), prog::spin);
    EXPECT_LE(r.Word(0), prog::spin + 4);
    // Stop after attach is refused.
    Records again;
    ASSERT_EQ(again.Run(JTAG_CMD_ATTACH).Status(), 0);  // from 0x400 attach works again
    again.Run(JTAG_CMD_STOP);
    EXPECT_EQ(again.Status(), 1);
    EXPECT_EQ(again.Text(), kStatusError);
}

TEST_F(CommandsTest, BankAndListLengths) {
    Halted();
    struct Case {
        const char* keyword;
        std::int32_t length;
    };
    // Lengths are 4 bytes a register: usr is r0 to r15 and CPSR, 17 words or 68 bytes; cur adds
    // the SPSR for 72; fiq is r8 to r14 and SPSR, 32; the others are r13, r14 and SPSR, 12. "CUR"
    // also shows that case does not matter.
    for (const Case c : {Case{"usr", 68}, Case{"CUR", 72}, Case{"fiq", 32}, Case{"irq", 12}, Case{"svc", 12},
                         Case{"abt", 12}, Case{"und", 12}}) {
        const Records r = ReadBank(c.keyword);
        EXPECT_EQ(r.Status(), 0) << c.keyword;
        EXPECT_EQ(r.Length(), c.length) << c.keyword;
        EXPECT_EQ(r.Echo(), 66);
    }
    const Records usr = ReadBank("usr");
    const Records cur = ReadBank("cur");
    EXPECT_EQ(std::memcmp(usr.out + JTAG_OUT_AREA, cur.out + JTAG_OUT_AREA, 68), 0);
    EXPECT_EQ(cur.Word(17), Board().Core().Spsr(sim::Mode::Supervisor));

    // Unlike register names, bank keywords are not trimmed, so one leading blank is enough for a
    // refusal.
    const Records bad = ReadBank(" usr");
    EXPECT_EQ(bad.Status(), 1);
    EXPECT_EQ(bad.Text(), kInvalid);
    // A refusal's length covers the text and its terminating zero: 27 characters give 28.
    EXPECT_EQ(bad.Length(), static_cast<std::int32_t>(std::strlen(kInvalid) + 1));

    EXPECT_EQ(ReadList(0, "r1").Length(), 0);
    EXPECT_EQ(ReadList(0, "r1").Status(), 0);
    // Eighteen names fill 72 bytes, and repeating a name is allowed. Word 17 is the last one, so
    // checking it shows the list was answered to its end.
    const Records eighteen = ReadList(18, "r13_irq");
    EXPECT_EQ(eighteen.Status(), 0);
    EXPECT_EQ(eighteen.Length(), 72);
    EXPECT_EQ(eighteen.Word(17), 0xF2F2000Du);
    EXPECT_EQ(ReadList(19, "r1").Text(), kInvalid);
}

TEST_F(CommandsTest, SetRegisterByNameAndRefusals) {
    // The name and value are good; the command is refused only because no core is halted.
    Records before;
    before.PutText(JTAG_SET_REG_NAME, "r1");
    before.Put(JTAG_SET_REG_VALUE, 7);
    before.Run(JTAG_CMD_SET_REG);
    EXPECT_EQ(before.Status(), 1);
    EXPECT_EQ(before.Text(), kStatusError);
    EXPECT_EQ(before.Echo(), 65);

    Halted();
    Records set;
    set.PutText(JTAG_SET_REG_NAME, " R13_SVC ");
    set.Put(JTAG_SET_REG_VALUE, 0x3000);
    ASSERT_EQ(set.Run(JTAG_CMD_SET_REG).Status(), 0);
    EXPECT_EQ(set.Length(), 0);
    const Records svc = ReadBank("svc");
    EXPECT_EQ(svc.Word(0), 0x3000u);
    // Read from the simulated core as well, so the value must have reached the register and not
    // just the driver's own copy.
    EXPECT_EQ(Board().Core().BankedReg(sim::Mode::Supervisor, 13), 0x3000u);

    Records unknown;
    unknown.PutText(JTAG_SET_REG_NAME, "r13_sys");
    EXPECT_EQ(unknown.Run(JTAG_CMD_SET_REG).Text(), kInvalid);
}

TEST_F(CommandsTest, FailuresOfACoreThatDoesNotStop) {
    OpenAndAttach();
    ASSERT_EQ(Records().Run(JTAG_CMD_RUN).Status(), 0);
    Board().SetSrst(true);  // held in reset: it never fetches, never stops
    Records stop;
    stop.Run(JTAG_CMD_STOP);
    EXPECT_EQ(stop.Status(), 1);
    EXPECT_EQ(stop.Text(), "failed when stop target, please power off and connect again");
    // Run is accepted again after the failed stop, so system down starts from a core that counts
    // as running.
    ASSERT_EQ(Records().Run(JTAG_CMD_RUN).Status(), 0);
    Records sysDown;
    sysDown.Run(JTAG_CMD_SYSDOWN);
    // The same status 2 as for a target already down; only the text tells the two apart.
    EXPECT_EQ(sysDown.Status(), 2);
    EXPECT_EQ(sysDown.Text(), "failed when target sys down, please power off and connect again");
    Board().SetSrst(false);
}

TEST_F(CommandsTest, IceDumpIs64BytesInAnyState) {
    Records r;
    r.Run(JTAG_CMD_READ_ICE);
    EXPECT_EQ(r.Status(), 0);
    EXPECT_EQ(r.Length(), 64);
    EXPECT_EQ(r.Word(0), 0xFFFFFFFFu);  // TAP parked: all ones, port untouched
    EXPECT_EQ(platform::simbind::SimPortAccesses(), 0u);

    OpenAndAttach();
    r.Run(JTAG_CMD_READ_ICE);
    EXPECT_EQ(r.Length(), 64);
    // The pattern is in place after attach alone, before this test sets any breakpoint.
    EXPECT_EQ(r.Word(12), 0xBEBEBEBEu);  // watchpoint 1 data value
    EXPECT_EQ(r.Word(14), 0x1F7u);       // watchpoint 1 control value
}

}  // namespace
