// The reset command on each cable: where the cable wires nSRST the board is
// reset between the release and the attach (the core comes back from its
// reset vector in Supervisor mode, IRQ and FIQ disabled); elsewhere the core
// goes on where and as it was released, as always.
#include "engine/registers.h"
#include "engine/session.h"
#include "sim_session.h"
#include "tests/common/little_endian.h"

namespace memtest {
namespace {

constexpr std::uint32_t kSpinHere = 0xEAFFFFFEu;  // b .
constexpr std::uint32_t kElsewhere = 0x100;
constexpr std::uint32_t kUserMode = 0x10;
constexpr std::uint32_t kResetCpsr = 0xD3;  // Supervisor, ARM, IRQ and FIQ disabled
constexpr std::uint32_t kModeAndMasks = 0xFF;

bool CableWiresNsrst() {
    const sim::CableKind k = CableInForce();
    return k == sim::CableKind::Wiggler || k == sim::CableKind::ArmJtag;
}

TEST(ResetLine, ResetPulsesNsrstWhereTheCableWiresIt) {
    ASSERT_NO_FATAL_FAILURE(StartSession());
    // A spin loop at the reset vector and one elsewhere; the program is
    // left in User mode at the other one.
    for (std::uint32_t at : {0u, kElsewhere})
        Poke(at, testsupport::LittleEndian({kSpinHere}));
    ASSERT_EQ(engine::ArmSetReg(engine::kRegCpsr, kUserMode, 1), engine::RegResult::kOk);
    ASSERT_EQ(engine::TargetSetPC(kElsewhere), engine::StateResult::kOk);
    ASSERT_EQ(engine::TargetReset(), engine::AttachResult::kOk);
    // The attach leaves the PC at 0 in either case; the mode tells whether
    // the core went through its reset.
    std::uint32_t cpsr = 0;
    ASSERT_EQ(engine::ArmGetReg(engine::kRegCpsr, &cpsr), engine::RegResult::kOk);
    EXPECT_EQ(cpsr & kModeAndMasks, CableWiresNsrst() ? kResetCpsr : kUserMode);
}

}  // namespace
}  // namespace memtest
