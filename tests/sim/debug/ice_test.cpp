// The EmbeddedICE logic on its own: scan chain 2 register access and the
// watchpoint comparators against bus cycles.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/ice/embedded_ice.h"

namespace {

using sim::BusCycle;
using sim::CycleType;
using sim::EmbeddedIce;
using sim::Mas;

constexpr std::uint64_t kWrite = 1ull << 37;
std::uint64_t Chain2(unsigned reg, std::uint32_t data, bool write) {
    return (write ? kWrite : 0) | (std::uint64_t{reg} << 32) | data;
}

// Registers of unit 0 at 8.., unit 1 at 16..
enum : unsigned { kAddr = 0, kAddrMask, kData, kDataMask, kCtrl, kCtrlMask };
constexpr unsigned kWp0 = 8, kWp1 = 16;

constexpr std::uint32_t kEnable = 0x100, kNopc = 0x08, kNrw = 0x01, kRange = 0x80, kChain = 0x40;

void SetUnit(EmbeddedIce& ice, unsigned base, std::uint32_t addr, std::uint32_t addr_mask, std::uint32_t data,
             std::uint32_t data_mask, std::uint32_t ctrl, std::uint32_t ctrl_mask) {
    const std::uint32_t values[] = {addr, addr_mask, data, data_mask, ctrl, ctrl_mask};
    for (unsigned f = 0; f < 6; ++f) ice.UpdateChain2(Chain2(base + f, values[f], true));
}

BusCycle Fetch(std::uint32_t address, std::uint32_t data, bool thumb = false) {
    return {.type = CycleType::Fetch,
            .address = address,
            .mas = thumb ? Mas::Half : Mas::Word,
            .thumb = thumb,
            .data = data};
}

BusCycle Data(CycleType type, std::uint32_t address, std::uint32_t data, Mas mas = Mas::Word) {
    return {.type = type, .address = address, .mas = mas, .privileged = true, .data = data};
}

std::uint32_t ReadReg(EmbeddedIce& ice, unsigned reg, const sim::CoreDebugLines& lines = {}) {
    ice.UpdateChain2(Chain2(reg, 0, false));
    return static_cast<std::uint32_t>(ice.CaptureChain2(lines));
}

TEST(IceChain2, WriteAtUpdateReadOnTheNextCapture) {
    EmbeddedIce ice;
    ice.UpdateChain2(Chain2(kWp0 + kAddr, 0x12345678, true));
    ice.UpdateChain2(Chain2(kWp0 + kCtrl, 0xFFFF, true));
    EXPECT_EQ(ReadReg(ice, kWp0 + kAddr), 0x12345678u);
    EXPECT_EQ(ReadReg(ice, kWp0 + kCtrl), 0x1FFu);  // 9 bits
    ice.UpdateChain2(Chain2(kWp0 + kCtrlMask, 0xFFFF, true));
    EXPECT_EQ(ReadReg(ice, kWp0 + kCtrlMask), 0xFFu);  // 8 bits
    const std::uint64_t captured = ice.CaptureChain2({});
    EXPECT_EQ((captured >> 32) & 0x1F, kWp0 + kCtrlMask);  // the address field comes back
}

TEST(IceChain2, StatusShowsTheCoreLinesAndCommsControlTheVersion) {
    EmbeddedIce ice;
    sim::CoreDebugLines halted{true, true, true};
    EXPECT_EQ(ReadReg(ice, 1, halted), 0x19u);  // DBGACK, nMREQ, TBIT; IFEN low in debug state
    EXPECT_EQ(ReadReg(ice, 1, {}), 0x04u);      // running, interrupts enabled
    ice.UpdateChain2(Chain2(0, 0x4, true));     // INTDIS
    EXPECT_EQ(ReadReg(ice, 1, {}), 0x00u);
    EXPECT_EQ(ReadReg(ice, 4) >> 28, 0x1u);
    EXPECT_EQ(ReadReg(ice, 0), 0x4u);
}

TEST(IceChain2, DbgrqReachesTheStatusOnlyThroughTheSynchroniser) {
    EmbeddedIce ice;
    ice.UpdateChain2(Chain2(0, 0x2, true));
    EXPECT_FALSE(ice.DbgrqToCore());
    EXPECT_EQ(ReadReg(ice, 1) & 0x2, 0u);
    ice.SynchroniseDbgrq();
    EXPECT_TRUE(ice.DbgrqToCore());
    EXPECT_EQ(ReadReg(ice, 1) & 0x2, 0x2u);
}

TEST(IceChain2, CommsDataFlagsFollowBothSides) {
    EmbeddedIce ice;
    ice.UpdateChain2(Chain2(5, 0xCAFEF00D, true));
    EXPECT_EQ(ReadReg(ice, 4) & 0x3, 0x1u);  // R: a word for the core
    EXPECT_EQ(ice.CoreReadComms(), 0xCAFEF00Du);
    EXPECT_EQ(ReadReg(ice, 4) & 0x3, 0x0u);  // taken: the debugger may write again
    ice.CoreWriteComms(0x600DF00D);
    EXPECT_EQ(ReadReg(ice, 4) & 0x3, 0x2u);  // W: a word for the debugger
    EXPECT_EQ(ReadReg(ice, 5), 0x600DF00Du);
    EXPECT_EQ(ReadReg(ice, 4) & 0x3, 0x0u);
}

// Reading the data register is what frees it: the capture that shows the
// word clears W. A scan that leaves another address at Update-DR reads the
// word once; one that leaves the data register's address there takes the
// next word (or the stale one) at its next capture.
TEST(IceChain2, OnlyTheCaptureOfTheDataRegisterTakesTheWord) {
    EmbeddedIce ice;
    ice.CoreWriteComms(0x11111111);
    ice.UpdateChain2(Chain2(5, 0, false));
    EXPECT_EQ(ReadReg(ice, 4) & 0x2, 0x2u) << "selecting the register takes nothing";
    ice.UpdateChain2(Chain2(5, 0, false));
    EXPECT_EQ(static_cast<std::uint32_t>(ice.CaptureChain2({})), 0x11111111u);
    ice.UpdateChain2(Chain2(4, 0, false));
    EXPECT_EQ(static_cast<std::uint32_t>(ice.CaptureChain2({})) & 0x3, 0x0u);
    // The control register is read-only to the debugger.
    ice.UpdateChain2(Chain2(4, 0x3, true));
    EXPECT_EQ(ReadReg(ice, 4), 0x10000000u);
    // A write of comms data starts no read: the capture after it leaves the
    // core's word waiting.
    ice.CoreWriteComms(0x22222222);
    ice.UpdateChain2(Chain2(5, 0x33333333, true));
    EXPECT_EQ(static_cast<std::uint32_t>(ice.CaptureChain2({})), 0u);
    EXPECT_EQ(ReadReg(ice, 4) & 0x3, 0x3u) << "R for the core, W still for the debugger";
    EXPECT_EQ(ReadReg(ice, 5), 0x22222222u);
}

// The core's view through coprocessor 14: exactly the three transfers of
// the data sheet are answered.
TEST(IceComms, CoprocessorFourteenAnswersItsThreeTransfers) {
    EmbeddedIce ice;
    const sim::CoprocessorRegister ctrl{14, 0, 0, 0, 0}, data{14, 0, 1, 0, 0};
    std::uint32_t v = 0;
    ASSERT_TRUE(ice.TransferToCore(ctrl, &v));
    EXPECT_EQ(v, 0x10000000u);
    ice.UpdateChain2(Chain2(5, 0xA5A5A5A5, true));
    ASSERT_TRUE(ice.TransferToCore(ctrl, &v));
    EXPECT_EQ(v, 0x10000001u);
    ASSERT_TRUE(ice.TransferToCore(data, &v));
    EXPECT_EQ(v, 0xA5A5A5A5u);
    ASSERT_TRUE(ice.TransferFromCore(data, 0x5A5A5A5A));
    ASSERT_TRUE(ice.TransferToCore(ctrl, &v));
    EXPECT_EQ(v, 0x10000002u);
    const sim::CoprocessorRegister refused[] = {
        {15, 0, 0, 0, 0}, {14, 1, 0, 0, 0}, {14, 0, 2, 0, 0}, {14, 0, 0, 1, 0}, {14, 0, 1, 0, 1},
    };
    for (const auto& r : refused) {
        EXPECT_FALSE(ice.TransferToCore(r, &v)) << int(r.cp) << " " << int(r.opc1) << " " << int(r.crn);
        EXPECT_FALSE(ice.TransferFromCore(r, 0));
    }
    EXPECT_FALSE(ice.TransferFromCore(ctrl, 0)) << "comms control is read-only";
    EXPECT_EQ(ReadReg(ice, 5), 0x5A5A5A5Au);
}

struct MatchCase {
    const char* what;
    BusCycle cycle;
    bool big_endian;
    bool expected;
};

TEST(IceComparators, UnitZeroValueMaskMatching) {
    EmbeddedIce ice;
    // fetch from 0x100..0x103 (bit 0,1 masked) of any word, enabled
    SetUnit(ice, kWp0, 0x100, 0x3, 0, 0xFFFFFFFF, kEnable, 0xFF & ~kNopc);
    const MatchCase cases[] = {
        {"fetch at 0x100", Fetch(0x100, 0xE1A00000), false, true},
        {"fetch at 0x102 (masked bits)", Fetch(0x102, 0), false, true},
        {"fetch at 0x104", Fetch(0x104, 0), false, false},
        {"data read at 0x100 (nOPC = 1)", Data(CycleType::Read, 0x100, 0), false, false},
        {"internal cycle", BusCycle{}, false, false},
    };
    for (const MatchCase& c : cases) EXPECT_EQ(ice.Match(c.cycle, c.big_endian), c.expected) << c.what;
}

TEST(IceComparators, EnableCannotBeMaskedAway) {
    EmbeddedIce ice;
    SetUnit(ice, kWp0, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0x0F7, 0xFF);
    EXPECT_FALSE(ice.Match(Fetch(0x40, 0), false));
    ice.UpdateChain2(Chain2(kWp0 + kCtrl, 0x1F7, true));
    EXPECT_TRUE(ice.Match(Fetch(0x40, 0), false));
}

TEST(IceComparators, DataWriteWatchpointComparesNrwDataAndSize) {
    EmbeddedIce ice;
    // a word write of 0x55 to 0x2000
    SetUnit(ice, kWp1, 0x2000, 0, 0x55, 0, kEnable | kNopc | kNrw | (2u << 1), 0xF0);
    const MatchCase cases[] = {
        {"word write 0x55", Data(CycleType::Write, 0x2000, 0x55), false, true},
        {"word write 0x56", Data(CycleType::Write, 0x2000, 0x56), false, false},
        {"word read 0x55", Data(CycleType::Read, 0x2000, 0x55), false, false},
        {"byte write 0x55", Data(CycleType::Write, 0x2000, 0x55, Mas::Byte), false, false},
        {"fetch of 0x55", Fetch(0x2000, 0x55), false, false},
    };
    for (const MatchCase& c : cases) EXPECT_EQ(ice.Match(c.cycle, c.big_endian), c.expected) << c.what;
}

// A Thumb fetch takes one halfword of the bus; only that one is compared,
// so a breakpoint pattern in either half of a word matches its own half.
TEST(IceComparators, ThumbFetchComparesOnlyTheValidHalfword) {
    EmbeddedIce ice;
    SetUnit(ice, kWp1, 0, 0xFFFFFFFF, 0xDEEEDEEE, 0, kEnable, 0xFF & ~kNopc);
    const MatchCase cases[] = {
        {"LE, low half at 0x200", Fetch(0x200, 0x1234DEEE, true), false, true},
        {"LE, high half at 0x202", Fetch(0x202, 0xDEEE1234, true), false, true},
        {"LE, other half at 0x200", Fetch(0x200, 0xDEEE1234, true), false, false},
        {"BE, high half at 0x200", Fetch(0x200, 0xDEEE1234, true), true, true},
        {"BE, low half at 0x202", Fetch(0x202, 0x1234DEEE, true), true, true},
        {"ARM fetch needs the whole word", Fetch(0x200, 0x1234DEEE, false), false, false},
    };
    for (const MatchCase& c : cases) EXPECT_EQ(ice.Match(c.cycle, c.big_endian), c.expected) << c.what;
}

// The step set-up of a debugger: unit 1 matches the current instruction's
// address (and is disabled), unit 0 matches any fetch while RANGE is low.
TEST(IceComparators, RangeFromUnitOneAddressComparatorEvenWhileDisabled) {
    EmbeddedIce ice;
    SetUnit(ice, kWp1, 0x300, 0, 0, 0xFFFFFFFF, 0x000, 0xFF);
    SetUnit(ice, kWp0, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF, kEnable, 0xFF & ~(kNopc | kRange));
    EXPECT_FALSE(ice.Match(Fetch(0x300, 0), false));
    EXPECT_TRUE(ice.Match(Fetch(0x304, 0), false));
    EXPECT_TRUE(ice.Match(Fetch(0x2FC, 0), false));
}

// CHAIN: unit 0 fires only after unit 1 has seen its own match (latched).
TEST(IceComparators, ChainFromUnitOneLatch) {
    EmbeddedIce ice;
    SetUnit(ice, kWp1, 0x4000, 0, 0x77, 0, kNopc | kNrw | (2u << 1), 0xF0);  // write of 0x77 to 0x4000
    SetUnit(ice, kWp0, 0x500, 0, 0, 0xFFFFFFFF, kEnable | kChain, 0xFF & ~(kNopc | kChain));
    EXPECT_FALSE(ice.Match(Fetch(0x500, 0), false));
    EXPECT_FALSE(ice.Match(Data(CycleType::Write, 0x4000, 0x77), false));  // unit 1 disabled: no BREAKPT
    EXPECT_TRUE(ice.Match(Fetch(0x500, 0), false));
    EXPECT_FALSE(ice.Match(Data(CycleType::Write, 0x4000, 0x12), false));  // latch reloads with no data match
    EXPECT_FALSE(ice.Match(Fetch(0x500, 0), false));
}

}  // namespace
