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
