#include "tools/common/flash/flash_set.h"

#include "base/numbers.h"

namespace tools {

std::string FlashSet::NoFlash() const {
    const std::string hint = "a board description names it: --board FILE with flash=" + FlashPartNames();
    if (!context_.board.described()) return "no board description given, so no flash is known (" + hint + ")";
    return context_.board.source() + " has no flash (" + hint + ")";
}

Status FlashSet::DriverAt(std::uint32_t address, FlashDriver** driver, bool keepRoutine) {
    for (const BoardRegion& r : context_.board.FlashRegions()) {
        if (!r.Contains(address)) continue;
        auto& slot = drivers_[r.base];
        if (!slot) {
            std::unique_ptr<FlashDriver> d = MakeFlashDriver(context_, r);
            if (!d) return Status::Fail("no driver for the flash at " + base::Hex32(r.base));
            Status s = d->Probe();
            Status finished = keepRoutine && s ? Status::Ok() : d->Finish();
            if (!s) return s;
            if (!finished) return finished;
            slot = std::move(d);
        }
        *driver = slot.get();
        return Status::Ok();
    }
    if (!Any()) return Status::Fail(NoFlash());
    return Status::Fail(base::Hex32(address) + " is in no flash region of " + context_.board.source());
}

Status FlashSet::All(std::vector<FlashDriver*>* drivers) {
    if (!Any()) return Status::Fail(NoFlash());
    drivers->clear();
    for (const BoardRegion& r : context_.board.FlashRegions()) {
        FlashDriver* d = nullptr;
        if (Status s = DriverAt(r.base, &d); !s) return s;
        drivers->push_back(d);
    }
    return Status::Ok();
}

Status FlashSet::Split(const std::vector<Segment>& segments, std::map<std::uint32_t, std::vector<FlashPiece>>* flash,
                       std::vector<const Segment*>* ram) const {
    for (const Segment& seg : segments) {
        if (seg.bytes.empty()) continue;
        const std::optional<BoardRegion> r = context_.board.RegionAt(seg.address);
        const std::optional<BoardRegion> last =
            context_.board.RegionAt(static_cast<std::uint32_t>(seg.address + (seg.bytes.size() - 1)));
        const bool special = (r && r->kind != RegionKind::Ram) || (last && last->kind != RegionKind::Ram);
        const std::string what =
            "the segment at " + base::Hex32(seg.address) + " (" + std::to_string(seg.bytes.size()) + " bytes)";
        if (special && (!r || !r->Holds(seg.address, seg.bytes.size())))
            return Status::Fail(what + " runs out of its region of " + context_.board.source());
        if (r && r->kind == RegionKind::Rom)
            return Status::Fail(what + " is in ROM at " + base::Hex32(r->base) + ", which cannot be written");
        if (r && r->kind == RegionKind::Flash) {
            (*flash)[r->base].push_back({seg.address, seg.bytes});
            continue;
        }
        ram->push_back(&seg);
    }
    return Status::Ok();
}

Status FlashSet::Write(const std::map<std::uint32_t, std::vector<FlashPiece>>& flash, bool verify) {
    for (const auto& [base, pieces] : flash) {
        FlashDriver* d = nullptr;
        if (Status s = DriverAt(base, &d, true); !s) return s;
        if (Status s = WriteFlash(*d, pieces, nullptr, verify); !s) return s;
    }
    return Status::Ok();
}

}  // namespace tools
