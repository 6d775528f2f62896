#include "tools/arm7jtag-gdbserver/gdb_target.h"

#include <cstdio>

#include "base/numbers.h"
#include "tools/arm7jtag-gdbserver/interrupt_latch.h"
#include "tools/arm7jtag-gdbserver/target_xml.h"
#include "tools/common/target_crc.h"
#include "tools/common/target_memory.h"
#include "tools/common/verify.h"
#include "tools/common/unit_client.h"
#include "tools/common/work_area.h"

namespace gdb {

using tools::Status;

// The snapshot is the library's "usr" bank as it comes.
static_assert(kCoreWords == tools::kUsrBankWords && kCoreCpsr == tools::kUsrBankCpsr);

namespace {

// GDB's breakpoint kinds: the instruction's size in bytes; 3 is a 32-bit
// Thumb instruction, which on this core is only the BL pair (GDB's ARM
// GNU/Linux ABI, Debian's default, asks for it).
constexpr int kKindThumb = 2;
constexpr int kKindThumb32 = 3;
constexpr int kKindArm = 4;

const char* const kCoreNames[kRegPc + 1] = {"r0", "r1", "r2",  "r3",  "r4",  "r5", "r6", "r7",
                                            "r8", "r9", "r10", "r11", "r12", "sp", "lr", "pc"};

}  // namespace

GdbTarget::GdbTarget(tools::JtagClient& client)
    : client_(client),
      breaks_(client),
      words_(client, [this](std::uint32_t address, std::uint32_t length,
                            std::vector<std::uint8_t>* bytes) { return ReadMemory(address, length, bytes); }),
      gather_([this](std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
          return SendWrite(address, bytes);
      }) {}

Status GdbTarget::HaltCore(bool inPlace) {
    regs_.reset();
    tools::TargetStatus st = client_.GetStatus();
    if (st.halted()) return Status::Ok();
    if (st.session() == JTAG_SESSION_RUNNING) return StopSession();
    if (inPlace) return tools::HaltInPlace(client_, client_.big_endian(), nullptr);
    return client_.Attach(client_.big_endian());
}

Status GdbTarget::Registers(CoreRegisters* regs) {
    if (!regs_) {
        std::vector<std::uint32_t> words;
        Status s = client_.ReadBank("usr", &words);
        if (!s) return s;
        if (words.size() != kCoreWords)
            return Status::Fail("register bank of " + std::to_string(words.size()) + " words");
        CoreRegisters r{};
        for (std::size_t i = 0; i < r.size(); ++i) r[i] = words[i];
        regs_ = r;
    }
    *regs = *regs_;
    if (shownPc_) (*regs)[15] = *shownPc_;
    return Status::Ok();
}

Status GdbTarget::WriteRegister(int regno, std::uint32_t value) {
    std::string name;
    if (regno >= 0 && regno <= kRegPc)
        name = kCoreNames[regno];
    else if (regno == kRegCpsr)
        name = "cpsr";
    else if (regno >= kRegFirstFpa && regno <= kRegFps)
        return Status::Ok();  // no FPA on this core
    else
        return Status::Fail("no register " + std::to_string(regno));
    if (shownPc_) {
        if (regno == 15 && value == *shownPc_) return Status::Ok();  // GDB writes back what it was shown
        shownPc_.reset();  // a register changed by hand: the program goes on from what the core holds
    }
    regs_.reset();
    return client_.SetRegister(name, value);
}

Status GdbTarget::ReadMemory(std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>* bytes) {
    if (Status s = FlushWrites(); !s) return s;
    Status s = tools::ReadTarget(client_, address, length, bytes);
    if (!s) return s;
    breaks_.ShowSaved(address, bytes);
    tools::ShowSavedAll(saved_, address, bytes);
    return s;
}

Status GdbTarget::WriteMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    return gather_.Write(address, bytes);
}

Status GdbTarget::SendWrite(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    Status s = tools::WriteTarget(client_, address, bytes.data(), length, false);
    if (!s || !verifyWrites_) return s;
    if (length >= WriteGather::kRunBytes && !verifyLoads_) return s;  // GDB's compare-sections checks a load
    if (length >= WriteGather::kRunBytes && workArea_ && !tools::WorkAreaOverlaps(*workArea_, address, length)) {
        regs_.reset();  // the routine's run takes a new snapshot
        return tools::VerifyOnTarget(client_, *workArea_, &breaks_, address, bytes.data(), length);
    }
    return tools::VerifyTarget(client_, address, bytes.data(), length);
}

void GdbTarget::OnTargetCrc(std::uint32_t address, std::uint32_t length, std::optional<std::uint32_t>* crc,
                            std::function<bool()> interrupt, bool* interrupted) {
    crc->reset();
    *interrupted = false;
    if (!workArea_ || tools::WorkAreaOverlaps(*workArea_, address, length) || !FlushWrites()) return;
    // The routine would sum the patterns where GDB must see the program's
    // own words: such a range is read back with the saved words shown.
    std::vector<const tools::SavedWords*> sources = saved_;
    sources.push_back(&breaks_);
    if (tools::SavedWithin(sources, address, length)) return;
    regs_.reset();  // the routine's run takes a new snapshot
    std::uint32_t value = 0;
    InterruptLatch latch(client_, std::move(interrupt));
    Status s = tools::TargetCrc32(client_, *workArea_, &breaks_, address, length, &value);
    if (s)
        *crc = value;
    else if (latch.seen())
        *interrupted = true;
    else
        std::fprintf(stderr, "arm7jtag-gdbserver: %s; reading the range back\n", s.message().c_str());
}

bool GdbTarget::HaltedInThumb() {
    CoreRegisters r{};
    return Registers(&r) && (r[kCoreCpsr] & arm::kPsrThumb) != 0;
}

Status GdbTarget::InsertBreak(BreakType type, std::uint32_t address, int kind) {
    if (type == BreakType::Hardware) {
        address &= ~1u;
        if (breaks_.Hardware() == address || secondHardware_ == address) return Status::Ok();
        if (Unit0Free()) return breaks_.SetHardware(address);
        if (!Unit1Free()) return Status::Fail("both watchpoint units are in use");
        Status s = tools::SetUnitBreak(client_, address);
        if (s) secondHardware_ = address;
        return s;
    }
    if (kind == kKindThumb32) kind = kKindThumb;  // the BL pair stops on its first halfword
    if (kind != kKindArm && kind != kKindThumb) return Status::Fail("breakpoint kind " + std::to_string(kind));
    if (address % static_cast<std::uint32_t>(kind) != 0) return Status::Fail("misaligned breakpoint");
    if (breaks_.HasSoftware(address)) return Status::Ok();
    if (Status s = FreeUnit1ForPatterns(); !s) return s;
    // An ARM breakpoint while the core is in ARM state is the library's own.
    const tools::BreakForm form = kind == kKindThumb ? tools::BreakForm::ThumbPattern
                                  : !HaltedInThumb() ? tools::BreakForm::Library
                                                     : tools::BreakForm::ArmPattern;
    return breaks_.SetSoftware(address, form);
}

Status GdbTarget::RemoveBreak(BreakType type, std::uint32_t address, int kind) {
    (void)kind;
    if (type == BreakType::Hardware) {
        if (secondHardware_ == (address & ~1u)) {
            secondHardware_.reset();
            return tools::ClearUnit(client_, 1);
        }
        if (breaks_.Hardware() != (address & ~1u)) return Status::Ok();
        return breaks_.ClearHardware();
    }
    return breaks_.ClearSoftware(address);
}

Status GdbTarget::RemoveAllBreaks() {
    Status caught = CatchOff();
    Status first = breaks_.ClearAllSoftware();
    if (first) first = caught;
    Status s = breaks_.ClearHardware();
    if (watch_) {
        const Status w = tools::ClearUnit(client_, watch_->unit);
        watch_.reset();
        if (s) s = w;
    }
    if (secondHardware_) {
        const Status h = tools::ClearUnit(client_, 1);
        secondHardware_.reset();
        if (s) s = h;
    }
    return first ? s : first;
}

Status GdbTarget::Resume() {
    bool suspended = false;
    if (!shownPc_) {
        if (Status s = SuspendCatchAtPc(&suspended); !s) return s;
    }
    if (!suspended) return RunCore();
    // One step over the vector's instruction, then the continue.
    continueAfterStep_ = true;
    return StartStep();
}

Status GdbTarget::RunCore() {
    regs_.reset();
    shownPc_.reset();
    Status s = FlushWrites();
    if (!s) return s;
    s = client_.Run();
    running_ = s.ok();
    return s;
}

Status GdbTarget::StartStep() {
    if (shownPc_) {
        // The access has run already: the step over it ends where the core is.
        shownPc_.reset();
        stopReply_ = "S05";
        return Status::Ok();
    }
    bool suspended = false;
    if (!suspended_) {
        if (Status lifted = SuspendCatchAtPc(&suspended); !lifted) return lifted;
    }
    CoreRegisters r{};
    Status s = FlushWrites();
    if (s) s = Registers(&r);
    if (!s) return s;
    CpuState cpu;
    tools::CpuStateOfBank(r, &cpu);  // a whole bank: the snapshot holds every word
    NextPc next;
    if (!ComputeNextPc(cpu, words_, &next))
        return Status::Fail("cannot read the instruction at " + base::Hex32(cpu.r[15]));
    // A breakpoint unit serves the step; GDB's own breakpoints go back in
    // when the step ends.
    s = StartStepOn(next.address, next.thumb);
    if (!s) return s;
    stepping_ = true;
    s = RunCore();
    if (!s) {
        Status restored = FinishStep();
        (void)restored;
    }
    return s;
}

Status GdbTarget::FinishStep() {
    if (!stepping_) return Status::Ok();
    stepping_ = false;
    return FinishStepUnits();
}

Status GdbTarget::StopSession() {
    regs_.reset();
    running_ = false;
    Status s = client_.Stop();
    Status f = FinishStep();
    if (f) f = RestoreSuspendedCatch();
    return s ? f : s;
}

Status GdbTarget::Poll(bool* stopped) {
    *stopped = false;
    if (!running_) {
        *stopped = true;
        return Status::Ok();
    }
    tools::TargetStatus st = client_.GetStatus();
    if (st.session() != JTAG_SESSION_RUNNING) {
        running_ = false;
        *stopped = true;
        return FinishStep();
    }
    if (!st.dbgack()) return Status::Ok();
    *stopped = true;
    Status s = StopSession();
    bool runOn = false;
    if (s) s = AfterStop(&runOn);
    if (s && continueAfterStep_) {
        // The step over a caught vector's instruction ended: now the continue.
        continueAfterStep_ = false;
        runOn = true;
    }
    if (s && runOn) {
        *stopped = false;
        return Resume();
    }
    return s;
}

Status GdbTarget::Interrupt() {
    if (!running_) return Status::Ok();
    stopReply_ = "S05";
    continueAfterStep_ = false;
    return StopSession();
}

Status GdbTarget::Reset() {
    regs_.reset();
    shownPc_.reset();
    running_ = false;
    stepping_ = false;
    Status s = FlushWrites();
    if (s) s = client_.Reset();
    // The release inside the reset turned the unit off; GDB's Z1 stays set,
    // and so do the watchpoint and the second Z1 the attach forgot.
    if (s && breaks_.Hardware()) s = breaks_.RestoreHardware();
    if (s) s = ReapplyUnits();
    return s;
}

Status GdbTarget::SysDown() {
    Status f = FlushWrites();
    Status s = RemoveAllBreaks();
    if (!f) s = f;
    regs_.reset();
    running_ = false;
    stepping_ = false;
    Status d = client_.SysDown();
    return s ? d : s;
}

bool GdbTarget::Released() { return client_.GetStatus().session() == JTAG_SESSION_SYSDOWN; }

}  // namespace gdb
