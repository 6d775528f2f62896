// Running the firmware corpus on the simulated core, for the tests that
// compare it with other ARMv4T models: the corpus list, a bus that records
// every access the core completes, and a runner that steps one program
// against 1 MiB of RAM and the IRQ timer, as the target fits them.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "firmware/common/layout.h"
#include "sim/cpu/arm7tdmi.h"
#include "sim/dev/irq_timer.h"
#include "sim/ice/embedded_ice.h"
#include "sim/mem/image.h"
#include "sim/mem/memory.h"

namespace fwtest {

struct CorpusEntry {
    std::string name;
    bool bigEndian = false;
    bool privileged = false;  // no Linux-user variant
    bool spins = false;       // never reaches the end marker
    bool comms = false;       // talks over the debug comms channel (coprocessor 14)
};

inline void PrintTo(const CorpusEntry& e, std::ostream* os) { *os << e.name; }

// The programs the firmware build made (corpus.txt). Empty when the
// firmware was not built.
std::vector<CorpusEntry> ReadCorpus();
// A file of the firmware build, e.g. "crc32.elf".
std::string FirmwarePath(const std::string& file);

// One completed bus access; value holds only the bytes of its size.
struct Access {
    sim::CycleType type = sim::CycleType::Internal;
    std::uint32_t address = 0;
    unsigned size = 4;
    std::uint32_t value = 0;
    bool operator==(const Access&) const = default;
};

class RecordingBus : public sim::Bus {
public:
    explicit RecordingBus(sim::Bus& inner) : inner_(inner) {}
    bool Read(sim::BusCycle& cycle) override;
    bool Write(const sim::BusCycle& cycle) override;
    // Data reads and writes since the last Clear (fetches are not kept).
    const std::vector<Access>& Log() const { return log_; }
    void Clear() { log_.clear(); }

private:
    sim::Bus& inner_;
    std::vector<Access> log_;
};

using ResultBlock = std::array<std::uint32_t, FW_RESULT_WORDS>;

class SimRunner {
public:
    SimRunner();
    SimRunner(const SimRunner&) = delete;
    SimRunner& operator=(const SimRunner&) = delete;
    // Loads <name>.elf and resets the core into it. Returns "" or an error.
    std::string Load(const CorpusEntry& entry);
    // The core's comms channel is an EmbeddedICE of its own (no debugger takes
    // its words unless a test does, through `ice`).
    // One instruction (or exception entry), the timer following every cycle
    // and driving the IRQ input. False when the core stopped making progress
    // (debug state, or no instruction boundary).
    bool Step();
    bool AtDone() const { return core.Pc() == FW_DONE_ADDR; }
    // Steps until the end marker or the budget; true at the end marker.
    bool RunToDone(std::uint64_t maxInstructions);
    ResultBlock Result() const;
    // A debugger on the comms channel, as scan chain 2 reaches it: when
    // comms control shows W, one capture of comms data takes the word.
    bool TakeCommsWord(std::uint32_t* word);
    std::uint32_t FaultWord() const { return memory.Word(FW_FAULT_ADDR); }

    sim::Memory memory;
    sim::IrqTimer timer;
    sim::DeviceBus devices{memory, timer};
    RecordingBus bus{devices};
    sim::Arm7tdmi core;
    sim::EmbeddedIce ice;
    sim::ElfImage image;
    std::uint64_t instructions = 0;

private:
    std::uint64_t lastCycles_ = 0;
};

// Hex word for messages.
std::string Hex(std::uint32_t value);

}  // namespace fwtest
