#include "engine/halt.h"
#include "engine/state.h"

#include <iterator>

#include "engine/arm_opcodes.h"
#include "engine/breakpoints.h"
#include "engine/registers.h"
#include "engine/result_codes.h"
#include "engine/scan_chain.h"
#include "engine/sequence.h"
#include "engine/units.h"
#include "platform/platform.h"

namespace engine {

std::int32_t g_haltedInArm = 1;

void SetHaltedInArm(bool arm) { g_haltedInArm = arm ? 1 : 0; }

namespace {

constexpr int kWatchpointSettleMs = 1;

// Thumb to ARM, from a stop in Thumb state. r0 is on the bus in the fourth
// scan; the PC that the second store drives is not used.
constexpr ScanStep kThumbToArm[] = {
    // clang-format off
    {arm::kThumbStrR0R0, 0, Bus::Fetch},    // STR r0, [r0]
    {arm::kThumbMovR0Pc, 0, Bus::Fetch},    // MOV r0, pc
    {arm::kThumbStrR0R0, 0, Bus::Fetch},    // STR r0, [r0]: the first store executes
    {arm::kThumbNop, 0, Bus::Capture},      // captured: the program's r0
    {arm::kThumbBxPc, 0, Bus::Fetch},       // BX pc: to ARM state, at this instruction + 4
    {arm::kThumbNop, 0, Bus::Fetch},
    {arm::kThumbNop, 0, Bus::Store},        // the second store's data, not used
    {arm::kNop, 0, Bus::Dropped},           // the BX executes
    {arm::kNop, 0, Bus::Fetch},             // refill in ARM state
    // clang-format on
};
constexpr std::size_t kThumbBxRow = 4;
constexpr std::size_t kThumbBxDropRow = 7;
static_assert(kThumbToArm[kThumbBxRow].word == arm::kThumbBxPc && kThumbToArm[kThumbBxDropRow].bus == Bus::Dropped);

// The stop's PC correction, from a breakpoint entry at A in ARM state: the
// first word is fetched kBreakEntryAhead past A, and the fetches go back
// to home, one instruction before A.
constexpr auto kStopArm = WithPcCorrections(BackHome(), kBreakEntryAhead + kHomeBehindPc);
static_assert(kStopArm[0].word == arm::SubPcPc(24));

// In Thumb state: the BX pc is fetched kBreakEntryAhead plus the Thumb
// fetches before it past A and lands two Thumb instructions past itself
// (word aligned for a word-aligned A); the ARM fetches after its drop
// follow, and the r0 write between leaves the fetches where it found them.
constexpr std::uint32_t kThumbToArmLanding =
    arm::kThumbWidth * (kBreakEntryAhead + FetchedRows(kThumbToArm, 0, kThumbBxRow) + arm::kPcReadAhead);
static_assert(kThumbToArmLanding % arm::kArmWidth == 0);
constexpr int kThumbStopStart = static_cast<int>(kThumbToArmLanding / arm::kArmWidth) + kHomeBehindPc +
                                FetchedRows(kThumbToArm, kThumbBxDropRow + 1, std::size(kThumbToArm));
constexpr auto kStopThumb = WithPcCorrections(BackHome(), kThumbStopStart);
static_assert(kStopThumb[0].word == arm::SubPcPc(32));

// Return to ARM code at P. The tagged NOP runs at system speed and the SUB,
// fetched at P - 8, is the instruction after it: it flushes the pipeline and
// the core runs from P.
constexpr ScanStep kResumeArm[] = {
    // clang-format off
    {arm::kNop, 0, Bus::Fetch},
    {arm::kNop, 1, Bus::Fetch},             // BREAKPT: the system-speed boundary
    {arm::SubPcPc(0), 0, Bus::Fetch},       // SUB pc, pc, #0 at P - 8: pc <- P
    // clang-format on
};
constexpr std::size_t kResumeArmSubRow = 2;
// The PC written before the return: the SUB's r15 must read P, and the
// fetches start one instruction past home, the written PC.
constexpr std::uint32_t kResumeBackArm =
    arm::kArmWidth * (FetchedRows(kResumeArm, 0, kResumeArmSubRow) + arm::kPcReadAhead - kHomeBehindPc);
static_assert(kResumeBackArm == 12);

// In Thumb state the BX below takes its target from r0, whatever the PC:
// the PC written is any address near P.
constexpr std::uint32_t kResumeBackThumb = 8;
// The BX lands this far before P (r0 odd: Thumb state), where the Thumb
// form of the r0 write and the return sequence are fetched.
constexpr std::uint32_t kResumeThumbLanding = 16;

constexpr ScanStep kBxToThumb[] = {
    // clang-format off
    {arm::kBxR0, 0, Bus::Fetch},            // BX r0: Thumb state at P - 16
    {arm::kMovR8R8, 0, Bus::Fetch},
    {arm::kMovR8R8, 0, Bus::Dropped},       // the BX executes
    // clang-format on
};

// Return to Thumb code at P. Only a branch among the instructions run at
// system speed makes the core leave the pipeline for P; without it the core
// falls back into debug state after the instruction behind the tagged one.
constexpr ScanStep kResumeThumbLead[] = {
    // clang-format off
    {arm::kThumbNop, 0, Bus::Fetch},
    {arm::kThumbNop, 1, Bus::Fetch},        // BREAKPT: the system-speed boundary
    // clang-format on
};
// The B after them, fetched after the r0 write's and these rows' fetches
// from the landing: its r15 reads two Thumb instructions further on.
constexpr int kThumbBToResume =
    static_cast<int>(kResumeThumbLanding / arm::kThumbWidth) -
    (FetchedRows(ThumbR0FromBus()) + FetchedRows(kResumeThumbLead) + arm::kPcReadAhead);
static_assert(kThumbBToResume == 1);
constexpr ScanStep kResumeThumb[] = {
    kResumeThumbLead[0],
    kResumeThumbLead[1],
    {arm::ThumbB(kThumbBToResume), 0, Bus::Fetch},  // B P
};

// The two instructions that leave debug state for address 0: the tagged
// NOP runs at system speed, the MOV behind it flushes the pipeline.
constexpr ScanStep kRunFromZero[] = {
    // clang-format off
    {arm::kNop, 1, Bus::Fetch},             // the one instruction run at system speed
    {arm::kMovPcZero, 0, Bus::Fetch},       // MOV pc, #0
    // clang-format on
};

std::uint32_t StopBits() { return GetICEReg(ARMICE_DEBUG_ST) & kDbgStHalted; }

// The program's r0 is saved from the bus and put back once in ARM state.
void ThumbToArm() {
    std::uint32_t r0 = 0;
    SelectChain1();
    ScanSequence(kThumbToArm, {}, &r0);
    SetCoreReg(0, r0);
}

}  // namespace

void WatchpointUnitsOff() {
    SetICEReg(ARMICE_WP0_CTRL, kWpCtrlOff);
    SetICEReg(ARMICE_WP1_CTRL, kWpCtrlOff);
}

void DebugCtrlWith(std::uint32_t set, std::uint32_t keep) {
    SetICEReg(ARMICE_DEBUG_CTRL, (GetICEReg(ARMICE_DEBUG_CTRL) & keep) | set);
}

bool CoreHalted() { return StopBits() == kDbgStHalted; }

std::uint32_t WaitForStop() {
    std::uint32_t s = 0;
    platform::SleepMs(kStopSettleMs);
    for (int poll = 0; poll < kStopPolls; ++poll) {
        platform::SleepMs(kStopPollMs);
        s = StopBits();
        if (s == kDbgStHalted) break;
    }
    return s;
}

void ArmUnit0OnFetch() {
    SetICEReg(ARMICE_WP0_DATA_MASK, kWpMaskAll);
    SetICEReg(ARMICE_WP0_ADDR_MASK, kWpAddrMaskBit0);
    SetICEReg(ARMICE_WP0_CTRL_MASK, kWpMaskOpc);
    SetICEReg(ARMICE_WP0_CTRL, kWpCtrlFetch);
}

EnterDebugResult ArmEnterDebug() {
    GetICEReg(ARMICE_DEBUG_ST);
    std::uint32_t s = StopBits();
    const bool selfStopped = s == kDbgStHalted;
    if (!selfStopped) {
        // Watchpoint 0 to match the next fetch, at any address, any data.
        WatchpointUnitsOff();
        SetICEReg(ARMICE_WP0_ADDR_MASK, kWpMaskAll);
        SetICEReg(ARMICE_WP0_DATA_MASK, kWpMaskAll);
        SetICEReg(ARMICE_WP0_CTRL_MASK, kWpMaskOpcAndRw);
        SetICEReg(ARMICE_WP0_CTRL, kWpCtrlAnyFetch);
        s = WaitForStop();
        // DBGACK without nMREQ still counts as stopped.
        if (s != kDbgStHalted && s != kDbgStDbgack) return EnterDebugResult::kCoreDidNotStop;
    }
    DebugCtrlWith(kDbgCtrlIntdis, ~0u);
    WatchpointUnitsOff();
    MarkFirstBreakpt();  // the next chain 1 capture shows how the core stopped
    if (GetICEReg(ARMICE_DEBUG_ST) & kDbgStTbit) {
        g_haltedInArm = 0;
        ThumbToArm();
    } else {
        g_haltedInArm = 1;
    }
    SelectChain1();
    if (g_haltedInArm)
        ScanSequence(kStopArm);
    else
        ScanSequence(kStopThumb);
    ArmSetupWatchpoints();
    UnitsAfterStop(selfStopped);
    return EnterDebugResult::kOk;
}

void ArmSetupWatchpoints() {
    WatchpointUnitsOff();
    DebugCtrlWith(0, kDbgCtrlKeep);
    // Unit 1: the fetch of the software-breakpoint word, anywhere.
    SetICEReg(ARMICE_WP1_ADDR_MASK, kWpMaskAll);
    SetICEReg(ARMICE_WP1_DATA, kBreakPattern);
    SetICEReg(ARMICE_WP1_DATA_MASK, kWpMaskNone);
    SetICEReg(ARMICE_WP1_CTRL_MASK, kWpMaskOpc);
    SetICEReg(ARMICE_WP1_CTRL, kWpCtrlFetch);
    ArmUnit0OnFetch();  // at the hardware-breakpoint address
    platform::SleepMs(kWatchpointSettleMs);
    DebugCtrlWith(kDbgCtrlIntdis, ~0u);
}

void ArmRestart() {
    WatchpointUnitsOff();
    DebugCtrlWith(0, kDbgCtrlKeep);
    LeaveDebugAtZero();
}

void LeaveDebugAtZero() {
    SelectChain1();
    ScanSequence(kRunFromZero);
    ScanRestart();
}

void ArmResume() {
    const std::uint32_t p = g_regSnapshot[kRegPc];
    SetCoreReg(kRegPc, p - (g_haltedInArm ? kResumeBackArm : kResumeBackThumb));
    SetSnapshotPc(p);
    if (!g_haltedInArm) {
        const std::uint32_t r0 = CoreReg(0);
        SetCoreReg(0, p - kResumeThumbLanding + arm::kThumbAddressBit);
        SelectChain1();
        ScanSequence(kBxToThumb);
        // The Thumb form writes r0, the one register it serves: never refused.
        static_cast<void>(ArmSetReg(0, r0, 0));
    }
    UnitsAtResume(kWpCtrlFetch);  // both breakpoint units on, or a leased unit as leased
    DebugCtrlWith(0, ~kDbgCtrlIntdis);
    SelectChain1();
    if (g_haltedInArm)
        ScanSequence(kResumeArm);
    else
        ScanSequence(kResumeThumb);
    ScanRestart();
}

void HaltResetForTest() { g_haltedInArm = 1; }

}  // namespace engine
