#include "sim/target/target.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "base/elf32.h"
#include "base/numbers.h"
#include "base/records.h"
#include "sim/mem/image.h"
#include "sim/target/devices.h"

namespace sim {
namespace {

constexpr unsigned kChain1DataBits = 32;
constexpr std::uint64_t kChain1Breakpt = 1;  // wire bit 0, nearest TDO

// Scan chain 1 runs TDI -> D0 ... D31 -> BREAKPT -> TDO: in wire order
// BREAKPT is bit 0 and data bit i sits at wire bit 32 - i.
std::uint64_t Chain1FromBus(std::uint32_t data, bool breakpt) {
    std::uint64_t bits = breakpt ? kChain1Breakpt : 0;
    for (unsigned i = 0; i < kChain1DataBits; ++i) {
        if ((data >> i) & 1) bits |= std::uint64_t{1} << (kChain1DataBits - i);
    }
    return bits;
}

std::uint32_t Chain1Data(std::uint64_t bits) {
    std::uint32_t data = 0;
    for (unsigned i = 0; i < kChain1DataBits; ++i) {
        if ((bits >> (kChain1DataBits - i)) & 1) data |= 1u << i;
    }
    return data;
}

// The BREAKPT value the first chain-1 capture after entry shows: 1 when
// the core stopped on a watchpoint or came back from system speed.
bool EntryShowsBreakpt(DebugEntry reason) {
    return reason == DebugEntry::Watchpoint || reason == DebugEntry::SystemSpeedReturn;
}

}  // namespace

Target::Target(const TargetConfig& config)
    : config_(config),
      memory_(Memory::Empty{}),
      tap_(*this),
      chain_(config.chain.Alone() ? nullptr : std::make_unique<JtagChain>(tap_, config.chain)),
      pins_(chain_ ? static_cast<JtagPins&>(*chain_) : tap_),
      adapter_(pins_, config.adapter) {
    if (config.cable != CableKind::Adapter) plain_.emplace(config.cable);
    if (memory_.AddRam(config.ram_base, config.ram_size) == Memory::kNoRegion) {
        load_errors_ += "RAM region " + base::Hex32(config.ram_base) + ":" + base::Hex32(config.ram_size) +
                        " rejected (empty, past 4 GiB, 2 GiB or more, or no memory for it)\n";
    }
    for (const MemRegion& r : config.read_only) {
        if (memory_.AddRom(r.base, r.size) == Memory::kNoRegion) {
            load_errors_ += "read-only region " + base::Hex32(r.base) + ":" + base::Hex32(r.size) +
                            " rejected (empty, overlapping, past 4 GiB, 2 GiB or more, or no memory for it)\n";
        }
    }
    memory_.SetBigEndian(config.big_endian);
    core_.SetBigEndian(config.big_endian);
    core_.AttachCoprocessor(&ice_);  // the debug comms channel, coprocessor 14
    cycles_per_access_ = config.cycles_per_access == 0 ? kCyclesPerAccess : config.cycles_per_access;
    cycles_per_us_ = std::max(kCyclesPerUs, cycles_per_access_);
    std::unique_ptr<FlashDevice> flash;
    if (config.flash.kind != FlashKind::None) {
        std::string why;
        flash = MakeFlash(config.flash, memory_, system_cycles_, cycles_per_us_, config.flash_time, &why);
        if (!flash) load_errors_ += why + "\n";
    }
    if (config.irq_device) {
        // The timer's window is decoded before the memory: a region under it
        // would be shadowed, so such a board is refused like overlapping regions.
        const int r = memory_.Overlapping(IrqTimer::kBase, IrqTimer::kWindow);
        if (r != Memory::kNoRegion)
            load_errors_ += "IRQ timer window " + base::Hex32(IrqTimer::kBase) + " overlaps the region at " +
                            base::Hex32(memory_.RegionBase(r)) + "\n";
    }
    if (config.irq_device || flash)
        devices_ = std::make_unique<Devices>(memory_, config.irq_device, std::move(flash), device_event_at_);
    for (const ImageSpec& image : config.images) {
        std::string error;
        if (!LoadImage(image, &error)) load_errors_ += error + "\n";
    }
    core_.Reset();
    was_in_debug_ = core_.InDebug();
}

Target::~Target() = default;

bool Target::LoadImage(const ImageSpec& image, std::string* error) {
    std::string why;
    auto bytes = ReadFileBytes(image.path, &why);
    if (!bytes) {
        if (error) *error = why;
        return false;
    }
    if (base::records::Detect(*bytes)) {
        const ImageError e = LoadRecords(memory_, *bytes, &why);
        if (e != ImageError::None && error) *error = image.path + ": " + ImageErrorText(e) + " (" + why + ")";
        return e == ImageError::None;
    }
    if (!base::elf::HasMagic(*bytes)) {
        const ImageError e = LoadRaw(memory_, image.address, *bytes);
        if (e != ImageError::None && error) *error = image.path + ": " + ImageErrorText(e);
        return e == ImageError::None;
    }
    ElfImage parsed;
    const ImageError e = LoadElf(memory_, *bytes, parsed, &why);
    if (e != ImageError::None) {
        if (error) *error = image.path + ": " + ImageErrorText(e) + (why.empty() ? "" : " (" + why + ")");
        return false;
    }
    if (parsed.bigEndian != config_.big_endian) {
        // Loaded all the same: the bytes are where the file puts them, but
        // the core will read its words in the other order.
        if (error) *error = image.path + ": built for the other byte order than this board";
        return false;
    }
    return true;
}

bool Target::LoadBytes(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    return LoadRaw(memory_, address, bytes) == ImageError::None;
}

Bus& Target::SystemBus() {
    if (devices_) return devices_->bus();
    return memory_;
}

IrqTimer* Target::Timer() { return devices_ ? devices_->Timer() : nullptr; }

FlashDevice* Target::Flash() { return devices_ ? devices_->Flash() : nullptr; }

void Target::DeviceEvent() {
    FlashDevice* flash = Flash();
    if (!flash) {
        device_event_at_ = ~std::uint64_t{0};
        return;
    }
    flash->Sync();
    device_event_at_ = flash->NextEvent();
}

bool Target::IrqToCore() const { return devices_ && devices_->IrqLine() && !ice_.InterruptsDisabled(); }

// ---- pins and port --------------------------------------------------------

void Target::SetPins(bool tck, bool tms, bool tdi) {
    pins_.SetPins(tck, tms, tdi);
    if (trst_) pins_.Reset();  // held in Test-Logic-Reset while nTRST is low
    Tick(cycles_per_access_);
}

void Target::PlainCableWrite(PortReg reg, std::uint8_t value) {
    if (reg == PortReg::Control) plain_control_ = value;  // nothing of the cable hangs on it
    if (reg != PortReg::Data) return;
    plain_data_ = value;
    const CableLines l = plain_->Lines(value);
    // The reset lines are open-drain on boards: low while any driver pulls
    // them low (the cable, or another driver through SetTrst/SetSrst).
    cable_trst_ = l.trst_asserted;
    cable_srst_ = l.srst_asserted;
    if ((cable_trst_ || held_trst_) != trst_) DriveTrst(cable_trst_ || held_trst_);
    DriveSrst(cable_srst_ || held_srst_);
    pins_.SetPins(l.tck, l.tms, l.tdi);
    if (trst_) pins_.Reset();  // held in Test-Logic-Reset while nTRST is low
}

std::uint8_t Target::PlainCableRead(PortReg reg) {
    switch (reg) {
        case PortReg::Data: return plain_data_;
        case PortReg::Control: return plain_control_;
        case PortReg::Status: return plain_->Status(pins_.Tdo());
    }
    return kStatusFloating;
}

void Target::SetTrst(bool asserted) {
    held_trst_ = asserted;
    DriveTrst(held_trst_ || cable_trst_);
}

void Target::SetSrst(bool asserted) {
    held_srst_ = asserted;
    DriveSrst(held_srst_ || cable_srst_);
}

void Target::DriveTrst(bool asserted) {
    trst_ = asserted;
    if (!asserted) return;
    pins_.Reset();  // nTRST reaches every TAP of the chain
    ice_.Reset();
}

void Target::DriveSrst(bool asserted) {
    if (asserted && !srst_) {
        // nSRST resets the core and the board's peripherals; the EmbeddedICE
        // and the TAP keep their state (only nTRST resets those).
        core_.Reset();
        if (IrqTimer* timer = Timer()) timer->Reset();
        waited_ = 0;  // the access that was waiting is gone with the reset
        if (FlashDevice* flash = Flash()) flash->CoreReset();
        was_in_debug_ = core_.InDebug();
    }
    srst_ = asserted;
}

// ---- time -----------------------------------------------------------------

void Target::AdvanceMs(std::uint32_t ms) { Tick(std::uint64_t{ms} * CyclesPerMs()); }

void Target::RunSystemCycles(std::uint64_t n) { Tick(n); }

// Shorter stretches (a port access is one cycle) are run as they come: a
// search would cost more than it saves.
constexpr std::uint64_t kRepeatSearchFrom = 256;

void Target::TickRunning(std::uint64_t cycles) {
    // The bus is fixed when the board is built; each kind has its own loop
    // with direct calls to its accesses.
    if (devices_) {
        TickOn(devices_->bus(), cycles);
        return;
    }
    // Plain memory and no wait states: a long stretch looks for the program
    // repeating itself (a loop waiting for nothing) and books the repeats.
    if (cycles >= kRepeatSearchFrom && repeat_search_ && config_.wait_states == 0) {
        RunSeekingRepeats(cycles);
        return;
    }
    TickOn(memory_, cycles);
}

// The state a repeat is measured from: taken at an instruction boundary.
struct RepeatMark {
    Arm7tdmi::Course course;
    Arm7tdmi::Counters counters;
    EmbeddedIce ice;
    std::vector<std::uint64_t> memoryCounters;
    std::uint64_t writes = 0;
    std::uint64_t systemCycles = 0;
};

struct Target::RepeatMarks {
    RepeatMark brent, entry;
    std::vector<std::uint64_t> now;
};

void Target::RunSeekingRepeats(std::uint64_t cycles) {
    // Two marks: one that Brent's cycle finding moves after 1, 2, 4, ...
    // cycles, which finds any repeat within about twice its length, and one
    // at the latest exception entry, which finds a long round through empty
    // memory into the abort vector at its second entry.
    if (!repeat_marks_) repeat_marks_ = std::make_unique<RepeatMarks>();
    RepeatMark& brent = repeat_marks_->brent;
    RepeatMark& entry = repeat_marks_->entry;
    bool brentSet = false, entrySet = false;
    bool slideTried = false;  // the full look for a slide is made once per mark
    std::uint64_t stretch = 1;
    std::uint64_t sinceBrent = 0;
    auto take = [&](RepeatMark& m) {
        core_.TakeCourse(m.course);
        m.counters = core_.CountersNow();
        m.ice = ice_;
        memory_.CounterList(m.memoryCounters);
        m.writes = memory_.WritesSeen();
        m.systemCycles = system_cycles_;
    };
    auto repeats = [&](const RepeatMark& m) {
        // The write count first: it rules out a storing loop at once.
        return memory_.WritesSeen() == m.writes && core_.SameAddress(m.course) && core_.SameCourse(m.course) &&
               ice_.SameState(m.ice);
    };
    while (cycles != 0) {
        if (srst_ || !Running()) {
            system_cycles_ += cycles;
            skipped_cycles_ += cycles;
            return;
        }
        ++system_cycles_;
        SystemCycle(memory_);
        --cycles;
        ++sinceBrent;
        if (core_.State() != CoreState::Running) {
            brentSet = entrySet = false;  // the debug logic's own sequence: nothing to repeat
            continue;
        }
        if (!core_.AtInstructionBoundary()) continue;
        const RepeatMark* found = brentSet && repeats(brent) ? &brent : entrySet && repeats(entry) ? &entry : nullptr;
        if (found != nullptr) {
            // From here the board runs as it ran from the mark, for as long as
            // nothing from outside reaches it: book the whole repeats.
            const std::uint64_t period = system_cycles_ - found->systemCycles;
            const std::uint64_t times = cycles / period;
            core_.RepeatStretch(found->counters, times);
            memory_.CounterList(repeat_marks_->now);
            memory_.AddCounters(found->memoryCounters, repeat_marks_->now, times);
            system_cycles_ += period * times;
            skipped_cycles_ += period * times;
            TickOn(memory_, cycles - period * times);
            return;
        }
        if (brentSet && !slideTried) {
            const std::uint64_t slid = Slide(brent, cycles, slideTried);
            if (slid != 0) {
                // The board has moved on through zeroed memory: the search
                // starts afresh from here (the entry mark still holds, as
                // every counter moved as running would move it).
                system_cycles_ += slid;
                skipped_cycles_ += slid;
                cycles -= slid;
                brentSet = false;
                stretch = 1;
                continue;
            }
        }
        if (core_.AtExceptionEntry()) {
            take(entry);
            entrySet = true;
        }
        if (!brentSet || sinceBrent >= stretch) {
            take(brent);
            slideTried = false;
            if (brentSet) stretch *= 2;
            brentSet = true;
            sinceBrent = 0;
        }
    }
}

std::uint64_t Target::Slide(const RepeatMark& m, std::uint64_t cycles, bool& tried) {
    // A stretch of zero opcodes from the mark to here, straight line (no
    // exception, every fetch one instruction on, no write), with the core as
    // it was but for its addresses: the stretches after it, through zeroed
    // memory of the same region whose fetches no watchpoint unit sees, run
    // the same cycles further on. Returns the system cycles booked.
    if (!core_.PipelineHoldsZeros()) return 0;
    const Arm7tdmi::Counters now = core_.CountersNow();
    const std::uint32_t from = m.course.fetchAddr;
    const std::uint32_t distance = core_.FetchAddress() - from;
    const std::uint64_t width = core_.Thumb() ? 2 : 4;
    if (distance == 0 || now.exceptions != m.counters.exceptions || (now.fetches - m.counters.fetches) * width != distance ||
        memory_.WritesSeen() != m.writes || !ice_.SameState(m.ice))
        return 0;
    const std::uint64_t period = system_cycles_ - m.systemCycles;
    const std::uint64_t most = cycles / period;
    if (most == 0) return 0;
    tried = true;  // what follows costs a compare of the course and a scan of memory
    if (!core_.SameCourseMoved(m.course, distance)) return 0;
    // As many stretches as no watchpoint unit sees, then as many of those as
    // the memory ahead holds zeros for (the mark's stretch and the ones
    // booked, in one region).
    const std::uint64_t room = ((std::uint64_t{1} << 32) - from) / distance;  // stretches below 4 GiB
    if (room < 2) return 0;
    std::uint64_t times = std::min(most, room - 1);
    while (times != 0 && !ice_.FetchesQuiet(from, static_cast<std::uint32_t>(from + distance * (times + 1) - 1)))
        times /= 2;  // stop short of the watchpoint, to be run cycle by cycle
    if (times == 0) return 0;
    const std::uint64_t zeros = memory_.ZeroBytesFrom(from, distance * (times + 1));
    if (zeros < 2 * std::uint64_t{distance}) return 0;
    times = std::min(times, zeros / distance - 1);
    core_.SlideStretch(m.counters, times, distance);
    memory_.CounterList(repeat_marks_->now);
    memory_.AddCounters(m.memoryCounters, repeat_marks_->now, times);
    return period * times;
}

template <typename B>
void Target::TickOn(B& bus, std::uint64_t cycles) {
    for (; cycles != 0; --cycles) {
        if (srst_ || !Running()) {
            // A core held in reset or halted in debug state stays so until
            // the pins change: the rest of this time passes without it.
            system_cycles_ += cycles;
            skipped_cycles_ += cycles;
            return;
        }
        ++system_cycles_;
        // The timer counts the cycles the core runs.
        if constexpr (std::is_same_v<B, BoardBus>) devices_->Clock();
        SystemCycle(bus);
    }
}

template <typename B>
void Target::SystemCycle(B& bus) {
    core_.SetIrq(IrqToCore());
    core_.SetDbgrq(ice_.DbgrqToCore());
    BusCycle c = core_.Pending();
    if (c.type != CycleType::Internal && waited_ < config_.wait_states) [[unlikely]] {
        ++waited_;  // the memory has not answered yet: the access stays pending
        return;
    }
    waited_ = 0;
    bool abort = false;
    switch (c.type) {
        case CycleType::Fetch:
        case CycleType::Read: abort = !bus.Read(c); break;
        case CycleType::Write: abort = !bus.Write(c); break;
        case CycleType::Internal: break;
    }
    const bool breakpt = ice_.Match(c, config_.big_endian);
    core_.Clock(c.data, abort, breakpt);
    NoteDebugEntry();
}

void Target::NoteDebugEntry() {
    const bool in_debug = core_.State() == CoreState::Debug;
    if (in_debug && !was_in_debug_) {
        ++debug_entries_;
        capture_entry_breakpt_ = EntryShowsBreakpt(core_.EntryReason());
        first_capture_pending_ = true;
    }
    was_in_debug_ = in_debug;
}

// ---- the TAP's view -------------------------------------------------------

CoreDebugLines Target::Lines() const {
    CoreDebugLines lines;
    lines.dbgack = core_.InDebug();
    lines.nmreq = !core_.MemoryCycle();
    lines.tbit = core_.Thumb();
    return lines;
}

std::uint64_t Target::CaptureChain(unsigned chain) {
    if (chain == kIceChain) {
        // Halted in debug state the core makes no memory cycle, so DBGACK
        // high alone says the status read found no access under way.
        if (!core_.InDebug()) ++ice_captures_busy_;
        return ice_.CaptureChain2(Lines());
    }
    if (!core_.InDebug()) ++chain1_captures_running_;
    bool breakpt = chain1_breakpt_;
    if (first_capture_pending_) {
        breakpt = capture_entry_breakpt_;
        first_capture_pending_ = false;
    }
    return Chain1FromBus(core_.DataBus(), breakpt);
}

void Target::UpdateChain(unsigned chain, std::uint64_t bits) {
    if (chain == kIceChain) {
        ice_.UpdateChain2(bits);
        return;
    }
    chain1_data_ = Chain1Data(bits);
    chain1_breakpt_ = (bits & kChain1Breakpt) != 0;
}

void Target::IdleClock(bool dclk) {
    ice_.SynchroniseDbgrq();
    core_.SetDbgrq(ice_.DbgrqToCore());
    if (dclk && !srst_ && core_.State() == CoreState::Debug) DebugClock();
}

// In debug state the chain stands in for the memory: a fetch or a read takes
// the word scanned in, with its BREAKPT bit; a store's data is captured by
// the next scan.
void Target::DebugClock() {
    ++dclks_;
    const CycleType type = core_.Pending().type;
    const bool takes_data = type == CycleType::Fetch || type == CycleType::Read;
    core_.Clock(takes_data ? chain1_data_ : 0, false, chain1_breakpt_);
    NoteDebugEntry();
}

void Target::RestartEntered() {
    if (core_.State() != CoreState::Debug) return;
    core_.Restart();
    was_in_debug_ = false;
    NoteDebugEntry();  // a pipeline with nothing to run is back in debug state at once
}

}  // namespace sim
