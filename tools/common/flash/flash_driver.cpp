#include "tools/common/flash/flash_driver.h"

#include <algorithm>

#include "base/numbers.h"
#include "tools/common/dcc_stream.h"
#include "tools/common/flash/cfi_amd16_driver.h"
#include "tools/common/flash/efc_driver.h"
#include "tools/common/target_crc.h"
#include "tools/common/target_memory.h"

namespace tools {

FlashDriver::~FlashDriver() {
    Status ignored = Finish();
    (void)ignored;  // a failure here has no one left to tell
}

Status FlashDriver::Finish() {
    if (!routine_) return Status::Ok();
    Status s = routine_->End();
    routine_.reset();
    return s;
}

Status FlashDriver::ProgramByStream(TargetRoutine& r, const std::array<std::uint32_t, 5>& start,
                                    const StreamProtocol& protocol, std::uint32_t reserve, std::uint32_t address,
                                    const std::uint8_t* bytes, std::uint32_t length, std::uint32_t* done) {
    *done = 0;
    // A word of the program's in the channel would be taken for ours.
    if (std::uint32_t control = 0; !DccControl(context_.client, &control) || (control & 3u) != 0) return Status::Ok();
    if (reserve != 0)
        if (Status s = r.ReserveBuffer(reserve); !s) return s;
    auto confirm = [&](std::uint32_t at, std::uint32_t n) { Confirm(at, bytes + (at - address), n); };
    Status s =
        StreamWithPads(context_.client, r, start, protocol, address, bytes, length, done, confirm, &streamPadStep_);
    if (!s) {
        Status put = Finish();  // stopped where it is; nothing of the routine stays
        return put ? s : Status::Fail(s.message() + "; " + put.message());
    }
    return Status::Ok();
}

Status FlashDriver::PlacedRoutine(std::span<const std::uint8_t> code, TargetRoutine** routine,
                                  const TargetRoutine::Footprint* footprint) {
    if (!routine_) {
        const std::optional<WorkArea>& area = context_.board.work_area();
        if (!area)
            return Status::Fail("the flash at " + base::Hex32(region_.base) + " needs a routine on the target, and " +
                                context_.board.source() + " gives no work area (work-area=BASE:SIZE)");
        auto r = std::make_unique<TargetRoutine>(context_.client, *area, code, context_.breaks, footprint);
        Status s = r->Begin();
        if (!s) return s;
        routine_ = std::move(r);
    }
    *routine = routine_.get();
    return Status::Ok();
}

Status FlashDriver::CallRoutine(std::span<const std::uint8_t> code, const std::array<std::uint32_t, 5>& in,
                                std::chrono::milliseconds timeout, const char* what,
                                std::array<std::uint32_t, 4>* out) {
    TargetRoutine* r = nullptr;
    Status s = PlacedRoutine(code, &r);
    if (!s) return s;
    s = r->Call(in, timeout, out, what);
    if (!s) {
        // The core was stopped where it was; nothing of the routine stays.
        Status restored = Finish();
        return restored ? s : Status::Fail(s.message() + "; " + restored.message());
    }
    return s;
}

Status FlashDriver::Verify(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) {
    if (Confirmed(address, bytes, length)) return Status::Ok();
    if (const std::optional<WorkArea>& area = context_.board.work_area()) {
        // The CRC routine takes the work area: the flash routine leaves it first.
        if (Status s = Finish(); !s) return s;
        return VerifyOnTarget(context_.client, *area, context_.breaks, address, bytes, length);
    }
    std::vector<std::uint8_t> back;
    Status s = ReadTarget(context_.client, address, length, &back);
    if (!s) return Status::Fail("verify: reading flash at " + base::Hex32(address) + ": " + s.message());
    for (std::uint32_t i = 0; i < length; ++i)
        if (back[i] != bytes[i])
            return Status::Fail("verify: flash at " + base::Hex32(address + i) + " holds " +
                                base::Hex32(back[i]).substr(8) + ", not " + base::Hex32(bytes[i]).substr(8));
    return Status::Ok();
}

void FlashDriver::Confirm(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) {
    if (!confirmed_.empty() && confirmed_.back().address + confirmed_.back().bytes.size() == address)
        confirmed_.back().bytes.insert(confirmed_.back().bytes.end(), bytes, bytes + length);
    else
        confirmed_.push_back({address, std::vector<std::uint8_t>(bytes, bytes + length)});
}

bool FlashDriver::Confirmed(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) const {
    for (const Confirmation& c : confirmed_)
        if (address >= c.address && std::uint64_t{address} - c.address + length <= c.bytes.size())
            return std::equal(bytes, bytes + length, c.bytes.begin() + (address - c.address));
    return false;
}

void FlashDriver::Forget(std::uint32_t address, std::uint64_t length) {
    std::erase_if(confirmed_, [&](const Confirmation& c) {
        return c.address < address + length && address < std::uint64_t{c.address} + c.bytes.size();
    });
}

Status FlashDriver::Cover(std::uint32_t address, std::uint32_t length, std::uint32_t* first, std::uint32_t* end) const {
    const std::uint64_t last = std::uint64_t{address} + length;
    if (ProgramErases()) {
        const std::uint32_t unit = geometry_.writeUnit, base = geometry_.base;
        if (address < base || last - base > geometry_.size) return Status::Fail("no flash at " + base::Hex32(address));
        *first = (address - base) / unit * unit + base;
        *end = static_cast<std::uint32_t>((last - base + unit - 1) / unit * unit + base);
        return Status::Ok();
    }
    bool found = false;
    for (const FlashSector& sec : geometry_.sectors) {
        const std::uint64_t secEnd = std::uint64_t{sec.address} + sec.size;
        if (secEnd <= address || sec.address >= last) continue;
        if (!found) *first = sec.address;
        *end = static_cast<std::uint32_t>(secEnd);  // a part ends below 4 GiB
        found = true;
    }
    if (!found) return Status::Fail("no flash sector at " + base::Hex32(address));
    return Status::Ok();
}

Status FlashDriver::CheckRange(std::uint32_t address, std::uint64_t length, const char* what) const {
    if (length == 0) return Status::Ok();
    if (address < geometry_.base || address - geometry_.base + length > geometry_.size)
        return Status::Fail(std::string(what) + ": " + base::Hex32(address) + " + " + std::to_string(length) +
                            " is not inside the flash at " + base::Hex32(geometry_.base));
    for (const FlashSector& sec : geometry_.sectors)
        if (sec.locked && sec.address < address + length && address < std::uint64_t{sec.address} + sec.size)
            return Status::Fail(std::string(what) + ": the sector at " + base::Hex32(sec.address) + " is locked");
    return Status::Ok();
}

std::unique_ptr<FlashDriver> MakeFlashDriver(const FlashContext& context, const BoardRegion& region) {
    if (region.kind != RegionKind::Flash || region.part == nullptr) return nullptr;
    switch (region.part->kind) {
        case FlashKind::CfiAmd16: return std::make_unique<CfiAmd16Driver>(context, region);
        case FlashKind::Efc: return std::make_unique<EfcDriver>(context, region);
    }
    return nullptr;
}

}  // namespace tools
