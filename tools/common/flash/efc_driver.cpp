/*
 * Programs and erases the on-chip flash of an AT91SAM7S chip through its flash controller. Probe
 * checks the chip's identity and fills the geometry; Program and both erases run it first if it
 * has not yet succeeded. Program clears NEBP in MC_FMR, sends the pages through the routine in the
 * work area or, without one, through WritePage, then restores the register. On the routine path
 * the comms channel is tried first and the RAM buffer takes what it left. Erase is a Program of
 * 0xFF bytes, while EraseAll issues the controller's own command.
 */
#include "tools/common/flash/efc_driver.h"

#include <algorithm>
#include <thread>

#include "base/numbers.h"
#include "flash_routine_efc_sam7.h"
#include "firmware/flash/efc_sam7_calls.h"
#include "sim/flash/sam7_regs.h"
#include "tools/common/target_memory.h"

namespace tools {

namespace {

// The registers and bits are the chip's (sim/flash/sam7_regs.h, after the
// AT91SAM7S256 data sheet: memory controller, debug unit), one definition
// for the simulated chip and this driver.
constexpr std::uint32_t kMcFmr = MC_FMR;
constexpr std::uint32_t kMcFcr = MC_FCR;
constexpr std::uint32_t kMcFsr = MC_FSR;
constexpr std::uint32_t kDbguCidr = DBGU_CIDR;
constexpr std::uint32_t kFcrKey = MC_FCR_KEY;
constexpr std::uint32_t kPageShift = MC_FCR_PAGEN_SHIFT;
constexpr std::uint32_t kCmdWritePage = MC_FCMD_WP;
constexpr std::uint32_t kCmdEraseAll = MC_FCMD_EA;
constexpr std::uint32_t kFsrFrdy = MC_FSR_FRDY;
constexpr std::uint32_t kFsrLocke = MC_FSR_LOCKE;
constexpr std::uint32_t kFsrProge = MC_FSR_PROGE;
constexpr std::uint32_t kFsrSecurity = MC_FSR_SECURITY;
constexpr std::uint32_t kFsrGpnvmShift = MC_FSR_GPNVM_SHIFT;
constexpr std::uint32_t kGpnvmMask = (1u << SAM7_GPNVM_BITS) - 1;  // two on the SAM7S
constexpr std::uint32_t kFsrLocksShift = MC_FSR_LOCKS_SHIFT;
// While this bit is set a page write does not erase first, so it could only turn ones into zeros;
// Program clears it for that reason.
constexpr std::uint32_t kFmrNebp = MC_FMR_NEBP;
constexpr std::uint32_t kPageSize = SAM7_PAGE_SIZE;
constexpr std::uint32_t kLockRegions = SAM7_LOCK_REGIONS;
// CIDR fields: NVPSIZ (bits 11..8) code 9 is 256 KiB, EPROC (bits 7..5) 2 is an ARM7TDMI.
constexpr std::uint32_t kNvpsiz256K = 9;
constexpr std::uint32_t kEprocArm7tdmi = 2;

// Host-side limit on erase all (the part: some tens of ms); the host gives
// up far beyond it.
constexpr auto kEraseAllTimeout = std::chrono::milliseconds(10000);

// Pages per call of the routine: a buffer of 8 KiB, as the CFI driver's.
constexpr std::uint32_t kPagesPerCall = 32;
constexpr std::uint32_t kOpWritePages = EFC_OP_WRITE_PAGES;
enum RoutineResult : std::uint32_t { kDone = EFC_DONE, kProge = EFC_PROGE, kLocke = EFC_LOCKE };

// What the routine touches: r0-r7, which every mode shares, so it runs by
// the library's routine call and no register is saved or put back.
const TargetRoutine::Footprint kFootprint{{"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"}};

std::span<const std::uint8_t> RoutineCode(bool bigEndian) {
    if (bigEndian) return flash_routine_efc_sam7::kBigEndian;
    return flash_routine_efc_sam7::kLittleEndian;
}

}  // namespace

Status EfcDriver::Probe() {
    // Cleared first, so a probe that fails leaves the driver unprobed and the next program or
    // erase tries again.
    probed_ = false;
    ForgetAll();
    geometry_ = FlashGeometry{};
    Status s = words_.Word(kDbguCidr, &cidr_);
    if (!s) return Status::Fail("flash probe: reading DBGU_CIDR: " + s.message());
    // A CIDR ending in 0x940 gives nvpsiz 9 and eproc 2, the one pair accepted below.
    const std::uint32_t nvpsiz = (cidr_ >> 8) & 0xF, eproc = (cidr_ >> 5) & 0x7;
    if (nvpsiz != kNvpsiz256K || eproc != kEprocArm7tdmi)
        return Status::Fail("flash probe: DBGU_CIDR " + base::Hex32(cidr_) + " is not an ARM7TDMI chip with " +
                            std::to_string(region_.size / 1024) + " KiB of flash");
    s = words_.Word(kMcFsr, &fsr_);
    if (!s) return Status::Fail("flash probe: reading MC_FSR: " + s.message());
    geometry_.base = region_.base;
    geometry_.size = region_.size;
    geometry_.writeUnit = kPageSize;
    const std::uint32_t regionSize = region_.size / kLockRegions;
    // Lock regions serve as the sectors, each with its own lock bit in MC_FSR. The locked flags
    // are a snapshot of this one read.
    for (std::uint32_t i = 0; i < kLockRegions; ++i)
        geometry_.sectors.push_back(
            {region_.base + i * regionSize, regionSize, ((fsr_ >> (kFsrLocksShift + i)) & 1) != 0});
    probed_ = true;
    return Status::Ok();
}

// Uses what Probe stored and reads nothing from the target, so the lock and security state shown
// is that of the last probe.
std::string EfcDriver::Describe() const {
    std::string t = "on-chip flash (EFC) at " + base::Hex32(geometry_.base) + ", " +
                    std::to_string(geometry_.size / 1024) + " KiB in " + std::to_string(geometry_.size / kPageSize) +
                    " pages of " + std::to_string(kPageSize) + " bytes; DBGU_CIDR " + base::Hex32(cidr_) + "\n";
    t += "  security bit " + std::string((fsr_ & kFsrSecurity) ? "set" : "clear") + "; GPNVM bits " +
         std::to_string((fsr_ >> kFsrGpnvmShift) & kGpnvmMask) + "\n";
    for (std::size_t i = 0; i < geometry_.sectors.size(); ++i) {
        const FlashSector& s = geometry_.sectors[i];
        t += "  lock region " + std::to_string(i) + "  " + base::Hex32(s.address) + "  " +
             std::to_string(s.size / 1024) + " KiB" + (s.locked ? "  locked" : "") + "\n";
    }
    return t;
}

// The page is a number counted from the flash base; address serves only the messages. Errors are
// judged after FRDY, from the same status read that showed it.
Status EfcDriver::Command(std::uint32_t command, std::uint32_t page, std::uint32_t address, const char* what) {
    Status s = words_.WriteWord(kMcFcr, kFcrKey | page << kPageShift | command);
    if (!s)
        return Status::Fail(std::string(what) + ": writing MC_FCR for " + base::Hex32(address) + ": " + s.message());
    const auto deadline =
        std::chrono::steady_clock::now() + (command == kCmdEraseAll ? kEraseAllTimeout : kPageTimeout);
    std::uint32_t fsr = 0;
    for (;;) {
        s = words_.Word(kMcFsr, &fsr);
        if (!s)
            return Status::Fail(std::string(what) + ": reading MC_FSR at " + base::Hex32(address) + ": " + s.message());
        if (fsr & kFsrFrdy) break;
        // Checked only after a read that still showed busy, so a command that finished late but is
        // seen ready counts as done.
        if (std::chrono::steady_clock::now() >= deadline)
            return Status::Fail(std::string(what) + ": the flash controller is still busy at " + base::Hex32(address));
    }
    if (fsr & kFsrProge)
        return Status::Fail(std::string(what) + ": the flash controller refused the command at " +
                            base::Hex32(address) + " (PROGE)");
    if (fsr & kFsrLocke)
        return Status::Fail(std::string(what) + ": " + base::Hex32(address) + " is in a locked region (LOCKE)");
    return Status::Ok();
}

// The latch must hold the whole page before the command goes out, because the command writes
// whatever the latch holds. Page 3 lies at the base + 0x300.
Status EfcDriver::WritePage(std::uint32_t page, const std::uint8_t* bytes, const char* what) {
    const std::uint32_t address = region_.base + page * kPageSize;
    Status s = WriteTarget(context_.client, address, bytes, kPageSize, false);  // into the page latch
    if (!s) return Status::Fail(std::string(what) + ": the page latch at " + base::Hex32(address) + ": " + s.message());
    return Command(kCmdWritePage, page, address, what);
}

Status EfcDriver::Program(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) {
    if (!probed_)
        if (Status s = Probe(); !s) return s;
    if ((address - region_.base) % kPageSize != 0 || length % kPageSize != 0)
        return Status::Fail("program: " + base::Hex32(address) + " + " + std::to_string(length) +
                            " is not in whole pages of " + std::to_string(kPageSize) + " bytes");
    if (Status s = CheckRange(address, length, "program"); !s) return s;
    Forget(address, length);
    std::uint32_t fmr = 0;
    Status s = words_.Word(kMcFmr, &fmr);
    // fmr keeps the value as it was read, which the end of this method needs to put the register
    // back.
    if (s && (fmr & kFmrNebp)) s = words_.WriteWord(kMcFmr, fmr & ~kFmrNebp);  // a page write erases the page first
    if (!s) return Status::Fail("program: MC_FMR: " + s.message());
    // With a work area the pages go on the fast path into a buffer and the
    // routine feeds the latch on the target; without one, page by page from
    // the host.
    if (s && context_.board.work_area())
        s = ProgramByRoutine(address, bytes, length);
    else
        for (std::uint32_t done = 0; done < length && s; done += kPageSize)
            s = WritePage((address - region_.base + done) / kPageSize, bytes + done, "program");
    // Reached after failed programming too, so the mode is put back either way. A failure here is
    // reported only if the programming succeeded; otherwise the first error stands.
    if (fmr & kFmrNebp) {
        Status back = words_.WriteWord(kMcFmr, fmr);
        if (s && !back) s = Status::Fail("program: putting back MC_FMR: " + back.message());
    }
    return s;
}

Status EfcDriver::ProgramByRoutine(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) {
    const std::span<const std::uint8_t> code = RoutineCode(context_.client.big_endian());
    TargetRoutine* r = nullptr;
    // Placing comes before streaming: ProgramStreamed takes the routine from routine() and
    // confirms nothing when there is none.
    if (Status s = PlacedRoutine(code, &r, &kFootprint); !s) return s;
    std::uint32_t streamed = 0;
    if (Status s = ProgramStreamed(address, bytes, length, &streamed); !s) return s;
    if (streamed == length) return Status::Ok();
    // Rounds down to whole pages: a buffer of 3000 bytes holds 11 pages of 256. With room for 32,
    // a 40-page range takes two calls, of 32 and 8 pages.
    const std::uint32_t pages = std::min(kPagesPerCall, r->buffer_size() / kPageSize);
    // With no page per call the loop below would add zero to done each time and never end.
    if (pages == 0) return Status::Fail("program: the work area leaves no room for a page");
    for (std::uint32_t done = streamed; done < length;) {
        const std::uint32_t n = std::min(pages * kPageSize, length - done);
        Status s = r->WriteBuffer(bytes + done, n);
        if (!s) return Status::Fail("program: the buffer for " + base::Hex32(address + done) + ": " + s.message());
        std::array<std::uint32_t, 4> out{};
        // The limit grows with the pages in the call: 32 pages at 2000 ms each allow 64 s.
        const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kPageTimeout * (n / kPageSize));
        s = CallRoutine(code, {kOpWritePages, region_.base, address + done, r->buffer_address(), n / kPageSize},
                        timeout, "program", &out);
        if (!s) return Status::Fail(s.message() + " (programming " + base::Hex32(address + done) + ")");
        if (s = RoutineOutcome(out); !s) return s;
        done += n;
    }
    return Status::Ok();
}

// Serves the buffered calls and, as the stream's failure handler, ProgramStreamed. out[0] is the
// result code; for PROGE and LOCKE out[2] is the address reported.
Status EfcDriver::RoutineOutcome(const std::array<std::uint32_t, 4>& out) {
    if (out[0] == kProge)
        return Status::Fail("program: the flash controller refused the command at " + base::Hex32(out[2]) +
                            " (PROGE)");
    if (out[0] == kLocke) return Status::Fail("program: " + base::Hex32(out[2]) + " is in a locked region (LOCKE)");
    if (out[0] != kDone) return Status::Fail("program: the flash routine answered " + std::to_string(out[0]));
    return Status::Ok();
}

// Relies on a page write erasing its page first. The range is widened to whole pages, so other
// bytes in the first and last page become 0xFF too: base + 0x180 with length 0x100 erases base +
// 0x100 up to base + 0x300.
Status EfcDriver::Erase(std::uint32_t address, std::uint32_t length) {
    if (!probed_)
        if (Status s = Probe(); !s) return s;
    if (Status s = CheckRange(address, length, "erase"); !s) return s;
    const std::uint32_t first = (address - region_.base) / kPageSize * kPageSize + region_.base;
    // Summed in 64 bits so that a range ending at the top of the address space does not wrap to
    // zero.
    const std::uint64_t end =
        (std::uint64_t{address} + length - region_.base + kPageSize - 1) / kPageSize * kPageSize + region_.base;
    const std::vector<std::uint8_t> erased(static_cast<std::size_t>(end - first), 0xFF);
    return Program(first, erased.data(), static_cast<std::uint32_t>(erased.size()));
}

Status EfcDriver::EraseAll() {
    if (!probed_)
        if (Status s = Probe(); !s) return s;
    if (Status s = CheckRange(geometry_.base, geometry_.size, "erase --all"); !s) return s;
    ForgetAll();
    // The command code also selects the longer time limit in Command; page 0 is just a filler, as
    // the command covers the whole flash.
    return Command(kCmdEraseAll, 0, geometry_.base, "erase --all");
}

}  // namespace tools
