#include "tools/common/board_description.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "base/numbers.h"
#include "sim/target/config_text.h"
#include "tools/common/library.h"
#include "tools/common/sim_options.h"

namespace tools {

namespace {

constexpr const char* kSimPrefix = "ARM7SIM_";
constexpr const char* kSimIniName = "arm7sim.ini";
// The simulator's keys that describe what the tools see; the variables
// ARM7SIM_<KEY> win over the file for the simulated board.
constexpr const char* kSharedKeys[] = {"ram", "rom", "endian", "flash"};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string RegionText(const BoardRegion& r) {
    return base::Hex32(r.base) + ".." + base::Hex32(static_cast<std::uint32_t>(r.base + (r.size - 1)));
}

const char* KindName(RegionKind k) {
    switch (k) {
        case RegionKind::Ram: return "RAM";
        case RegionKind::Rom: return "ROM";
        case RegionKind::Flash: return "flash";
    }
    return "?";
}

bool Overlap(const BoardRegion& a, const BoardRegion& b) {
    return std::uint64_t{a.base} < std::uint64_t{b.base} + b.size &&
           std::uint64_t{b.base} < std::uint64_t{a.base} + a.size;
}

// Reads key=value lines as the simulated board does. strict: a bad value
// of one of our keys fails (a --board file); otherwise it is skipped, as the
// board skips it.
Status ApplyLines(std::istream& in, const std::string& name, bool strict, BoardDescription* d) {
    std::string line, key, value, error;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!sim::SplitSettingLine(line, &key, &value)) continue;
        if (!d->Apply(Lower(key), value, &error) && strict)
            return Status::Fail(name + ":" + std::to_string(number) + ": " + error);
    }
    return Status::Ok();
}

}  // namespace

bool BoardDescription::Apply(const std::string& key, const std::string& value, std::string* error) {
    // ram, rom and endian (and the work area, written as a region) are read
    // by the simulated board's own parser, so both read the same board.
    sim::TargetConfig scratch;
    if (key == "ram" || key == "work-area") {
        if (!sim::ApplyTargetSetting(scratch, "ram", value)) {
            *error = "bad value for " + key + ": " + value + " (BASE:SIZE)";
            return false;
        }
        if (key == "ram") {
            ramBase_ = scratch.ram_base;
            ramSize_ = scratch.ram_size;
            haveRam_ = true;
        } else {
            workArea_ = WorkArea{scratch.ram_base, scratch.ram_size};
        }
        return true;
    }
    if (key == "rom") {
        if (!sim::ApplyTargetSetting(scratch, key, value)) {
            *error = "bad value for rom: " + value + " (BASE:SIZE[,BASE:SIZE...])";
            return false;
        }
        rom_.clear();
        for (const sim::MemRegion& r : scratch.read_only) rom_.push_back({RegionKind::Rom, r.base, r.size, nullptr});
        return true;
    }
    if (key == "endian") {
        if (!sim::ApplyTargetSetting(scratch, key, value)) {
            *error = "bad value for endian: " + value + " (little or big)";
            return false;
        }
        bigEndian_ = scratch.big_endian;
        return true;
    }
    if (key == "flash") {
        // The simulated board's own reading of the key; the part's
        // geometry comes from the tools' table of parts.
        if (!sim::ApplyTargetSetting(scratch, key, value)) {
            *error =
                "bad value for flash: " + value + " (" + FlashPartNames() + ", each optionally ,file=PATH; or none)";
            return false;
        }
        if (scratch.flash.kind == sim::FlashKind::None) {
            flash_.reset();
            return true;
        }
        const FlashPartInfo* part = FindFlashPart(sim::FlashKindName(scratch.flash.kind));
        if (part == nullptr) {
            *error = std::string("no driver for the flash part ") + sim::FlashKindName(scratch.flash.kind);
            return false;
        }
        const std::uint32_t base = part->needsBase ? scratch.flash.base : part->base;
        if (std::uint64_t{base} + part->size > 0x100000000ull) {
            *error = std::string(part->name) + " at " + base::Hex32(base) + " runs past the end of the address space";
            return false;
        }
        flash_ = FlashPlacement{part, base};
        if (part->ramSize != 0) {  // the chip's SRAM is the RAM, as the board takes it (a later ram line wins)
            ramBase_ = part->ramBase;
            ramSize_ = part->ramSize;
            haveRam_ = true;
        }
        return true;
    }
    return true;  // the simulator's own keys: nothing the tools use
}

std::vector<BoardRegion> BoardDescription::Regions() const {
    std::vector<BoardRegion> ram, flash;
    if (haveRam_) ram.push_back({RegionKind::Ram, ramBase_, ramSize_, nullptr});
    if (flash_) {
        const FlashPartInfo* part = flash_->part;
        flash.push_back({RegionKind::Flash, flash_->base, part->size, part});
    }
    auto byAddress = [](const BoardRegion& a, const BoardRegion& b) { return a.base < b.base; };
    std::sort(ram.begin(), ram.end(), byAddress);
    std::vector<BoardRegion> rom = rom_;
    std::sort(rom.begin(), rom.end(), byAddress);
    std::vector<BoardRegion> all = ram;
    all.insert(all.end(), rom.begin(), rom.end());
    all.insert(all.end(), flash.begin(), flash.end());
    return all;
}

std::vector<BoardRegion> BoardDescription::FlashRegions() const {
    std::vector<BoardRegion> out;
    for (const BoardRegion& r : Regions())
        if (r.kind == RegionKind::Flash) out.push_back(r);
    return out;
}

std::optional<BoardRegion> BoardDescription::RegionAt(std::uint32_t address) const {
    // Flash and ROM before RAM: a part's window is what the address reaches.
    std::vector<BoardRegion> all = Regions();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->Contains(address)) return *it;
    return std::nullopt;
}

Status BoardDescription::Check() const {
    const std::vector<BoardRegion> all = Regions();
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j)
            if (Overlap(all[i], all[j]))
                return Status::Fail(source_ + ": " + KindName(all[i].kind) + " " + RegionText(all[i]) + " overlaps " +
                                    KindName(all[j].kind) + " " + RegionText(all[j]));
    if (workArea_) {
        const WorkArea& w = *workArea_;
        if (w.base % 4 != 0 || w.size % 4 != 0)
            return Status::Fail(source_ + ": the work area must start and end on a word boundary");
        bool inRam = false;
        for (const BoardRegion& r : all)
            if (r.kind == RegionKind::Ram && r.Holds(w.base, w.size)) inRam = true;
        if (!inRam)
            return Status::Fail(source_ + ": the work area " + RegionText({RegionKind::Ram, w.base, w.size, nullptr}) +
                                " is not inside the RAM");
    }
    return Status::Ok();
}

Status BoardDescription::FromFile(const std::string& path, BoardDescription* out) {
    std::ifstream in(path);
    if (!in) return Status::Fail("cannot read the board description " + path);
    BoardDescription d;
    d.source_ = "board file " + path;
    d.described_ = true;
    Status s = ApplyLines(in, path, true, &d);
    if (!s) return s;
    if (s = d.Check(); !s) return s;
    *out = d;
    return Status::Ok();
}

Status BoardDescription::FromSimulatedBoard(BoardDescription* out) {
    BoardDescription d;
    d.source_ = "the simulated board";
    d.described_ = true;
    d.haveRam_ = true;  // the board always has its RAM (default 0:0x100000)
    const char* ini = std::getenv("ARM7SIM_INI");
    const std::string path = ini != nullptr && *ini ? std::string(ini) : ExecutableFolder() + kSimIniName;
    std::ifstream in(path);
    if (in) {
        Status s = ApplyLines(in, path, false, &d);
        if (!s) return s;
    }
    for (const char* key : kSharedKeys) {
        std::string name = kSimPrefix;
        for (const char* p = key; *p; ++p) name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        std::string error;
        if (const char* v = std::getenv(name.c_str())) d.Apply(key, v, &error);  // the board skips a bad one too
    }
    if (Status s = d.Check(); !s) return s;
    *out = d;
    return Status::Ok();
}

Status LoadBoardDescription(const std::string& file, bool simulated, BoardDescription* out) {
    if (!simulated) {
        if (file.empty()) {
            *out = BoardDescription();
            return Status::Ok();
        }
        return BoardDescription::FromFile(file, out);
    }
    if (!file.empty()) {
        // The file is checked as ours first, then the board is built from it.
        BoardDescription check;
        if (Status s = BoardDescription::FromFile(file, &check); !s) return s;
        if (!SetEnvironment("ARM7SIM_INI", file)) return Status::Fail("cannot set ARM7SIM_INI");
    }
    Status s = BoardDescription::FromSimulatedBoard(out);
    if (s && !file.empty()) out->source_ = "board file " + file;
    return s;
}

}  // namespace tools
