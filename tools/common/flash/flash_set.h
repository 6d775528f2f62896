// The flash of a board: one driver per flash region of its description,
// made when first needed, and the split of an image into what goes to
// flash, what to RAM and what cannot be written at all (ROM).
#pragma once

#include <map>
#include <memory>

#include "tools/common/flash/flash_writer.h"
#include "tools/common/image.h"

namespace tools {

class FlashSet {
public:
    explicit FlashSet(const FlashContext& context) : context_(context) {}

    const BoardDescription& board() const { return context_.board; }
    bool Any() const { return !context_.board.FlashRegions().empty(); }
    // The message for a board without flash.
    std::string NoFlash() const;

    // The driver of the flash holding address (probed); fails when the
    // address is in no flash region.
    // keepRoutine: a first probe leaves the driver's routine placed, for a
    // caller that programs next and ends with Finish (WriteFlash does).
    Status DriverAt(std::uint32_t address, FlashDriver** driver, bool keepRoutine = false);
    // Every flash region's driver, probed.
    Status All(std::vector<FlashDriver*>* drivers);

    // Sorts segments: those in flash become pieces per flash region (by its
    // base), the others stay for RAM. A segment in ROM, or one that runs out
    // of its region, fails with a message naming it.
    Status Split(const std::vector<Segment>& segments, std::map<std::uint32_t, std::vector<FlashPiece>>* flash,
                 std::vector<const Segment*>* ram) const;
    // Writes the pieces of every region (erase, program, verify).
    Status Write(const std::map<std::uint32_t, std::vector<FlashPiece>>& flash, bool verify);

private:
    FlashContext context_;
    std::map<std::uint32_t, std::unique_ptr<FlashDriver>> drivers_;  // by region base
};

}  // namespace tools
