// A core built after another one has gone takes over that core's cache of
// decoded ARM words, and the cache has far fewer entries than there are
// words. Each entry must be taken only for the very word it was decoded
// from: the second core's words all land on entries the first core filled
// with other words, and every one of them must run as itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "sim/cpu/arm7tdmi.h"
#include "sim/mem/memory.h"

namespace simtest {
namespace {

constexpr std::uint32_t kBranchSelf = 0xEAFFFFFE;  // B .
constexpr std::uint32_t kMovR0Imm = 0xE3A00000;    // MOV r0, #imm (rotated 8-bit immediate in bits 11..0)
constexpr std::uint32_t kMovR2Imm = 0xE3A02000;    // MOV r2, #imm
constexpr std::uint32_t kAddR3R3R2 = 0xE0833002;   // ADD r3, r3, r2
constexpr std::uint32_t kImmFields = 1u << 12;     // every rotation of every 8-bit value
constexpr std::uint32_t kBase = 0x1000;

// What an immediate field stands for: the 8-bit value rotated right by twice
// the rotation field.
std::uint32_t ImmediateValue(std::uint32_t field) {
    const std::uint32_t value = field & 0xFF;
    const unsigned rotate = 2 * ((field >> 8) & 0xF);
    return rotate == 0 ? value : (value >> rotate) | (value << (32 - rotate));
}

// word(i) for i in 0..count-1 from kBase on, then B .; a new core runs them
// and is handed back halted on the B .
std::unique_ptr<sim::Arm7tdmi> RunOnNewCore(sim::Memory& mem, std::uint32_t count,
                                            std::uint32_t (*word)(std::uint32_t)) {
    std::uint32_t address = kBase;
    for (std::uint32_t i = 0; i < count; ++i, address += 4) mem.Poke32(address, word(i));
    mem.Poke32(address, kBranchSelf);
    auto core = std::make_unique<sim::Arm7tdmi>();
    core->SetPc(kBase);
    EXPECT_TRUE(core->RunUntil(mem, address, count + 10)) << "stopped at " << std::hex << core->Pc();
    return core;
}

TEST(DecodeCache, ALaterCoresWordsRunAsThemselvesOnEntriesAnEarlierCoreFilled) {
    sim::Memory mem;
    {
        // Every MOV r0, #imm there is: 4096 different words over the cache.
        const auto first = RunOnNewCore(mem, kImmFields, [](std::uint32_t i) { return kMovR0Imm | i; });
        ASSERT_EQ(first->Reg(0), ImmediateValue(kImmFields - 1));
    }
    // MOV r2, #imm / ADD r3, r3, r2 for every immediate: r3 ends as the sum
    // of them all only if no word ran as another.
    const auto second = RunOnNewCore(mem, 2 * kImmFields, [](std::uint32_t i) {
        return i % 2 == 0 ? kMovR2Imm | (i / 2) : kAddR3R3R2;
    });
    std::uint32_t sum = 0;
    for (std::uint32_t f = 0; f < kImmFields; ++f) sum += ImmediateValue(f);
    EXPECT_EQ(second->Reg(3), sum);
    EXPECT_EQ(second->Reg(0), 0u);  // no MOV r0 ran on this core
}

}  // namespace
}  // namespace simtest
