// A x16 CFI NOR part behind an external bus interface: CPU address bit 1 is
// the chip's A0 (chip word = (address - base) / 2), a halfword access is one
// chip cycle, a word access two (the lower address first, as the bus
// interface makes them), a byte write is no chip cycle at all (the part's
// commands are 16-bit writes; the interface does not pass it). In the
// board's byte order the halfword at the lower address is the low half of a
// word on a little-endian bus and the high half on a big-endian one, as for
// any memory: the array is kept in memory order, so reads of array data are
// plain memory reads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sim/flash/cfi_amd.h"
#include "sim/flash/flash_device.h"
#include "sim/flash/flash_store.h"
#include "sim/mem/memory.h"

namespace sim {

class CfiBusDevice final : public FlashDevice {
public:
    // The region [base, base + facts.size_bytes) must already be in memory.
    CfiBusDevice(Memory& memory, std::uint32_t base, const CfiPartFacts& facts, const std::uint64_t& now,
                 const CfiAmdPart::Timing& timing);

    bool Claims(std::uint32_t address) const override { return address - base_ < size_; }
    bool Read(BusCycle& cycle) override;
    bool Write(const BusCycle& cycle) override;
    void Sync() override { part_.Sync(); }
    std::uint64_t NextEvent() const override { return part_.NextEvent(); }

    FlashStore& Store() { return store_; }
    CfiAmdPart& Part() { return part_; }
    // Chip cycles the interface made, and byte writes it did not pass on.
    std::uint64_t ChipReads() const { return chipReads_; }
    std::uint64_t ChipWrites() const { return chipWrites_; }
    std::uint64_t ByteWritesDropped() const { return byteWrites_; }

private:
    std::uint32_t WordOf(std::uint32_t address) const { return (address - base_) >> 1; }
    std::uint16_t ChipRead(std::uint32_t address);
    void ChipWrite(std::uint32_t address, std::uint16_t data);
    // The halfword lane (0 = D15..D0, 16 = D31..D16) of address in the bus's byte order.
    unsigned HalfShift(std::uint32_t address) const;

    Memory& memory_;
    std::uint32_t base_;
    std::uint32_t size_;
    FlashStore store_;
    CfiAmdPart part_;
    std::uint64_t chipReads_ = 0, chipWrites_ = 0, byteWrites_ = 0;
};

}  // namespace sim
