#include "tests/sim/diff_common/fw_runner.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace fwtest {

namespace {

std::uint32_t SizeMask(unsigned size) { return size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1u; }

unsigned SizeOf(sim::Mas mas) {
    switch (mas) {
        case sim::Mas::Byte: return 1;
        case sim::Mas::Half: return 2;
        default: return 4;
    }
}

// The cycle budget of one instruction: the longest is an LDM of sixteen
// registers with the PC plus a wait for an exception entry.
constexpr std::uint64_t kMaxCyclesPerStep = 64;

}  // namespace

std::string FirmwarePath(const std::string& file) { return std::string(A7_FIRMWARE_DIR) + "/" + file; }

std::vector<CorpusEntry> ReadCorpus() {
    std::vector<CorpusEntry> corpus;
    std::ifstream in(FirmwarePath("corpus.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        CorpusEntry e;
        std::string order, priv, end;
        if (!(fields >> e.name >> order >> priv >> end)) continue;
        e.bigEndian = order == "be";
        e.privileged = priv == "privileged";
        e.spins = end == "spins";
        std::string uses;
        e.comms = (fields >> uses) && uses == "comms";
        corpus.push_back(e);
    }
    return corpus;
}

bool RecordingBus::Read(sim::BusCycle& cycle) {
    const bool ok = inner_.Read(cycle);
    // Data reads as the bus drove them (the whole word): a lockstep partner
    // is told what the devices answered.
    if (ok && cycle.type == sim::CycleType::Read)
        log_.push_back({cycle.type, cycle.address, SizeOf(cycle.mas), cycle.data});
    return ok;
}

bool RecordingBus::Write(const sim::BusCycle& cycle) {
    const bool ok = inner_.Write(cycle);
    if (ok) {
        const unsigned size = SizeOf(cycle.mas);
        // The core replicates the value over every lane of its size.
        log_.push_back({cycle.type, cycle.address, size, cycle.data & SizeMask(size)});
    }
    return ok;
}

SimRunner::SimRunner() { core.AttachCoprocessor(&ice); }

std::string SimRunner::Load(const CorpusEntry& entry) {
    const auto bytes = sim::ReadFileBytes(FirmwarePath(entry.name + ".elf"));
    if (!bytes) return "cannot read " + FirmwarePath(entry.name + ".elf");
    memory.SetBigEndian(entry.bigEndian);
    core.SetBigEndian(entry.bigEndian);
    const sim::ImageError e = sim::LoadElf(memory, *bytes, image);
    if (e != sim::ImageError::None) return std::string("ELF: ") + sim::ImageErrorText(e);
    if (image.bigEndian != entry.bigEndian) return "ELF byte order differs from the corpus list";
    timer.Reset();
    ice.Reset();
    core.Reset();
    core.SetIrq(false);
    if (core.Pc() != image.entry) return "the core does not start at the reset vector";
    lastCycles_ = core.Cycles();
    instructions = 0;
    return "";
}

bool SimRunner::Step() {
    // Cycle by cycle, as the target's glue clocks it, so that the IRQ line
    // the timer raises is seen at the instruction boundary it falls before.
    const std::uint64_t start = core.Instructions() + core.ExceptionsTaken();
    for (std::uint64_t i = 0; i < kMaxCyclesPerStep; ++i) {
        core.RunCycles(bus, 1);
        if (core.InDebug()) return false;
        const std::uint64_t now = core.Cycles();
        timer.Tick(now - lastCycles_);
        lastCycles_ = now;
        core.SetIrq(timer.IrqLine());
        if (core.Instructions() + core.ExceptionsTaken() != start && core.AtInstructionBoundary()) {
            ++instructions;
            return true;
        }
    }
    return false;
}

bool SimRunner::RunToDone(std::uint64_t maxInstructions) {
    for (std::uint64_t i = 0; i < maxInstructions; ++i) {
        if (AtDone()) return true;
        bus.Clear();
        if (!Step()) return false;
    }
    return AtDone();
}

bool SimRunner::TakeCommsWord(std::uint32_t* word) {
    if ((ice.ReadRegister(sim::kIceCommsCtrl, {}) & sim::kCommsW) == 0) return false;
    ice.UpdateChain2(std::uint64_t{sim::kIceCommsData} << 32);  // R/W = 0: read comms data
    *word = static_cast<std::uint32_t>(ice.CaptureChain2({}));
    ice.UpdateChain2(std::uint64_t{sim::kIceCommsCtrl} << 32);  // the next capture reads control
    return true;
}

ResultBlock SimRunner::Result() const {
    ResultBlock r{};
    for (unsigned i = 0; i < r.size(); ++i) r[i] = memory.Word(FW_RESULT_ADDR + 4 * i);
    return r;
}

std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

}  // namespace fwtest
