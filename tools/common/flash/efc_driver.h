// The embedded flash controller of an AT91SAM7S-class chip (EFC).
//
// A page's words go into the page latch by writes to the flash window, then
// MC_FCR starts the write page command (key 0x5A) and MC_FSR shows FRDY when
// it is done, PROGE for a bad command or key and LOCKE for a page in a
// locked region. A page write erases the page first (MC_FMR NEBP clear), so
// programming needs no erase of its own. With a work area a routine of ours
// does this on the target for pages written into a RAM buffer on the fast
// path; without one the host does it page by page.
#pragma once

#include "tools/common/flash/flash_driver.h"
#include "tools/common/target_words.h"

namespace tools {

class EfcDriver final : public FlashDriver {
public:
    EfcDriver(const FlashContext& context, const BoardRegion& region)
        : FlashDriver(context, region), words_(context.client) {}

    Status Probe() override;
    std::string Describe() const override;
    Status Erase(std::uint32_t address, std::uint32_t length) override;
    Status EraseAll() override;
    Status Program(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) override;
    bool ProgramErases() const override { return true; }

private:
    // Host-side limit on a page write (the part: about 6 ms); the host
    // gives up far beyond it.
    static constexpr auto kPageTimeout = std::chrono::milliseconds(2000);

    // Starts a command and waits for FRDY; fails on PROGE and LOCKE,
    // naming address.
    Status Command(std::uint32_t command, std::uint32_t page, std::uint32_t address, const char* what);
    Status WritePage(std::uint32_t page, const std::uint8_t* bytes, const char* what);
    // Pages through the routine in the work area (firmware/flash/efc_sam7.S).
    Status ProgramByRoutine(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length);
    // Pages from the front of the range through the comms channel, straight
    // into the latch (efc_stream.cpp); *done: the bytes the routine
    // confirmed by the checksum of what the flash holds. Fewer than length
    // (and ok) when words were lost or the channel is not free.
    Status ProgramStreamed(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length,
                           std::uint32_t* done);
    // The routine's failure as its registers give it.
    static Status RoutineOutcome(const std::array<std::uint32_t, 4>& out);

    TargetWords words_;  // the controller's registers, in the target's byte order
    std::uint32_t cidr_ = 0;
    std::uint32_t fsr_ = 0;
    bool probed_ = false;
};

}  // namespace tools
