#include "tools/common/breakpoints.h"

#include "base/numbers.h"
#include "tools/common/pattern_break.h"

namespace tools {

Status BreakpointBook::SetSoftware(std::uint32_t address, BreakForm form, std::uint32_t* replaced) {
    auto it = software_.find(address);
    if (it != software_.end()) {
        if (replaced != nullptr) *replaced = it->second.replaced;
        return Status::Ok();
    }
    SoftwareBreak b;
    b.form = form;
    Status s;
    if (form == BreakForm::Library) {
        // The library writes the form of the state the core is halted in.
        b.thumb = client_.GetStatus().thumb();
        s = client_.SetSoftwareBreak(address, &b.replaced);
        // The library refuses a breakpoint whose pattern its read-back did
        // not find (or memory that is not there) with the write's bus
        // error, the core still halted; a failed batch would have released
        // it, and an odd address is refused as a parameter.
        if (!s && address % 2 == 0 && client_.GetStatus().halted())
            s = Status::Fail(PatternNotTakenText(address) + ": " + s.message());
    } else {
        const std::uint32_t size = form == BreakForm::ThumbPattern ? kThumbInstructionBytes : kArmInstructionBytes;
        s = InsertPatternBreak(client_, address, size, &b.saved);
    }
    if (!s) return s;
    if (replaced != nullptr) *replaced = b.replaced;
    software_[address] = std::move(b);
    return s;
}

Status BreakpointBook::Remove(std::uint32_t address, const SoftwareBreak& b) {
    if (b.form == BreakForm::Library) return client_.ClearSoftwareBreak(address, b.replaced);
    return RemovePatternBreak(client_, address, b.saved);
}

Status BreakpointBook::ClearSoftware(std::uint32_t address) {
    auto it = software_.find(address);
    if (it == software_.end()) return Status::Ok();
    Status s = Remove(address, it->second);
    if (s) software_.erase(it);
    return s;
}

Status BreakpointBook::ClearAllSoftware() {
    Status first = Status::Ok();
    for (auto it = software_.begin(); it != software_.end(); it = software_.erase(it)) {
        Status s = Remove(it->first, it->second);
        if (!s && first)
            first = Status::Fail("clearing the breakpoint at " + base::Hex32(it->first) + ": " + s.message());
    }
    return first;
}

void BreakpointBook::ForEachSpan(const std::function<void(const SavedSpan&)>& each) const {
    for (const auto& [at, b] : software_) {
        if (b.form != BreakForm::Library) {
            each({at, b.saved.data(), static_cast<std::uint32_t>(b.saved.size())});
            continue;
        }
        // The replaced word is the aligned word's bytes in address order,
        // first byte lowest; the breakpoint covers all of it (ARM) or the
        // halfword at its address (Thumb).
        std::uint8_t word[4];
        for (int k = 0; k < 4; ++k) word[k] = static_cast<std::uint8_t>(b.replaced >> (8 * k));
        const std::uint32_t first = b.thumb ? (at & 2u) : 0;
        const std::uint32_t count = b.thumb ? kThumbInstructionBytes : kArmInstructionBytes;
        each({(at & ~3u) + first, word + first, count});
    }
}

Status BreakpointBook::SetHardware(std::uint32_t address) {
    if (hardware_ && *hardware_ != address)
        return Status::Fail("the one hardware breakpoint is in use at " + base::Hex32(*hardware_) +
                            " (clear it first)");
    Status s = client_.SetHardwareBreak(address);
    if (s) hardware_ = address;
    return s;
}

Status BreakpointBook::ClearHardware() {
    if (!hardware_) return Status::Ok();
    Status s = client_.ClearHardwareBreak();
    if (s) hardware_.reset();
    return s;
}

Status BreakpointBook::RestoreHardware() {
    if (hardware_) return client_.SetHardwareBreak(*hardware_);
    return client_.ClearHardwareBreak();
}

}  // namespace tools
