// The core's cache of decoded ARM words has far fewer entries than there are
// words, so different words share entries; each entry must be taken only for
// the very word it was decoded from. The second program's words all land on
// entries the first program filled with other words, and every one of them
// must run as itself.
#include "tests/sim/core/core_fixture.h"

namespace simtest {
namespace {

constexpr std::uint32_t kMovR0Imm = 0xE3A00000;   // MOV r0, #imm (rotated 8-bit immediate in bits 11..0)
constexpr std::uint32_t kMovR2Imm = 0xE3A02000;   // MOV r2, #imm
constexpr std::uint32_t kAddR3R3R2 = 0xE0833002;  // ADD r3, r3, r2
constexpr std::uint32_t kImmFields = 1u << 12;    // every rotation of every 8-bit value

// What an immediate field stands for: the 8-bit value rotated right by twice
// the rotation field.
std::uint32_t ImmediateValue(std::uint32_t field) {
    const std::uint32_t value = field & 0xFF;
    const unsigned rotate = 2 * ((field >> 8) & 0xF);
    return rotate == 0 ? value : (value >> rotate) | (value << (32 - rotate));
}

class DecodeCache : public CoreTest {
protected:
    // word(i) for i in 0..count-1 from kProgramBase on, then B .; runs them.
    void RunWords(std::uint32_t count, std::uint32_t (*word)(std::uint32_t)) {
        std::uint32_t address = kProgramBase;
        for (std::uint32_t i = 0; i < count; ++i, address += 4) Poke(address, word(i));
        Poke(address, kBranchSelf);
        cpu.SetPc(kProgramBase);
        ASSERT_TRUE(cpu.RunUntil(mem, address, count + 10)) << "stopped at " << std::hex << cpu.Pc();
    }
};

TEST_F(DecodeCache, WordsSharingAnEntryEachRunAsThemselves) {
    // Every MOV r0, #imm there is: 4096 different words over the whole cache.
    RunWords(kImmFields, [](std::uint32_t i) { return kMovR0Imm | i; });
    ASSERT_EQ(cpu.Reg(0), ImmediateValue(kImmFields - 1));

    // MOV r2, #imm / ADD r3, r3, r2 for every immediate: r3 ends as the sum
    // of them all only if no word ran as another.
    cpu.SetReg(3, 0);
    RunWords(2 * kImmFields, [](std::uint32_t i) { return i % 2 == 0 ? kMovR2Imm | (i / 2) : kAddR3R3R2; });
    std::uint32_t sum = 0;
    for (std::uint32_t f = 0; f < kImmFields; ++f) sum += ImmediateValue(f);
    EXPECT_EQ(cpu.Reg(3), sum);
    EXPECT_EQ(cpu.Reg(0), ImmediateValue(kImmFields - 1));  // no MOV r0 ran the second time
}

}  // namespace
}  // namespace simtest
