// What the tools know about the board behind the cable: its RAM, ROM and
// flash regions, the RAM they may borrow for routines that run on the
// target (the work area), and the byte order.
//
// One file format serves real and simulated boards: the simulated board's
// settings (arm7sim.ini) with the keys
//
//   ram=BASE:SIZE            RAM
//   rom=BASE:SIZE[,...]      read-only regions
//   flash=PART[@BASE][,file=PATH]
//                            a flash part the tools have a driver for
//                            (flash_parts.h): am29lv160db@BASE, at91sam7s256
//                            (whose SRAM becomes the RAM unless a later ram
//                            line sets it)
//   endian=little|big        byte order
//   work-area=BASE:SIZE      RAM the tools may use for routines; its
//                            contents are saved and put back around each use
//
// Every other key (image, irq, wait, ...) is the simulator's alone and is
// ignored here. `--board FILE` names such a file for both tools; with
// `--sim` the same file describes the simulated board itself. Without a
// file the simulated board's own configuration is used; for a real board
// nothing is known: no flash, no work area.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/flash/flash_parts.h"
#include "tools/common/status.h"

namespace tools {

enum class RegionKind { Ram, Rom, Flash };

struct BoardRegion {
    RegionKind kind = RegionKind::Ram;
    std::uint32_t base = 0;
    std::uint32_t size = 0;
    const FlashPartInfo* part = nullptr;  // flash regions: the part

    bool Contains(std::uint32_t address) const { return address - base < size; }
    // True when [address, address + length) lies wholly inside.
    bool Holds(std::uint32_t address, std::uint64_t length) const {
        return Contains(address) && address - base + length <= size;
    }
};

struct WorkArea {
    std::uint32_t base = 0;
    std::uint32_t size = 0;
};

class BoardDescription {
public:
    // Reads a description file (--board). Fails with a message naming the
    // file and line for a key of ours with a bad value, for a work area
    // outside the RAM and for overlapping regions.
    static Status FromFile(const std::string& path, BoardDescription* out);
    // The simulated board's own configuration: its ini file (ARM7SIM_INI,
    // else arm7sim.ini beside the tool), then the ARM7SIM_<KEY> variables,
    // which win, as the board reads them.
    static Status FromSimulatedBoard(BoardDescription* out);

    // Applies one key=value; keys the tools do not use are ignored (true).
    // False, with *error set, for a bad value.
    bool Apply(const std::string& key, const std::string& value, std::string* error);
    // Checks the whole: regions apart, the work area inside a RAM region.
    Status Check() const;

    // RAM first (the ram key, or the SRAM of a chip whose flash key comes
    // after it, as the simulated board takes them), then ROM, then flash.
    std::vector<BoardRegion> Regions() const;
    std::vector<BoardRegion> FlashRegions() const;
    // The region holding address, if any.
    std::optional<BoardRegion> RegionAt(std::uint32_t address) const;
    const std::optional<WorkArea>& work_area() const { return workArea_; }
    bool big_endian() const { return bigEndian_; }
    // Where the description came from, for messages ("board file x.ini",
    // "the simulated board", "no board description").
    const std::string& source() const { return source_; }
    // False for a real board without a description file: nothing is known.
    bool described() const { return described_; }

private:
    friend Status LoadBoardDescription(const std::string& file, bool simulated, BoardDescription* out);

    std::uint32_t ramBase_ = 0;
    std::uint32_t ramSize_ = 0x100000;  // the simulated board's default
    bool haveRam_ = false;
    std::vector<BoardRegion> rom_;
    std::optional<FlashPlacement> flash_;
    std::optional<WorkArea> workArea_;
    bool bigEndian_ = false;
    std::string source_ = "no board description";
    bool described_ = false;
};

Status LoadBoardDescription(const std::string& file, bool simulated, BoardDescription* out);

// The description a tool works with: the file when one is given, the
// simulated board's configuration for --sim, else the empty one. With --sim
// and a file, ARM7SIM_INI is set to it so the board is built from it too.

}  // namespace tools
