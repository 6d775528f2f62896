// A core on the default 1 MiB RAM, programs written as named instruction
// words, and a cycle-level driver that records what the core put on the bus.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "sim/cpu/arm7tdmi.h"
#include "sim/mem/memory.h"

namespace simtest {

constexpr std::uint32_t kBranchSelf = 0xEAFFFFFE;   // B .  (the sentinel every program ends with)
constexpr std::uint16_t kThumbBranchSelf = 0xE7FE;  // B .  (Thumb)
constexpr std::uint32_t kNop = 0xE1A00000;          // MOV r0, r0
constexpr std::uint16_t kThumbNop = 0x46C0;         // MOV r8, r8

constexpr std::uint32_t kProgramBase = 0x1000;
constexpr std::uint32_t kDataBase = 0x8000;

struct Record {
    sim::BusCycle cycle;
    bool memory;  // nMREQ low
};

class CoreTest : public ::testing::Test {
protected:
    sim::Memory mem;
    sim::Arm7tdmi cpu;
    std::vector<Record> trace;

    // Writes ARM words at address followed by the sentinel; returns the
    // sentinel's address.
    std::uint32_t Arm(std::uint32_t address, std::initializer_list<std::uint32_t> words) {
        return Program(address, words, kBranchSelf);
    }

    std::uint32_t Thumb(std::uint32_t address, std::initializer_list<std::uint16_t> halves) {
        return Program(address, halves, kThumbBranchSelf);
    }

    // ARM words or Thumb halfwords, each at the next address, then the sentinel.
    template <class Unit>
    std::uint32_t Program(std::uint32_t address, std::initializer_list<Unit> units, Unit sentinel) {
        for (Unit u : units) {
            Poke(address, u);
            address += sizeof(Unit);
        }
        Poke(address, sentinel);
        return address;
    }
    void Poke(std::uint32_t address, std::uint32_t word) { mem.Poke32(address, word); }
    void Poke(std::uint32_t address, std::uint16_t half) { mem.Poke16(address, half); }

    // Runs the ARM program at kProgramBase until it reaches its sentinel.
    void RunArm(std::initializer_list<std::uint32_t> words, std::uint64_t maxInstructions = 1000) {
        const std::uint32_t end = Arm(kProgramBase, words);
        cpu.SetPc(kProgramBase);
        ASSERT_TRUE(cpu.RunUntil(mem, end, maxInstructions)) << "stopped at " << std::hex << cpu.Pc();
    }

    // Runs the Thumb program at kProgramBase (entered in Thumb state).
    void RunThumb(std::initializer_list<std::uint16_t> halves, std::uint64_t maxInstructions = 1000) {
        const std::uint32_t end = Thumb(kProgramBase, halves);
        cpu.SetCpsr(cpu.Cpsr() | sim::psr::kT);
        cpu.SetPc(kProgramBase);
        ASSERT_TRUE(cpu.RunUntil(mem, end, maxInstructions)) << "stopped at " << std::hex << cpu.Pc();
    }

    // Puts the ARM words at kProgramBase and runs until the first of them is
    // the next to execute: the cycles from here on are its own.
    void StartAtFirst(std::initializer_list<std::uint32_t> words) {
        Arm(kProgramBase, words);
        cpu.SetPc(kProgramBase);
        ASSERT_TRUE(cpu.RunUntil(mem, kProgramBase, 4));
    }

    // Clocks the current instruction to its end (at most atMost cycles):
    // one letter a cycle, as `letter` names its type.
    std::string InstructionCycles(char (*letter)(sim::CycleType), std::size_t atMost) {
        std::string seen;
        do {
            seen += letter(Cycle().type);
        } while (!cpu.AtInstructionBoundary() && seen.size() < atMost);
        return seen;
    }

    // One clock against memory, recorded. BREAKPT is driven by breakpt.
    sim::BusCycle Cycle(bool breakpt = false) {
        sim::BusCycle c = cpu.Pending();
        const bool memory = cpu.MemoryCycle();
        bool ok = true;
        if (memory && (c.type == sim::CycleType::Fetch || c.type == sim::CycleType::Read))
            ok = mem.Read(c);
        else if (memory && c.type == sim::CycleType::Write)
            ok = mem.Write(c);
        trace.push_back({c, memory});
        cpu.Clock(c.data, !ok, breakpt);
        return c;
    }

    // One DCLK in debug state: word as the scan-chain data, the chain's
    // BREAKPT bit. Returns the bus value the chain would have captured.
    std::uint32_t Scan(std::uint32_t word, bool breakpt = false) {
        EXPECT_TRUE(cpu.InDebug());
        const std::uint32_t captured = cpu.DataBus();
        trace.push_back({cpu.Pending(), false});
        cpu.Clock(word, false, breakpt);
        return captured;
    }

    void Cycles(unsigned n) {
        for (unsigned i = 0; i < n; ++i) Cycle();
    }
};

}  // namespace simtest
