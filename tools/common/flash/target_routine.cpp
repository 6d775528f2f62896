#include "tools/common/flash/target_routine.h"

#include <algorithm>
#include <thread>

#include "base/numbers.h"
#include "target_routine_dcc_loader.h"
#include "tools/common/routine_call.h"
#include "tools/common/streamed_write.h"
#include "tools/common/target_memory.h"

namespace tools {

namespace {

// What a routine may change, by bank (the routine runs in SVC mode, so r0-r12
// are the user bank's and its bl changes r14_svc), so that any mode the
// program was in gets its own registers back.
const std::vector<std::string> kSavedNames = {
    "r0_usr", "r1_usr", "r2_usr",  "r3_usr",  "r4_usr",  "r5_usr",  "r6_usr", "r7_usr",
    "r8_usr", "r9_usr", "r10_usr", "r11_usr", "r12_usr", "r14_svc", "pc",     "cpsr",
};
constexpr std::uint32_t kCpsrRoutine = 0xD3;  // SVC mode, IRQ and FIQ masked, ARM state
constexpr auto kPollInterval = std::chrono::milliseconds(1);
// A routine usually ends within a few thousand status reads (each one a few
// microseconds of port time); only then does the host start to sleep
// between them, for a board that takes long (an erase).
constexpr int kBusyPolls = 4000;
const char* const kArgNames[5] = {"r0", "r1", "r2", "r3", "r4"};

std::uint32_t RoundUp4(std::size_t n) { return static_cast<std::uint32_t>((n + 3) & ~std::size_t{3}); }

// Code this long and more is placed, and a work area used this far and
// more put back, through the streamed download's loader placed right behind
// it: its placing, run and put-back (some 55 000 port accesses) and about 3
// a byte, against about 66 a byte of the library's write below 4096 bytes.
// The loader's checksums are of what memory then holds.
constexpr std::uint32_t kStreamedPutBack = 1024;

}  // namespace

TargetRoutine::TargetRoutine(JtagClient& client, const WorkArea& area, std::span<const std::uint8_t> code,
                             BreakpointBook* book, const Footprint* footprint)
    : client_(client), area_(area), code_(code), codeSize_(RoundUp4(code.size())), book_(book) {
    if (footprint == nullptr) {
        savedNames_ = kSavedNames;
        return;
    }
    savedNames_ = footprint->registers;
    // A routine that changes only r0-r7 (the same registers in every mode)
    // runs by the library's routine call: the program's registers stay the
    // library's, none goes to the core and back.
    libraryKeeps_ = std::all_of(savedNames_.begin(), savedNames_.end(), [](const std::string& name) {
        return name.size() == 2 && name[0] == 'r' && name[1] >= '0' && name[1] <= '7';
    });
    savedNames_.push_back("pc");
    savedNames_.push_back("cpsr");
    checkCode_ = footprint->checkCode;
    results_ = footprint->results;
}

TargetRoutine::~TargetRoutine() {
    Status ignored = End();
    (void)ignored;  // a failure here has no one left to tell; End's callers see theirs
}

Status TargetRoutine::SaveArea(std::uint32_t end) {
    if (end <= saved_.size()) return Status::Ok();
    std::vector<std::uint8_t> more;
    const std::uint32_t from = static_cast<std::uint32_t>(saved_.size());
    Status s = ReadTarget(client_, area_.base + from, end - from, &more);
    if (!s) return Status::Fail("saving the work area at " + base::Hex32(area_.base + from) + ": " + s.message());
    saved_.insert(saved_.end(), more.begin(), more.end());
    return Status::Ok();
}

Status TargetRoutine::SaveRegisters() {
    if (!regs_.empty()) return Status::Ok();
    Status s = client_.ReadRegisters(savedNames_, &regs_);
    if (!s) return Status::Fail("saving the registers: " + s.message());
    return s;
}

Status TargetRoutine::WriteArea(const std::vector<std::uint8_t>& bytes) {
    const std::uint32_t used = static_cast<std::uint32_t>(bytes.size());
    const std::uint32_t loader = RoundUp4(sizeof target_routine_dcc_loader::kLittleEndian);
    if (used >= kStreamedPutBack && area_.size - used >= loader + 4) {
        StreamOptions options;
        options.minBytes = kStreamedPutBack;
        StreamOutcome outcome;
        Status s = StreamedWrite(client_, WorkArea{area_.base + used, area_.size - used}, book_, area_.base,
                                 bytes.data(), used, options, &outcome);
        // What the fast write took over is checked as the short write would.
        if (s && outcome.written != 0 && checkCode_) s = WriteShort(client_, area_.base, bytes.data(), used, true);
        return s;
    }
    return WriteShort(client_, area_.base, bytes.data(), used, checkCode_);
}

Status TargetRoutine::Begin() {
    if (codeSize_ + 4 > area_.size)
        return Status::Fail("the work area of " + std::to_string(area_.size) + " bytes cannot hold the " +
                            std::to_string(codeSize_) + "-byte flash routine and a buffer");
    if (!client_.GetStatus().halted()) return Status::Fail("the core must be halted to run a flash routine");
    // The library's routine call keeps the program's registers itself: they
    // are read only if the call turns out not to be there.
    Status s = libraryKeeps_ ? Status::Ok() : SaveRegisters();
    if (!s) return s;
    begun_ = true;
    if (s = SaveArea(codeSize_); !s) return s;
    std::vector<std::uint8_t> code(code_.begin(), code_.end());
    code.resize(codeSize_, 0);
    s = WriteArea(code);
    if (!s)
        return Status::Fail("placing the flash routine in the work area at " + base::Hex32(area_.base) + ": " +
                            s.message());
    return Status::Ok();
}

Status TargetRoutine::WriteBuffer(const std::uint8_t* bytes, std::uint32_t length) {
    if (length > buffer_size()) return Status::Fail("flash routine buffer overrun");
    Status s = SaveArea(codeSize_ + RoundUp4(length));
    if (!s) return s;
    return WriteTarget(client_, buffer_address(), bytes, length, false);
}

Status TargetRoutine::ReserveBuffer(std::uint32_t length) {
    if (length > buffer_size()) return Status::Fail("flash routine buffer overrun");
    return SaveArea(codeSize_ + RoundUp4(length));
}

Status TargetRoutine::ReadBuffer(std::uint32_t length, std::vector<std::uint8_t>* bytes) {
    if (length > buffer_size()) return Status::Fail("flash routine buffer overrun");
    return ReadTarget(client_, buffer_address(), length, bytes);
}

Status TargetRoutine::Call(const std::array<std::uint32_t, 5>& in, std::chrono::milliseconds timeout,
                           std::array<std::uint32_t, 4>* out, const std::string& what) {
    Status s = Start(in, what);
    return s ? Finish(timeout, out, what) : s;
}

Status TargetRoutine::Start(const std::array<std::uint32_t, 5>& in, const std::string& what) {
    return StartWith(&in, what);
}

Status TargetRoutine::Start(const std::string& what) { return StartWith(nullptr, what); }

Status TargetRoutine::StartWith(const std::array<std::uint32_t, 5>* in, const std::string& what) {
    const std::uint32_t done = area_.base + kDoneOffset;
    if (libraryKeeps_) {
        Status s = client_.SetHardwareBreak(done);
        if (s && RoutineRun(client_, area_.base + kEntryOffset, kCpsrRoutine, in)) {
            inRoutineCall_ = true;
            return s;
        }
        if (!s) return Status::Fail(what + ": starting the flash routine: " + s.message());
        libraryKeeps_ = false;  // a library without the call: the registers by hand
        if (s = SaveRegisters(); !s) return Status::Fail(what + ": " + s.message());
    }
    Status s = client_.SetRegister("cpsr", kCpsrRoutine);
    for (std::size_t i = 0; s && in != nullptr && i < in->size(); ++i) s = client_.SetRegister(kArgNames[i], (*in)[i]);
    if (s) s = client_.SetRegister("pc", area_.base + kEntryOffset);
    if (s) s = client_.SetHardwareBreak(done);
    if (s) s = client_.Run();
    if (!s) return Status::Fail(what + ": starting the flash routine: " + s.message());
    return s;
}

Status TargetRoutine::Finish(std::chrono::milliseconds timeout, std::array<std::uint32_t, 4>* out,
                             const std::string& what) {
    const std::uint32_t done = area_.base + kDoneOffset;
    Status s;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool back = false;
    bool interrupted = false;
    for (int polls = 0; !(back = client_.GetStatus().dbgack()) && std::chrono::steady_clock::now() < deadline;
         ++polls) {
        // Ctrl-C (the observer's break request) stops the routine as a time-out would.
        if (client_.observer() != nullptr && client_.observer()->BreakRequested()) {
            interrupted = true;
            break;
        }
        if (polls >= kBusyPolls) std::this_thread::sleep_for(kPollInterval);
    }
    // Stopped in either case: a routine that is still running is halted
    // where it is, and End puts everything back.
    std::vector<std::uint32_t> regs;
    if (inRoutineCall_) {
        std::array<std::uint32_t, JTAG_ROUTINE_RESULT_WORDS> words{};
        s = RoutineEnd(client_, results_, &words);
        if (!s) return Status::Fail(what + ": " + s.message());
        inRoutineCall_ = false;
        regs.assign(words.begin(), words.end());
    } else {
        s = client_.Stop();
        if (!s) return Status::Fail(what + ": stopping the core after the flash routine: " + s.message());
        s = client_.ReadRegisters({"r0", "r1", "r2", "r3", "pc"}, &regs);
        if (!s) return Status::Fail(what + ": reading the flash routine's result: " + s.message());
    }
    if (!back && interrupted)
        return Status::Fail(what + ": interrupted; the flash routine was stopped at " + base::Hex32(regs[4]));
    if (!back)
        return Status::Fail(what + ": the flash routine did not come back within " + std::to_string(timeout.count()) +
                            " ms (stopped at " + base::Hex32(regs[4]) + ")");
    if (regs[4] != done)
        return Status::Fail(what + ": the flash routine stopped at " + base::Hex32(regs[4]) + ", not at its end " +
                            base::Hex32(done));
    for (std::size_t i = 0; i < out->size(); ++i) (*out)[i] = regs[i];
    return Status::Ok();
}

Status TargetRoutine::End() {
    if (!begun_) return Status::Ok();
    begun_ = false;
    Status first;
    auto keep = [&first](Status s, const char* what) {
        if (!s && first) first = Status::Fail(std::string(what) + ": " + s.message());
    };
    // A routine that ran from the area without its code checked proved the
    // area RAM by its answers: the area goes back unchecked.
    if (!saved_.empty()) keep(WriteArea(saved_), "putting back the work area");
    saved_.clear();
    // Only what the routine changed is written back (each write costs a
    // register transfer; reading them is the stop's snapshot).
    std::vector<std::uint32_t> now;
    if (regs_.empty() || !client_.ReadRegisters(savedNames_, &now) || now.size() != regs_.size()) now.clear();
    for (std::size_t i = 0; i < regs_.size(); ++i)
        if (now.empty() || now[i] != regs_[i])
            keep(client_.SetRegister(savedNames_[i], regs_[i]), "putting back the registers");
    regs_.clear();
    keep(book_ != nullptr ? book_->RestoreHardware() : client_.ClearHardwareBreak(), "putting back the hardware breakpoint");
    return first;
}

}  // namespace tools
