// The firmware corpus's register programs under the driver: every bank the
// program filled reads back as the program left it, in ARM and in Thumb
// state, and the program's counter goes on across stops.
#include "engine_target.h"
#include "engine/state.h"

#include <fstream>
#include <iterator>
#include <string>

#include "firmware/known_values.h"
#include "host/regnames.h"
#include "tests/common/library_reset.h"

namespace {

using enginetest::Board;
using enginetest::EngineTarget;

// System mode has all five mode bits set, so this value equals the mask that picks them out of the
// CPSR.
constexpr std::uint32_t kModeSys = 0x1F;
constexpr std::uint32_t kThumbBit = 0x20;

// A file that cannot be opened gives an empty vector, which Load turns into a failure naming the
// program.
std::vector<std::uint8_t> Firmware(const char* name) {
    std::ifstream f(std::string(A7_FIRMWARE_DIR) + "/" + name + ".bin", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Has no SetUp of its own: each test calls Load with its program, which builds a new board and
// leaves it attached but not yet run.
class FirmwareValuesTest : public EngineTarget {
protected:
    void Load(const char* name) {
        testsupport::ResetEngineAndCableForTest();
        simtest::RecreateBoard();
        const std::vector<std::uint8_t> image = Firmware(name);
        ASSERT_FALSE(image.empty()) << name << " not found in " << A7_FIRMWARE_DIR;
        ASSERT_TRUE(Board().LoadBytes(0, image));
        OpenAndAttach();
    }

    static std::vector<std::uint32_t> Bank(const char* keyword) {
        // The result is copied out by its own count, so callers can check the size of a bank as
        // well as its values.
        const host::RegReadResult r = host::ReadRegBank(keyword);
        EXPECT_EQ(r.code, engine::RegResult::kOk) << keyword;
        return std::vector<std::uint32_t>(r.words, r.words + r.count);
    }
};

TEST_F(FirmwareValuesTest, RegsArmEveryBankAsTheProgramLeftIt) {
    Load("regs_arm");
    RunAndStop();
    const std::vector<std::uint32_t> cur = Bank("cur");
    ASSERT_EQ(cur.size(), 18u);
    // System mode shares r0 to r14 with user mode, hence the Usr values. The counter register is
    // left out because it depends on when the stop fell.
    for (unsigned n = 0; n <= 14; ++n) {
        if (n != fw::kRegsArmCounterReg) {
            EXPECT_EQ(cur[n], fw::RegsArmValue(fw::Bank::Usr, n)) << "r" << n;
        }
    }
    EXPECT_EQ(cur[16], fw::kRegsArmCpsr);
    EXPECT_EQ(cur[17], 0u);  // system mode has no SPSR

    struct Case {
        const char* keyword;
        fw::Bank bank;
        unsigned first;
    };
    // The number is the first register the mode banks: from r8, fiq gives 7 registers and the
    // SPSR, 8 words; from r13 the others give 3. Comparing whole vectors checks the length too.
    for (const Case c : {Case{"fiq", fw::Bank::Fiq, 8}, Case{"irq", fw::Bank::Irq, 13}, Case{"svc", fw::Bank::Svc, 13},
                         Case{"abt", fw::Bank::Abt, 13}, Case{"und", fw::Bank::Und, 13}}) {
        std::vector<std::uint32_t> expected;
        for (unsigned n = c.first; n <= 14; ++n) expected.push_back(fw::RegsArmValue(c.bank, n));
        expected.push_back(fw::kRegsArmSpsr[static_cast<unsigned>(c.bank)]);
        EXPECT_EQ(Bank(c.keyword), expected) << c.keyword;
    }

    // The counter goes on from where it stood, and the memory word follows it.
    const std::uint32_t counter = cur[fw::kRegsArmCounterReg];
    RunAndStop();
    const std::uint32_t later = engine::g_regSnapshot[fw::kRegsArmCounterReg];
    EXPECT_GT(later, counter);
    // The stop may fall between the register's increment and its store, so the register may be one
    // ahead. The subtraction is unsigned: 500 against 499 gives 1 and passes, while 500 against
    // 501 wraps to 0xFFFFFFFF and fails.
    EXPECT_LE(later - Board().Mem().Word(fw::kCounterAddr), 1u);
    EXPECT_EQ(Board().Core().Cpsr() & 0x1F, kModeSys);
}

TEST_F(FirmwareValuesTest, RegsThumbStopsInThumbStateWithTheProgramsValues) {
    Load("regs_thumb");
    std::uint32_t counter = 0;
    // Repeated stops show that each resume goes back to Thumb code with the registers intact; a
    // lost value would show at the next stop.
    for (int stop = 0; stop < 8; ++stop) {
        RunAndStop();
        EXPECT_EQ(engine::g_haltedInArm, 0) << stop;
        EXPECT_EQ(engine::g_regSnapshot[16], fw::kRegsThumbCpsr) << stop;
        // Checks the expected constant as well: the line above would also pass if both values
        // lacked the Thumb bit.
        EXPECT_NE(engine::g_regSnapshot[16] & kThumbBit, 0u);
        for (unsigned n = 0; n <= 14; ++n) {
            if (n != fw::kRegsThumbCounterReg) {
                EXPECT_EQ(engine::g_regSnapshot[n], fw::RegsThumbValue(n)) << "stop " << stop << " r" << n;
            }
        }
        const std::uint32_t now = engine::g_regSnapshot[fw::kRegsThumbCounterReg];
        // Must grow at every stop, so a program restarted or stuck after a resume is noticed.
        EXPECT_GT(now, counter) << stop;
        counter = now;
    }
}

}  // namespace
