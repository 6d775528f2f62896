// One flash driver per kind of part behind one interface, for the CLI and
// the GDB bridge alike: probe, erase a range, program a range, verify.
//
// Drivers are built from the library's commands only (register and memory
// writes, the hardware breakpoint, run, stop, the status word). Every
// failure names the flash address it happened at; a driver reports nothing
// as done that it has not seen done.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tools/common/board_description.h"
#include "tools/common/breakpoints.h"
#include "tools/common/flash/routine_stream.h"
#include "tools/common/flash/target_routine.h"
#include "tools/common/jtag_client.h"

namespace tools {

struct FlashSector {
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    bool locked = false;
};

struct FlashGeometry {
    std::uint32_t base = 0;
    std::uint32_t size = 0;
    std::vector<FlashSector> sectors;  // by address, covering [base, base + size)
    std::uint32_t writeUnit = 2;       // programming granule (bytes)
};

// What a driver works with.
struct FlashContext {
    JtagClient& client;
    const BoardDescription& board;
    BreakpointBook* breaks = nullptr;  // whose hardware breakpoint a routine hands back
};

class FlashDriver {
public:
    virtual ~FlashDriver();

    // Identifies the part and reads its geometry and lock state.
    virtual Status Probe() = 0;
    const FlashGeometry& geometry() const { return geometry_; }
    // Lines for "flash info": part, geometry, timing, lock state.
    virtual std::string Describe() const = 0;

    // Erases every sector the range touches.
    virtual Status Erase(std::uint32_t address, std::uint32_t length) = 0;
    virtual Status EraseAll() = 0;
    // Programs erased flash; address and length in whole write units.
    virtual Status Program(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) = 0;
    // True when programming a unit erases it first by itself (a page
    // write): then no separate erase is needed for what is programmed.
    virtual bool ProgramErases() const { return false; }
    // Ends what the operations share (a routine placed in the work area is
    // taken out, the registers put back). Also done by the destructor.
    virtual Status Finish();

    // Checks the range holds bytes: by the target's CRC where the board has
    // a work area (reading back only on a mismatch), else by reading back
    // (fast reads); a failure names the first address that differs.
    Status Verify(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length);

    // The erase blocks covering [address, address + length): sectors, or
    // for a driver whose page writes erase, pages.
    Status Cover(std::uint32_t address, std::uint32_t length, std::uint32_t* first, std::uint32_t* end) const;
    JtagClient& context_client() const { return context_.client; }

protected:
    explicit FlashDriver(const FlashContext& context, const BoardRegion& region) : context_(context), region_(region) {}
    // Checks the range lies in the part and names the first locked sector
    // it touches.
    Status CheckRange(std::uint32_t address, std::uint64_t length, const char* what) const;

    // The driver's routine in the work area, placed at the first use and
    // kept until Finish; fails with a message when the board has no work area.
    // footprint: what the routine touches, null for the full set (TargetRoutine).
    Status PlacedRoutine(std::span<const std::uint8_t> code, TargetRoutine** routine,
                         const TargetRoutine::Footprint* footprint = nullptr);
    // Runs it (r0-r4 = in, *out = r0-r3); a routine that fails is taken out
    // at once, so the core is as it was.
    Status CallRoutine(std::span<const std::uint8_t> code, const std::array<std::uint32_t, 5>& in,
                       std::chrono::milliseconds timeout, const char* what, std::array<std::uint32_t, 4>* out);
    TargetRoutine* routine() const { return routine_.get(); }

    // Flash a routine's own check confirmed (the stream's checksums of what
    // the flash holds): Verify has nothing left to do there, as long as
    // nothing erased or programmed it since.
    void Confirm(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length);
    bool Confirmed(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) const;
    // Confirmations of flash that [address, address + length) changes are dropped.
    void Forget(std::uint32_t address, std::uint64_t length);
    void ForgetAll() { confirmed_.clear(); }
    // Programs from the front of the range through the comms channel by the
    // routine r, already placed (routine_stream.h); start: its registers for
    // the stream operation; reserve: bytes of its buffer the stream uses (0:
    // none). *done: the bytes it confirmed by the checksum of what the flash
    // holds, each confirmed for Verify. Fewer than length (and ok) when words
    // were lost or the channel is not free: the rest is the caller's. On a
    // failure the routine is taken out, so the core is as it was.
    Status ProgramByStream(TargetRoutine& r, const std::array<std::uint32_t, 5>& start, const StreamProtocol& protocol,
                           std::uint32_t reserve, std::uint32_t address, const std::uint8_t* bytes,
                           std::uint32_t length, std::uint32_t* done);

    FlashContext context_;
    BoardRegion region_;
    FlashGeometry geometry_;

private:
    std::unique_ptr<TargetRoutine> routine_;
    // Which pad bits kept the routine's stream fed, for the next range.
    int streamPadStep_ = 0;
    struct Confirmation {
        std::uint32_t address;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Confirmation> confirmed_;
};

// The driver for a flash region of the board description.
std::unique_ptr<FlashDriver> MakeFlashDriver(const FlashContext& context, const BoardRegion& region);

}  // namespace tools
