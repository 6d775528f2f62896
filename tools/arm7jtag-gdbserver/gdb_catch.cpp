// Vector catch in the bridge: a breakpoint on each caught exception vector
// (the pattern where the vector is RAM, a free unit where it is ROM), the
// stop reported to GDB as the exception's signal, and a resume from the
// vector that steps its instruction with the catch lifted first, so the
// handler runs and the next exception is caught again.
#include "base/numbers.h"
#include "tools/arm7jtag-gdbserver/gdb_target.h"
#include "tools/common/unit_client.h"

namespace gdb {

using tools::Status;

Status GdbTarget::Catch(const std::vector<tools::CaughtVector>& vectors, std::string* text) {
    for (const tools::CaughtVector& v : vectors) {
        bool known = false;
        for (const Catching& c : catches_) known = known || c.vector.address == v.address;
        if (known) continue;
        bool ram = false;
        Status s = tools::PlaceVectorPattern(client_, breaks_, v.address, &ram);
        if (!s) return s;
        CatchHow how = CatchHow::Pattern;
        if (!ram) {
            if (Unit0Free()) {
                s = breaks_.SetHardware(v.address);
                how = CatchHow::Unit0;
            } else if (Unit1Free()) {
                s = tools::SetUnitBreak(client_, v.address);
                how = CatchHow::Unit1;
            } else {
                s = Status::Fail("the vector at " + base::Hex32(v.address) + " is read-only and no unit is free");
            }
            if (!s) return s;
        }
        catches_.push_back({v, how});
        *text += "catching the vector at " + base::Hex32(v.address) +
                 (how == CatchHow::Pattern ? " (pattern)\n"
                  : how == CatchHow::Unit0 ? " (unit 0)\n"
                                           : " (unit 1)\n");
    }
    return Status::Ok();
}

Status GdbTarget::CatchOff() {
    Status first;
    for (const Catching& c : catches_) {
        Status s = c.how == CatchHow::Pattern ? breaks_.ClearSoftware(c.vector.address)
                   : c.how == CatchHow::Unit0 ? breaks_.ClearHardware()
                                              : tools::ClearUnit(client_, 1);
        if (first) first = s;
    }
    catches_.clear();
    suspended_.reset();
    return first;
}

Status GdbTarget::SuspendCatchAtPc(bool* suspended) {
    *suspended = false;
    if (catches_.empty()) return Status::Ok();
    CoreRegisters r{};
    Status s = Registers(&r);
    if (!s) return s;
    for (const Catching& c : catches_) {
        if (c.vector.address != r[15]) continue;
        // A unit-0 catch gives way to the step by itself (the step borrows
        // unit 0 and puts the catch back).
        if (c.how == CatchHow::Pattern) s = breaks_.ClearSoftware(c.vector.address);
        if (c.how == CatchHow::Unit1) s = tools::ClearUnit(client_, 1);
        if (s) {
            suspended_ = c;
            *suspended = true;
        }
        return s;
    }
    return Status::Ok();
}

Status GdbTarget::RestoreSuspendedCatch() {
    if (!suspended_) return Status::Ok();
    const Catching c = *suspended_;
    suspended_.reset();
    if (c.how == CatchHow::Pattern) return breaks_.SetSoftware(c.vector.address, tools::BreakForm::ArmPattern);
    if (c.how == CatchHow::Unit1) return tools::SetUnitBreak(client_, c.vector.address);
    return Status::Ok();
}

}  // namespace gdb
