#include "tools/common/swi_catch.h"

#include <chrono>
#include <thread>

#include "tools/common/console.h"
#include "tools/common/next_pc.h"
#include "base/byte_order.h"
#include "base/numbers.h"
#include "tools/common/pattern_break.h"
#include "tools/common/target_memory.h"

namespace tools {

namespace {

constexpr std::uint32_t kMovsPcLr = 0xE1B0F00E;    // MOVS pc, lr: return from the exception
constexpr std::uint32_t kArmSwiMask = 0x0F000000;  // SWI: bits 27..24 set, any condition
constexpr std::uint32_t kArmSwiNumber = 0x00FFFFFF;
constexpr std::uint16_t kThumbSwiMask = 0xFF00;
constexpr std::uint16_t kThumbSwi = 0xDF00;
constexpr std::uint16_t kThumbSwiNumber = 0x00FF;
constexpr std::uint32_t kPatternWord = JTAG_BREAK_PATTERN;

// A return to the caller takes one instruction; far more than enough.
constexpr auto kRunToLimit = std::chrono::seconds(10);
constexpr auto kPollInterval = std::chrono::milliseconds(1);

}  // namespace

// A program's reads and writes are no transfers of the user's: no progress
// bar for them.
class QuietTransfers {
public:
    explicit QuietTransfers(JtagClient& client) : client_(client), observer_(client.observer()) {
        client_.set_observer(nullptr);
    }
    ~QuietTransfers() { client_.set_observer(observer_); }

private:
    JtagClient& client_;
    TransferObserver* observer_;
};

bool ClientMemory::Read(std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>* bytes) {
    QuietTransfers quiet(client_);
    if (!ReadTarget(client_, address, length, bytes)) return false;
    ShowSavedAll(saved_, address, bytes);
    return true;
}

bool ClientMemory::Write(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) {
    QuietTransfers quiet(client_);
    return WriteTarget(client_, address, bytes, length, false).ok();
}

SwiCatch::SwiCatch(JtagClient& client, const TargetRanges& ranges,
                   std::function<std::optional<std::uint32_t>()> userHardwareBreak)
    : client_(client), words_(client), ranges_(ranges), userHardwareBreak_(std::move(userHardwareBreak)) {}

Status SwiCatch::Arm() {
    // Other users of the hardware unit (a single step) may have moved it.
    if (armed_ && readOnly_) return client_.SetHardwareBreak(kSwiVector);
    std::uint32_t word = 0;
    Status s = ReadWord(kSwiVector, &word);
    if (!s) return s;
    if (armed_ && word == kPatternWord) return Status::Ok();
    // Not armed yet, or a download wrote over the vector: this is its instruction.
    saved_ = word;
    s = WriteWord(kSwiVector, kPatternWord);
    if (!s) return s;
    s = ReadWord(kSwiVector, &word);
    if (!s) return s;
    if (word == kPatternWord) {
        armed_ = true;
        readOnly_ = false;
        return s;
    }
    // The vector did not take the write: read-only memory, so the hardware unit.
    if (auto user = userHardwareBreak_ ? userHardwareBreak_() : std::nullopt)
        return Status::Fail(
            "semihosting: the SWI vector is read-only and needs the hardware breakpoint, which is in "
            "use at " +
            base::Hex32(*user));
    s = client_.SetHardwareBreak(kSwiVector);
    if (!s) return s;
    armed_ = true;
    readOnly_ = true;
    return s;
}

void SwiCatch::ForEachSpan(const std::function<void(const SavedSpan&)>& each) const {
    if (!armed_ || readOnly_) return;
    std::uint8_t word[4];
    base::Store32(word, saved_, client_.big_endian());
    each({kSwiVector, word, 4});
}

Status SwiCatch::Disarm() {
    if (!armed_) return Status::Ok();
    armed_ = false;
    if (readOnly_) return RestoreHardwareUnit();
    std::uint32_t word = 0;
    Status s = ReadWord(kSwiVector, &word);
    if (!s || word != kPatternWord) return s;  // a download has put its own word there
    return WriteWord(kSwiVector, saved_);
}

Status SwiCatch::RestoreHardwareUnit() {
    if (armed_ && readOnly_) return client_.SetHardwareBreak(kSwiVector);
    if (auto user = userHardwareBreak_ ? userHardwareBreak_() : std::nullopt) return client_.SetHardwareBreak(*user);
    return client_.ClearHardwareBreak();
}

Status SwiCatch::Classify(Stop* stop) {
    *stop = Stop{};
    if (!armed_) return Status::Ok();
    std::vector<std::uint32_t> r;
    Status s = client_.ReadRegisters({"pc", "cpsr", "spsr", "r0", "r1", "lr"}, &r);
    if (!s) return s;
    if (r[0] != kSwiVector) return s;
    stop->kind = Stop::Kind::ProgramSwi;  // the vector's instruction runs, whatever brought the core there
    if (arm::ModeOf(r[1]) != arm::kModeSvc) return s;
    stop->spsr = r[2];
    stop->lr = r[5];
    stop->thumb = (r[2] & arm::kPsrThumb) != 0;
    const std::uint32_t size = stop->thumb ? 2 : 4;
    const std::uint32_t at = stop->lr - size;
    if (!ranges_.Contains(at, size)) return s;
    bool semihosting = false;
    if (stop->thumb) {
        std::uint16_t h = 0;
        if (s = words_.Half(at, &h); !s) return s;
        semihosting = (h & kThumbSwiMask) == kThumbSwi && (h & kThumbSwiNumber) == kSemihostSwiThumb;
    } else {
        std::uint32_t w = 0;
        if (s = words_.Word(at, &w); !s) return s;
        semihosting = (w & kArmSwiMask) == kArmSwiMask && (w & kArmSwiNumber) == kSemihostSwiArm;
    }
    if (semihosting) {
        stop->kind = Stop::Kind::Semihosting;
        stop->op = r[3];
        stop->param = r[4];
    }
    return s;
}

Status SwiCatch::RunTo(std::uint32_t address) {
    Status s = client_.SetHardwareBreak(address & ~1u);
    if (s) s = client_.Run();
    if (s) {
        const auto start = std::chrono::steady_clock::now();
        while (!client_.GetStatus().dbgack()) {
            if (std::chrono::steady_clock::now() - start > kRunToLimit) break;
            std::this_thread::sleep_for(kPollInterval);
        }
        s = client_.Stop();
    }
    std::vector<std::uint32_t> pc;
    if (s) s = client_.ReadRegisters({"pc"}, &pc);
    Status unit = RestoreHardwareUnit();
    if (!s) return s;
    if (!unit) return unit;
    if ((pc[0] & ~1u) != (address & ~1u))
        return Status::Fail("semihosting: the program stopped at " + base::Hex32(pc[0]) + " on its way to " +
                            base::Hex32(address));
    return s;
}

Status SwiCatch::Return(const Stop& stop, std::uint32_t r0, bool resume) {
    Status s = client_.SetRegister("r0", r0);
    if (!s) return s;
    if (!stop.thumb) {
        s = client_.SetRegister("cpsr", stop.spsr);
        if (s) s = client_.SetRegister("pc", stop.lr);
        if (s && resume) s = client_.Run();
        return s;
    }
    // The trampoline word: the vector itself where it is RAM, else the word
    // that holds the caller's SWI.
    const std::uint32_t at = readOnly_ ? (stop.lr - 2) & ~3u : kSwiVector;
    std::uint32_t saved = 0, check = 0;
    s = ReadWord(at, &saved);
    if (s) s = WriteWord(at, kMovsPcLr);
    if (s) s = ReadWord(at, &check);
    if (s && check != kMovsPcLr) {
        WriteWord(at, saved);
        return Status::Fail("semihosting: no RAM to return to the Thumb caller at " + base::Hex32(stop.lr) +
                            " from (the SWI vector and the caller's code are read-only)");
    }
    if (s) s = client_.SetRegister("pc", at);
    Status ran = s ? RunTo(stop.lr) : s;
    Status put = WriteWord(at, saved);
    if (!ran) return ran;
    if (!put) return put;
    return resume ? client_.Run() : put;
}

Status SwiCatch::Forward(const Stop& stop, bool resume) {
    (void)stop;
    if (!readOnly_) {
        Status s = WriteWord(kSwiVector, saved_);
        if (!s) return s;
    }
    std::vector<std::uint32_t> r;
    Status s = client_.ReadBank("usr", &r);
    if (!s) return s;
    CpuState cpu;
    NextPc next;
    if (!CpuStateOfBank(r, &cpu))
        s = Status::Fail("semihosting: register bank of " + std::to_string(r.size()) + " words");
    else if (!ComputeNextPc(cpu, words_, &next))
        s = Status::Fail("semihosting: cannot decode the SWI vector's instruction");
    else if (next.address == kSwiVector)
        s = Status::Fail("semihosting: the SWI vector branches to itself");
    if (s) s = RunTo(next.address);
    Status rearm = readOnly_ ? Status::Ok() : WriteWord(kSwiVector, kPatternWord);
    if (!s) return s;
    if (!rearm) return rearm;
    return resume ? client_.Run() : rearm;
}

Status SwiCatch::Serve(Semihost& semihost, bool resume, bool* served, std::optional<int>* exited) {
    *served = false;
    Stop stop;
    Status s = Classify(&stop);
    if (!s || stop.kind == Stop::Kind::Other) return s;
    *served = true;
    if (stop.kind == Stop::Kind::ProgramSwi) return Forward(stop, resume);
    SemihostResult r = semihost.Perform(stop.op, stop.param);
    if (r.exited) {
        *exited = r.exitStatus;
        return s;
    }
    return Return(stop, r.r0, resume);
}

}  // namespace tools
