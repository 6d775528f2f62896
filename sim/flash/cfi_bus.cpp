// A x16 CFI part on the external bus: CPU cycles to chip cycles.
#include "sim/flash/cfi_bus.h"

namespace sim {

CfiBusDevice::CfiBusDevice(Memory& memory, std::uint32_t base, const CfiPartFacts& facts, const std::uint64_t& now,
                           const CfiAmdPart::Timing& timing)
    : memory_(memory),
      base_(base),
      size_(facts.size_bytes),
      store_(memory, base, facts.size_bytes),
      part_(facts, store_, now, timing) {
    store_.FillErased();
}

unsigned CfiBusDevice::HalfShift(std::uint32_t address) const {
    const bool upper = ((address & 2) != 0) != memory_.BigEndian();
    return upper ? 16 : 0;
}

std::uint16_t CfiBusDevice::ChipRead(std::uint32_t address) {
    ++chipReads_;
    return part_.Read(WordOf(address));
}

void CfiBusDevice::ChipWrite(std::uint32_t address, std::uint16_t data) {
    ++chipWrites_;
    part_.Write(WordOf(address), data);
}

bool CfiBusDevice::Read(BusCycle& cycle) {
    part_.Sync();
    if (part_.ReadsArray()) {
        // Array data: what the cells hold, as any memory drives it.
        chipReads_ += cycle.mas == Mas::Word ? 2 : 1;
        return memory_.Read(cycle);
    }
    if (cycle.mas == Mas::Word) {
        const std::uint32_t a = cycle.address & ~3u;
        const std::uint32_t first = ChipRead(a);
        const std::uint32_t second = ChipRead(a + 2);
        cycle.data = (first << HalfShift(a)) | (second << HalfShift(a + 2));
        return true;
    }
    // One chip cycle; the halfword is driven on both halves of the bus and
    // the core takes the lane it wants.
    const std::uint32_t v = ChipRead(cycle.address & ~1u);
    cycle.data = v | (v << 16);
    return true;
}

bool CfiBusDevice::Write(const BusCycle& cycle) {
    switch (cycle.mas) {
        case Mas::Byte: ++byteWrites_; return true;
        case Mas::Half: {
            const std::uint32_t a = cycle.address & ~1u;
            ChipWrite(a, static_cast<std::uint16_t>(cycle.data >> HalfShift(a)));
            return true;
        }
        default: {
            const std::uint32_t a = cycle.address & ~3u;
            ChipWrite(a, static_cast<std::uint16_t>(cycle.data >> HalfShift(a)));
            ChipWrite(a + 2, static_cast<std::uint16_t>(cycle.data >> HalfShift(a + 2)));
            return true;
        }
    }
}

}  // namespace sim
