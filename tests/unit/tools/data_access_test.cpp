// The data-access decoder of the watchpoint stops, judged by the simulated
// ARM7TDMI: each instruction runs once on the core with its data cycles
// recorded, and the decoder, given only the registers after it, must name
// the lowest address, the size and the direction the bus saw.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/cpu/arm7tdmi.h"
#include "sim/cpu/psr.h"
#include "sim/mem/memory.h"
#include "tools/common/data_access.h"

namespace {

class Recorder final : public sim::Bus {
public:
    explicit Recorder(sim::Memory& m) : memory_(m) {}
    bool Read(sim::BusCycle& c) override {
        const bool ok = memory_.Read(c);
        if (c.type == sim::CycleType::Read) data.push_back(c);
        return ok;
    }
    bool Write(const sim::BusCycle& c) override {
        data.push_back(c);
        return memory_.Write(c);
    }
    std::vector<sim::BusCycle> data;

private:
    sim::Memory& memory_;
};

struct Row {
    const char* name;
    bool thumb;
    std::uint32_t word;
    bool known;  // the decoder can tell (no base or offset it loaded itself)
};

const Row kRows[] = {
    // clang-format off
    {"LdrImmPre",          false, 0xE5912008, true},   // LDR r2, [r1, #8]
    {"LdrImmPreWb",        false, 0xE5B12008, true},   // LDR r2, [r1, #8]!
    {"StrImmPostDown",     false, 0xE4012008, true},   // STR r2, [r1], #-8
    {"StrbRegShifted",     false, 0xE7C12103, true},   // STRB r2, [r1, r3, LSL #2]
    {"LdrRegDownWb",       false, 0xE7312003, true},   // LDR r2, [r1, -r3]!
    {"LdrhImm",            false, 0xE1D120B6, true},   // LDRH r2, [r1, #6]
    {"StrhRegPost",        false, 0xE08120B3, true},   // STRH r2, [r1], r3
    {"LdrsbImmDownWb",     false, 0xE17120D3, true},   // LDRSB r2, [r1, #-3]!
    {"LdrBaseLoaded",      false, 0xE5911000, false},  // LDR r1, [r1]
    {"LdmiaWb",            false, 0xE8B1000C, true},   // LDMIA r1!, {r2, r3}
    {"LdmibNoWb",          false, 0xE991000C, true},   // LDMIB r1, {r2, r3}
    {"StmdaWb",            false, 0xE821001C, true},   // STMDA r1!, {r2, r3, r4}
    {"StmdbWb",            false, 0xE9210014, true},   // STMDB r1!, {r2, r4}
    {"LdmBaseInList",      false, 0xE8910006, false},  // LDMIA r1, {r1, r2}
    {"Swp",                false, 0xE1012093, true},   // SWP r2, r3, [r1]
    {"Swpb",               false, 0xE1412093, true},   // SWPB r2, r3, [r1]
    {"ThumbStrImm",        true,  0x608A,     true},   // STR r2, [r1, #8]
    {"ThumbLdrbImm",       true,  0x79CA,     true},   // LDRB r2, [r1, #7]
    {"ThumbStrhImm",       true,  0x80CA,     true},   // STRH r2, [r1, #6]
    {"ThumbLdrReg",        true,  0x58CA,     true},   // LDR r2, [r1, r3]
    {"ThumbLdrshReg",      true,  0x5ECA,     true},   // LDRSH r2, [r1, r3]
    {"ThumbStrSp",         true,  0x9202,     true},   // STR r2, [sp, #8]
    {"ThumbPush",          true,  0xB50C,     true},   // PUSH {r2, r3, lr}
    {"ThumbPop",           true,  0xBC0C,     true},   // POP {r2, r3}
    {"ThumbStmia",         true,  0xC10C,     true},   // STMIA r1!, {r2, r3}
    {"ThumbLdmiaBaseInList", true, 0xC906,    false},  // LDMIA r1!, {r1, r2}
    // clang-format on
};

class DataAccessJudge : public ::testing::TestWithParam<Row> {};

TEST_P(DataAccessJudge, DecoderNamesWhatTheBusSaw) {
    const Row& row = GetParam();
    constexpr std::uint32_t kCode = 0x1000;
    sim::Memory mem;
    sim::Arm7tdmi cpu;
    if (row.thumb) {
        mem.Poke16(kCode, static_cast<std::uint16_t>(row.word));
        cpu.SetCpsr(cpu.Cpsr() | sim::psr::kT);
    } else {
        mem.Poke32(kCode, row.word);
    }
    cpu.SetReg(1, 0x8010);
    cpu.SetReg(2, 0x11);
    cpu.SetReg(3, 0x4);
    cpu.SetReg(4, 0x33);
    cpu.SetReg(13, 0x9000);
    cpu.SetReg(14, 0x1234);
    mem.Poke32(0x8010, 0x8010);  // a base that loads itself stays a plausible address
    cpu.SetPc(kCode);
    Recorder bus(mem);
    const std::uint32_t width = row.thumb ? 2 : 4;
    ASSERT_TRUE(cpu.RunUntil(bus, kCode + width, 10));
    ASSERT_FALSE(bus.data.empty()) << "the instruction made no data access";

    std::array<std::uint32_t, 16> after{};
    for (unsigned r = 0; r < 15; ++r) after[r] = cpu.Reg(r);
    const tools::DataAccess a = tools::DecodeDataAccess(row.word, row.thumb, after);
    ASSERT_TRUE(a.loadStore);
    EXPECT_FALSE(a.writesPc);
    ASSERT_EQ(a.known, row.known);
    bool read = false, write = false;
    std::uint32_t low = 0xFFFFFFFF, end = 0;
    for (const sim::BusCycle& c : bus.data) {
        const std::uint32_t size = c.mas == sim::Mas::Byte ? 1 : c.mas == sim::Mas::Half ? 2 : 4;
        low = std::min(low, c.address);
        end = std::max(end, c.address + size);
        read = read || c.type == sim::CycleType::Read;
        write = write || c.type == sim::CycleType::Write;
    }
    EXPECT_EQ(a.read, read);
    EXPECT_EQ(a.write, write);
    if (!row.known) return;
    EXPECT_EQ(a.address, low) << std::hex << a.address << " vs " << low;
    EXPECT_EQ(a.address + a.size, end);
}

INSTANTIATE_TEST_SUITE_P(Rows, DataAccessJudge, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataAccess, LoadsOfThePcAndOtherInstructions) {
    const std::array<std::uint32_t, 16> r{};
    EXPECT_TRUE(tools::DecodeDataAccess(0xE59FF000, false, r).writesPc);    // LDR pc, [pc]
    EXPECT_TRUE(tools::DecodeDataAccess(0xE8BD8000, false, r).writesPc);    // LDMIA sp!, {pc}
    EXPECT_TRUE(tools::DecodeDataAccess(0xBD00, true, r).writesPc);         // POP {pc}
    EXPECT_FALSE(tools::DecodeDataAccess(0xE0821003, false, r).loadStore);  // ADD r1, r2, r3
    EXPECT_FALSE(tools::DecodeDataAccess(0x1889, true, r).loadStore);       // ADD r1, r1, r2
}

}  // namespace
