#include "tools/arm7jtag-gdbserver/gdb_flash.h"

#include <cstdio>

#include "base/numbers.h"
#include "tools/arm7jtag-gdbserver/gdb_memory_map.h"
#include "tools/arm7jtag-gdbserver/packet_args.h"

namespace gdb {

using tools::Status;

namespace {

// The text of a failure as GDB takes it ("E." and a message), also on stderr.
std::string Failure(const Status& s) {
    std::fprintf(stderr, "arm7jtag-gdbserver: %s\n", s.message().c_str());
    return "E." + s.message();
}

}  // namespace

const std::string& GdbFlash::MemoryMap() {
    if (map_.empty()) map_ = MemoryMapXml(flash_);
    return map_;
}

void GdbFlash::Forget() {
    erase_.clear();
    pieces_.clear();
}

std::string GdbFlash::Packet(const std::string& packet) {
    if (packet.rfind("vFlashErase:", 0) == 0) return Erase(packet.substr(12));
    if (packet.rfind("vFlashWrite:", 0) == 0) return Write(packet.substr(12));
    if (packet == "vFlashDone") return Done();
    return "";
}

std::string GdbFlash::Erase(const std::string& args) {
    std::uint32_t address = 0, length = 0;
    if (!ParseAddressLength(args, &address, &length)) return kErrorArgs;
    const std::optional<tools::BoardRegion> r = flash_.board().RegionAt(address);
    if (!r || r->kind != tools::RegionKind::Flash || !r->Holds(address, length))
        return Failure(Status::Fail("vFlashErase: " + base::Hex32(address) + " + " + std::to_string(length) +
                                    " is not inside one flash region"));
    erase_[r->base].push_back({address, length});
    return "OK";
}

std::string GdbFlash::Write(const std::string& args) {
    const std::size_t colon = args.find(':');
    std::uint32_t address = 0;
    if (colon == std::string::npos || !ParseAddress(args.substr(0, colon), &address)) return kErrorArgs;
    tools::FlashPiece piece{
        address, std::vector<std::uint8_t>(args.begin() + static_cast<std::ptrdiff_t>(colon) + 1, args.end())};
    if (piece.bytes.empty()) return "OK";
    const std::optional<tools::BoardRegion> r = flash_.board().RegionAt(address);
    if (!r || r->kind != tools::RegionKind::Flash || !r->Holds(address, piece.bytes.size()))
        return Failure(Status::Fail("vFlashWrite: " + base::Hex32(address) + " + " +
                                    std::to_string(piece.bytes.size()) + " is not inside one flash region"));
    std::vector<tools::FlashPiece>& list = pieces_[r->base];
    // GDB sends a segment in packets in order: one piece for the whole.
    if (!list.empty() && list.back().address + list.back().bytes.size() == address)
        list.back().bytes.insert(list.back().bytes.end(), piece.bytes.begin(), piece.bytes.end());
    else
        list.push_back(std::move(piece));
    return "OK";
}

std::string GdbFlash::Done() {
    std::map<std::uint32_t, bool> regions;
    for (const auto& [base, ranges] : erase_) regions[base] = true;
    for (const auto& [base, list] : pieces_) regions[base] = true;
    Status s;
    for (const auto& [base, unused] : regions) {
        tools::FlashDriver* d = nullptr;
        s = flash_.DriverAt(base, &d, true);
        if (s) s = tools::WriteFlash(*d, pieces_[base], &erase_[base], true);
        if (!s) break;
    }
    Forget();
    if (!s) return Failure(Status::Fail("vFlashDone: " + s.message()));
    return "OK";
}

bool GdbFlash::Monitor(const std::vector<std::string>& w, std::string* text) {
    Status s;
    text->clear();
    if (w.size() == 2 && w[1] == "info") {
        std::vector<tools::FlashDriver*> drivers;
        s = flash_.All(&drivers);
        for (std::size_t i = 0; s && i < drivers.size(); ++i) *text += drivers[i]->Describe();
    } else if (w.size() == 3 && w[1] == "erase" && w[2] == "all") {
        std::vector<tools::FlashDriver*> drivers;
        s = flash_.All(&drivers);
        for (std::size_t i = 0; s && i < drivers.size(); ++i) {
            s = drivers[i]->EraseAll();
            Status f = drivers[i]->Finish();
            if (s) s = f;
            if (s) *text += "erased the flash at " + base::Hex32(drivers[i]->geometry().base) + "\n";
        }
    } else if (w.size() == 4 && w[1] == "erase") {
        const auto address = base::ParseU32(w[2]);
        const auto length = base::ParseU32(w[3]);
        if (!address || !length || *length == 0) {
            *text = "usage: monitor flash erase ADDR LEN | monitor flash erase all\n";
            return false;
        }
        tools::FlashDriver* d = nullptr;
        s = flash_.DriverAt(*address, &d);
        if (s) s = d->Erase(*address, *length);
        if (d != nullptr) {
            Status f = d->Finish();
            if (s) s = f;
        }
        if (s) *text = "erased the sectors of " + base::Hex32(*address) + " + " + std::to_string(*length) + "\n";
    } else {
        *text = "usage: monitor flash info | monitor flash erase ADDR LEN | monitor flash erase all\n";
        return false;
    }
    if (!s) *text = s.message() + "\n";
    return s.ok();
}

}  // namespace gdb
