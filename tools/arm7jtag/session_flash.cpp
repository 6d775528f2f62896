// The session's flash: the flash subcommand, and the part of a download
// that falls in flash.
#include "base/numbers.h"
#include "tools/arm7jtag/session.h"

namespace cli {

using tools::Status;

tools::FlashSet& Session::Flash() {
    static const tools::BoardDescription kNone;
    if (!flash_)
        flash_ = std::make_unique<tools::FlashSet>(tools::FlashContext{client_, board_ ? *board_ : kNone, &breaks_});
    return *flash_;
}

Status Session::FlashInfo() {
    std::vector<tools::FlashDriver*> drivers;
    Status s = Flash().All(&drivers);
    if (!s) return Context("flash info", s);
    for (tools::FlashDriver* d : drivers) std::fputs(d->Describe().c_str(), out_);
    return s;
}

Status Session::FlashErase(std::uint32_t address, std::uint32_t length) {
    tools::FlashDriver* d = nullptr;
    Status s = Flash().DriverAt(address, &d);
    std::uint32_t first = 0, end = 0;
    if (s) s = d->Cover(address, length, &first, &end);
    if (s) s = d->Erase(address, length);
    Status finished = d != nullptr ? d->Finish() : Status::Ok();
    if (s) s = finished;
    if (!s) return Context("flash erase", s);
    std::fprintf(out_, "erased %s..%s\n", base::Hex32(first).c_str(), base::Hex32(end - 1).c_str());
    return s;
}

Status Session::FlashEraseAll() {
    std::vector<tools::FlashDriver*> drivers;
    Status s = Flash().All(&drivers);
    for (std::size_t i = 0; s && i < drivers.size(); ++i) {
        s = drivers[i]->EraseAll();
        Status finished = drivers[i]->Finish();
        if (s) s = finished;
        if (s)
            std::fprintf(out_, "erased the flash at %s (%u KiB)\n", base::Hex32(drivers[i]->geometry().base).c_str(),
                         drivers[i]->geometry().size / 1024);
    }
    return Context("flash erase --all", s);
}

Status Session::WriteFlashPieces(const std::map<std::uint32_t, std::vector<tools::FlashPiece>>& pieces, bool verify,
                                 const char* what) {
    Status s = Flash().Write(pieces, verify);
    if (!s) return Context(what, s);
    for (const auto& [base, list] : pieces)
        for (const tools::FlashPiece& p : list)
            std::fprintf(out_, "flashed %zu bytes at %s%s\n", p.bytes.size(), base::Hex32(p.address).c_str(),
                         verify ? ", verified" : "");
    return s;
}

Status Session::FlashWrite(const tools::Image& image, bool verify) {
    std::map<std::uint32_t, std::vector<tools::FlashPiece>> pieces;
    std::vector<const tools::Segment*> ram;
    Status s = Flash().Split(image.segments, &pieces, &ram);
    if (s && !ram.empty())
        s = Status::Fail("the segment at " + base::Hex32(ram.front()->address) + " is not in flash (use download)");
    if (!s) return Context("flash write", s);
    return WriteFlashPieces(pieces, verify, "flash write");
}

}  // namespace cli
