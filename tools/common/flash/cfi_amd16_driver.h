// A CFI NOR part with the AMD command set, x16 on a 16-bit bus.
//
// Every command cycle of the part is a halfword store, which the library's
// memory commands (whole words, two chip cycles each) cannot make: the
// driver runs its routine (firmware/flash/cfi_amd16.S) in the board's work
// area for everything but reading the array. The part's identity comes from
// autoselect, its geometry and its timeouts from the CFI query table.
#pragma once

#include "firmware/flash/cfi_amd16_calls.h"
#include "tools/common/flash/flash_driver.h"

namespace tools {

// Operations of the driver's routine (firmware/flash/cfi_amd16.S) and its
// results in r0.
namespace cfi_amd16_routine {
enum Op : std::uint32_t {
    kOpProgram = CFI_OP_PROGRAM,
    kOpEraseSectors = CFI_OP_ERASE_SECTORS,
    kOpEraseChip = CFI_OP_ERASE_CHIP,
    kOpIdentify = CFI_OP_IDENTIFY,
    kOpProtection = CFI_OP_PROTECTION,
    kOpStream = CFI_OP_STREAM,
};
enum Result : std::uint32_t {
    kDone = CFI_DONE,
    kTimedOut = CFI_TIMED_OUT,
    kNotAsAsked = CFI_NOT_AS_ASKED,
    kHeaderLost = CFI_HEADER_LOST,
};
}  // namespace cfi_amd16_routine

struct CfiTiming {
    std::uint32_t programTypUs = 0, programMaxUs = 0;  // one word
    std::uint32_t eraseTypMs = 0, eraseMaxMs = 0;      // one sector
    std::uint32_t chipEraseTypMs = 0, chipEraseMaxMs = 0;
};

class CfiAmd16Driver final : public FlashDriver {
public:
    CfiAmd16Driver(const FlashContext& context, const BoardRegion& region) : FlashDriver(context, region) {}

    Status Probe() override;
    std::string Describe() const override;
    Status Erase(std::uint32_t address, std::uint32_t length) override;
    Status EraseAll() override;
    Status Program(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) override;

    std::uint16_t manufacturer() const { return manufacturer_; }
    std::uint16_t device() const { return device_; }
    const CfiTiming& timing() const { return timing_; }

private:
    Status Routine(TargetRoutine** routine);  // placed, for its buffer
    Status ParseQuery(const std::vector<std::uint8_t>& table);
    Status ReadProtection();
    // Runs one operation of the routine; *out gets r0-r3.
    Status Call(std::uint32_t op, std::uint32_t address, std::uint32_t count, std::chrono::milliseconds timeout,
                const char* what, std::array<std::uint32_t, 4>* out);
    std::uint16_t Half(const std::vector<std::uint8_t>& b, std::size_t word) const;
    // The routine's answer to a program: ok, or the failure at its address.
    static Status ProgramOutcome(const std::array<std::uint32_t, 4>& out);
    // How long programming halfwords may take before the routine is lost.
    std::chrono::milliseconds ProgramLimit(std::uint32_t halfwords) const;
    // Programs through the buffer, a call of the routine for each fill.
    Status ProgramBuffered(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length);
    // Programs from the front of the range through the comms channel
    // (cfi_amd16_stream.cpp); *done: the bytes the routine confirmed, its
    // checksum being of what the flash holds. Fewer than length (and ok)
    // when words were lost on the way or the channel is not free: the rest
    // is for the buffer.
    Status ProgramStreamed(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length,
                           std::uint32_t* done);

    std::uint16_t manufacturer_ = 0, device_ = 0;
    CfiTiming timing_;
    bool probed_ = false;
    bool reversed_ = false;  // the query table lists the erase blocks from the top
};

}  // namespace tools
