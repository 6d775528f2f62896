// Where the single-step of the GDB bridge expects the core next, for the
// instruction classes that change the flow (ARMv4T, ARM and Thumb).
#include "tools/common/next_pc.h"

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr std::uint32_t kZ = 1u << 30;
constexpr std::uint32_t kC = 1u << 29;
constexpr std::uint32_t kArmSvc = 0x13;
constexpr std::uint32_t kThumbSvc = 0x13 | arm::kPsrThumb;

class FakeCpu : public tools::CpuReader {
public:
    std::map<std::uint32_t, std::uint32_t> words;  // little-endian target
    std::uint32_t spsr = kArmSvc;
    bool Read32(std::uint32_t a, std::uint32_t* v) override {
        auto it = words.find(a);
        if (it == words.end()) return false;
        *v = it->second;
        return true;
    }
    bool Read16(std::uint32_t a, std::uint16_t* v) override {
        std::uint32_t w = 0;
        if (!Read32(a & ~3u, &w)) return false;
        *v = static_cast<std::uint16_t>((a & 2) ? w >> 16 : w);
        return true;
    }
    bool Spsr(std::uint32_t* v) override {
        *v = spsr;
        return true;
    }
};

struct Case {
    const char* name;
    std::uint32_t cpsr;
    std::uint32_t insn;  // ARM word, or Thumb halfword(s): low half first
    std::map<unsigned, std::uint32_t> regs;
    std::map<std::uint32_t, std::uint32_t> memory;
    std::uint32_t spsr;
    std::uint32_t expect;
    bool expectThumb;
};

constexpr std::uint32_t kPc = 0x8000;

// Places the case's instruction at kPc with its registers and memory, and
// checks the address and state the step is expected to stop at.
void ExpectNextPc(const Case& c) {
    FakeCpu mem;
    mem.words = c.memory;
    mem.words[kPc] = c.insn;
    mem.spsr = c.spsr;
    tools::CpuState cpu;
    for (auto [r, v] : c.regs) cpu.r[r] = v;
    cpu.r[15] = kPc;
    cpu.cpsr = c.cpsr;
    tools::NextPc next;
    ASSERT_TRUE(tools::ComputeNextPc(cpu, mem, &next)) << c.name;
    EXPECT_EQ(next.address, c.expect) << c.name;
    EXPECT_EQ(next.thumb, c.expectThumb) << c.name;
}

TEST(NextPc, ArmFlowInstructions) {
    const Case cases[] = {
        {"B forward", kArmSvc, 0xEA000002, {}, {}, kArmSvc, 0x8010, false},
        {"BL backward to itself", kArmSvc, 0xEBFFFFFE, {}, {}, kArmSvc, 0x8000, false},
        {"BEQ not taken", kArmSvc, 0x0A000002, {}, {}, kArmSvc, 0x8004, false},
        {"BEQ taken", kArmSvc | kZ, 0x0A000002, {}, {}, kArmSvc, 0x8010, false},
        {"BX r1 into Thumb", kArmSvc, 0xE12FFF11, {{1, 0x9001}}, {}, kArmSvc, 0x9000, true},
        {"BX lr to ARM", kArmSvc, 0xE12FFF1E, {{14, 0x8100}}, {}, kArmSvc, 0x8100, false},
        {"MOV pc, lr", kArmSvc, 0xE1A0F00E, {{14, 0x8200}}, {}, kArmSvc, 0x8200, false},
        {"MOVNE pc, lr with Z set", kArmSvc | kZ, 0x11A0F00E, {{14, 0x8200}}, {}, kArmSvc, 0x8004, false},
        {"MOVS pc, lr back to Thumb", kArmSvc, 0xE1B0F00E, {{14, 0x9003}}, {}, kThumbSvc, 0x9002, true},
        {"ADD pc, pc, r0, LSL #2", kArmSvc, 0xE08FF100, {{0, 3}}, {}, kArmSvc, 0x8014, false},
        {"MOV pc, r1, LSL r2", kArmSvc, 0xE1A0F211, {{1, 0x40}, {2, 4}}, {}, kArmSvc, 0x400, false},
        {"MOV pc, r0, RRX with carry", kArmSvc | kC, 0xE1A0F060, {{0, 0x100}}, {}, kArmSvc, 0x80000080, false},
        {"SUB pc, lr, #4", kArmSvc, 0xE24EF004, {{14, 0x8104}}, {}, kArmSvc, 0x8100, false},
        {"LDR pc, [pc, #4]", kArmSvc, 0xE59FF004, {}, {{0x800C, 0x1234}}, kArmSvc, 0x1234, false},
        {"LDR pc, [r1, r2, LSL #2]",
         kArmSvc,
         0xE791F102,
         {{1, 0x7000}, {2, 2}},
         {{0x7008, 0x8888}},
         kArmSvc,
         0x8888,
         false},
        {"LDMIA sp!, {r4, pc}", kArmSvc, 0xE8BD8010, {{13, 0x7000}}, {{0x7004, 0x8300}}, kArmSvc, 0x8300, false},
        {"LDMDB r11, {r4, r11, sp, pc}",
         kArmSvc,
         0xE91BA810,
         {{11, 0x7010}},
         {{0x700C, 0x8400}},
         kArmSvc,
         0x8400,
         false},
        {"SWI", kArmSvc, 0xEF000011, {}, {}, kArmSvc, 0x08, false},
        {"undefined", kArmSvc, 0xE7F000F0, {}, {}, kArmSvc, 0x04, false},
        {"ADD r0, r1, r2", kArmSvc, 0xE0810002, {}, {}, kArmSvc, 0x8004, false},
        {"LDR r0, [pc]", kArmSvc, 0xE59F0000, {}, {}, kArmSvc, 0x8004, false},
        {"CMP pc, #0 writes nothing", kArmSvc, 0xE35F0000, {}, {}, kArmSvc, 0x8004, false},
    };
    for (const Case& c : cases) ExpectNextPc(c);
}

TEST(NextPc, ThumbFlowInstructions) {
    const Case cases[] = {
        {"B to itself", kThumbSvc, 0xE7FE, {}, {}, kArmSvc, 0x8000, true},
        {"BEQ taken", kThumbSvc | kZ, 0xD003, {}, {}, kArmSvc, 0x800A, true},
        {"BEQ not taken", kThumbSvc, 0xD003, {}, {}, kArmSvc, 0x8002, true},
        {"BL pair as one step", kThumbSvc, 0xF802F000, {}, {}, kArmSvc, 0x8008, true},
        {"BL backward pair", kThumbSvc, 0xFFFEF7FF, {}, {}, kArmSvc, 0x8000, true},
        {"BX lr to ARM", kThumbSvc, 0x4770, {{14, 0x8100}}, {}, kArmSvc, 0x8100, false},
        {"BX r3 staying in Thumb", kThumbSvc, 0x4718, {{3, 0x9101}}, {}, kArmSvc, 0x9100, true},
        {"MOV pc, r3", kThumbSvc, 0x469F, {{3, 0x9100}}, {}, kArmSvc, 0x9100, true},
        {"POP {r4, pc}", kThumbSvc, 0xBD10, {{13, 0x7000}}, {{0x7004, 0x9201}}, kArmSvc, 0x9200, true},
        {"SWI", kThumbSvc, 0xDF01, {}, {}, kArmSvc, 0x08, false},
        {"ADD r0, r0, r1", kThumbSvc, 0x1840, {}, {}, kArmSvc, 0x8002, true},
        {"CMP pc, r1 writes nothing", kThumbSvc, 0x458F, {}, {}, kArmSvc, 0x8002, true},
    };
    for (const Case& c : cases) ExpectNextPc(c);
}

TEST(NextPc, UnreadableMemoryIsReportedNotGuessed) {
    FakeCpu mem;
    mem.words[kPc] = 0xE59FF004;  // LDR pc, [pc, #4] from a word that cannot be read
    tools::CpuState cpu;
    cpu.r[15] = kPc;
    cpu.cpsr = kArmSvc;
    tools::NextPc next;
    EXPECT_FALSE(tools::ComputeNextPc(cpu, mem, &next));
}

}  // namespace
