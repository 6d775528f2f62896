#include "engine/halt.h"
#include "engine/state.h"

#include <iterator>

#include "engine/arm_opcodes.h"
#include "engine/breakpoints.h"
#include "engine/registers.h"
#include "engine/result_codes.h"
#include "engine/scan_chain.h"
#include "engine/units.h"
#include "platform/platform.h"

namespace engine {

std::int32_t g_haltedInArm = 1;

void SetHaltedInArm(bool arm) { g_haltedInArm = arm ? 1 : 0; }

namespace {

constexpr int kStopSettleMs = 10;
constexpr int kStopPolls = 50;
constexpr int kStopPollMs = 1;
constexpr int kWatchpointSettleMs = 1;

// PC corrections after the stop: the words the core fetched past the
// stopped instruction, and in Thumb state those of the switch to ARM.
constexpr int kAdjustStopArm = -24;
constexpr int kAdjustStopThumb = -32;

// Offsets of the resume PC written before the return: the words scanned
// before the core leaves debug state.
constexpr std::uint32_t kResumeBackArm = 12;
constexpr std::uint32_t kResumeBackThumb = 8;
// An odd r0 for BX: Thumb state at P - 16, where the Thumb form of the r0
// write and the return sequence are fetched.
constexpr std::uint32_t kResumeBxThumb = 15;

// Thumb to ARM, from a stop in Thumb state. r0 is on the bus at scan 4; the
// PC that scan 3 stores is not used.
constexpr ScanStep kThumbToArm[] = {
    // clang-format off
    {arm::kThumbStrR0R0, 0},  // STR r0, [r0]
    {arm::kThumbMovR0Pc, 0},  // MOV r0, pc
    {arm::kThumbStrR0R0, 0},  // STR r0, [r0]: first store executes, r0 on the bus next
    {arm::kThumbNop, 0},      // captured: the program's r0
    {arm::kThumbBxPc, 0},     // BX pc: to ARM state, at this instruction + 4
    {arm::kThumbNop, 0},
    {arm::kThumbNop, 0},
    {arm::kNop, 0},           // refill in ARM state
    {arm::kNop, 0},
    // clang-format on
};
constexpr int kThumbToArmR0Scan = 3;

// Return to ARM code at P. The tagged NOP runs at system speed and the SUB,
// fetched at P - 8, is the instruction after it: it flushes the pipeline and
// the core runs from P.
constexpr ScanStep kResumeArm[] = {
    // clang-format off
    {arm::kNop, 0},
    {arm::kNop, 1},          // BREAKPT: the system-speed boundary
    {arm::kSubPcPcImm, 0},   // SUB pc, pc, #0 at P - 8: pc <- P
    // clang-format on
};

// Thumb B from the return sequence's last word to P. After the BX to P - 16
// the words fetched are the r0 load (P - 16), its two NOPs (P - 14, P - 12),
// then the first NOP below (P - 10) and the tagged one (P - 8); the branch
// is at P - 6 and lands on P - 6 + 4 + 2 * 1.
constexpr std::uint32_t kThumbBResumeOffset = 1;
constexpr std::uint32_t kBothHalves = 0x00010001;
constexpr std::uint32_t kThumbBToResume = (arm::kThumbB | kThumbBResumeOffset) * kBothHalves;

// Return to Thumb code at P. Only a branch among the instructions run at
// system speed makes the core leave the pipeline for P; without it the core
// falls back into debug state after the instruction behind the tagged one.
constexpr ScanStep kResumeThumb[] = {
    // clang-format off
    {arm::kThumbNop, 0},
    {arm::kThumbNop, 1},     // BREAKPT: the system-speed boundary
    {kThumbBToResume, 0},    // B P
    // clang-format on
};

void WatchpointUnitsOff() {
    SetICEReg(ARMICE_WP0_CTRL, kWpCtrlOff);
    SetICEReg(ARMICE_WP1_CTRL, kWpCtrlOff);
}

void DebugCtrlWith(std::uint32_t set, std::uint32_t keep) {
    SetICEReg(ARMICE_DEBUG_CTRL, (GetICEReg(ARMICE_DEBUG_CTRL) & keep) | set);
}

std::uint32_t StopBits() { return GetICEReg(ARMICE_DEBUG_ST) & kDbgStHalted; }

// The program's r0 is saved from the bus and put back once in ARM state.
void ThumbToArm() {
    std::uint32_t bus[std::size(kThumbToArm)] = {};
    SelectChain1();
    ScanSequence(kThumbToArm, bus);
    ArmSetReg(0, bus[kThumbToArmR0Scan], 1);
}

}  // namespace

std::int32_t ArmEnterDebug() {
    GetICEReg(ARMICE_DEBUG_ST);
    std::uint32_t s = StopBits();
    const bool selfStopped = s == kDbgStHalted;
    if (!selfStopped) {
        // Watchpoint 0 to match the next fetch, at any address, any data.
        WatchpointUnitsOff();
        SetICEReg(ARMICE_WP0_ADDR_MASK, kWpMaskAll);
        SetICEReg(ARMICE_WP0_DATA_MASK, kWpMaskAll);
        SetICEReg(ARMICE_WP0_CTRL_MASK, kWpMaskAnyFetch);
        SetICEReg(ARMICE_WP0_CTRL, kWpCtrlAnyFetch);
        platform::SleepMs(kStopSettleMs);
        for (int poll = 0; poll < kStopPolls; ++poll) {
            platform::SleepMs(kStopPollMs);
            s = StopBits();
            if (s == kDbgStHalted) break;
        }
        // DBGACK without nMREQ still counts as stopped.
        if (s != kDbgStHalted && s != kDbgStDbgack) return kCoreDidNotStop;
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
    ArmAdjustPC(g_haltedInArm ? kAdjustStopArm : kAdjustStopThumb);
    ScanChain1(arm::kNop, 0);
    ScanChain1(arm::kNop, 0);
    ArmSetupWatchpoints();
    UnitsAfterStop(selfStopped);
    return kOk;
}

void ArmSetupWatchpoints() {
    WatchpointUnitsOff();
    DebugCtrlWith(0, kDbgCtrlKeep);
    // Unit 1: the fetch of the software-breakpoint word, anywhere.
    SetICEReg(ARMICE_WP1_ADDR_MASK, kWpMaskAll);
    SetICEReg(ARMICE_WP1_DATA, kBreakPattern);
    SetICEReg(ARMICE_WP1_DATA_MASK, kWpMaskNone);
    SetICEReg(ARMICE_WP1_CTRL_MASK, kWpMaskFetch);
    SetICEReg(ARMICE_WP1_CTRL, kWpCtrlFetch);
    // Unit 0: a fetch at the hardware-breakpoint address, whatever is fetched.
    SetICEReg(ARMICE_WP0_DATA_MASK, kWpMaskAll);
    SetICEReg(ARMICE_WP0_ADDR_MASK, kWpAddrMaskBit0);
    SetICEReg(ARMICE_WP0_CTRL_MASK, kWpMaskFetch);
    SetICEReg(ARMICE_WP0_CTRL, kWpCtrlFetch);
    platform::SleepMs(kWatchpointSettleMs);
    DebugCtrlWith(kDbgCtrlIntdis, ~0u);
}

std::int32_t ArmRestart() {
    WatchpointUnitsOff();
    DebugCtrlWith(0, kDbgCtrlKeep);
    static constexpr ScanStep kRunFromZero[] = {
        // clang-format off
        {arm::kNop, 1},         // the one instruction run at system speed
        {arm::kMovPcZero, 0},   // MOV pc, #0
        // clang-format on
    };
    SelectChain1();
    ScanSequence(kRunFromZero);
    ScanRestart();
    return kOk;
}

std::int32_t ArmResume() {
    const std::uint32_t p = g_regSnapshot[kRegPc];
    ArmSetReg(kRegPc, p - (g_haltedInArm ? kResumeBackArm : kResumeBackThumb), 1);
    SetSnapshotPc(p);
    if (!g_haltedInArm) {
        std::uint32_t r0 = 0;
        ArmGetReg(0, &r0);
        ArmSetReg(0, p - kResumeBxThumb, 1);
        static constexpr ScanStep kBxToThumb[] = {
            // clang-format off
            {arm::kBxR0, 0},     // BX r0: Thumb state at P - 16
            {arm::kMovR8R8, 0},  // flushed by the branch
            {arm::kMovR8R8, 0},  // fetched and dropped while the branch executes
            // clang-format on
        };
        SelectChain1();
        ScanSequence(kBxToThumb);
        ArmSetReg(0, r0, 0);
    }
    UnitsAtResume(kWpCtrlFetch);  // both breakpoint units on, or a leased unit as leased
    DebugCtrlWith(0, ~kDbgCtrlIntdis);
    SelectChain1();
    if (g_haltedInArm)
        ScanSequence(kResumeArm);
    else
        ScanSequence(kResumeThumb);
    ScanRestart();
    return kOk;
}

void HaltResetForTest() { g_haltedInArm = 1; }

}  // namespace engine
