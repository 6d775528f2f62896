#include "sim/target/target.h"

#include <algorithm>
#include <iterator>

#include "base/elf32.h"
#include "base/numbers.h"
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
      adapter_(tap_, config.adapter) {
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
    if (config.irq_device) devices_ = std::make_unique<Devices>(memory_);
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

IrqTimer* Target::Timer() { return devices_ ? &devices_->Timer() : nullptr; }

bool Target::IrqToCore() const {
    return devices_ && devices_->IrqLine() && !ice_.InterruptsDisabled();
}

// ---- pins and port --------------------------------------------------------

void Target::SetPins(bool tck, bool tms, bool tdi) {
    tap_.SetPins(tck, tms, tdi);
    if (trst_) tap_.Reset();  // held in Test-Logic-Reset while nTRST is low
    Tick(kCyclesPerAccess);
}

void Target::SetTrst(bool asserted) {
    trst_ = asserted;
    if (!asserted) return;
    tap_.Reset();
    ice_.Reset();
}

void Target::SetSrst(bool asserted) {
    if (asserted && !srst_) {
        core_.Reset();
        was_in_debug_ = core_.InDebug();
    }
    srst_ = asserted;
}

void Target::PortWrite(PortReg reg, std::uint8_t value) {
    adapter_.Write(reg, value);
    Tick(kCyclesPerAccess);
}

std::uint8_t Target::PortRead(PortReg reg) {
    const std::uint8_t v = adapter_.Read(reg);
    Tick(kCyclesPerAccess);
    return v;
}

// ---- time -----------------------------------------------------------------

void Target::AdvanceMs(std::uint32_t ms) { Tick(std::uint64_t{ms} * kCyclesPerMs); }

void Target::RunSystemCycles(std::uint64_t n) { Tick(n); }

void Target::Tick(std::uint64_t cycles) {
    for (; cycles != 0; --cycles) {
        if (srst_ || !Running()) {
            // A core held in reset or halted in debug state stays so until
            // the pins change: the rest of this time passes without it.
            system_cycles_ += cycles;
            return;
        }
        ++system_cycles_;
        // The timer counts the cycles the core runs.
        if (devices_) devices_->Clock();
        SystemCycle();
    }
}

void Target::SystemCycle() {
    core_.SetIrq(IrqToCore());
    core_.SetDbgrq(ice_.DbgrqToCore());
    BusCycle c = core_.Pending();
    bool abort = false;
    switch (c.type) {
    case CycleType::Fetch:
    case CycleType::Read:
        // Without devices the bus is the plain memory: no virtual call.
        abort = devices_ ? !devices_->bus().Read(c) : !memory_.Read(c);
        break;
    case CycleType::Write:
        abort = devices_ ? !devices_->bus().Write(c) : !memory_.Write(c);
        break;
    case CycleType::Internal:
        break;
    }
    const bool breakpt = ice_.Match(c, config_.big_endian);
    core_.Clock(c.data, abort, breakpt);
    NoteDebugEntry();
}

void Target::NoteDebugEntry() {
    const bool in_debug = core_.InDebug() && !core_.AtSystemSpeed();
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
    if (chain == kIceChain) return ice_.CaptureChain2(Lines());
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
    if (dclk && !srst_ && core_.InDebug() && !core_.AtSystemSpeed()) DebugClock();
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
    if (!core_.InDebug() || core_.AtSystemSpeed()) return;
    core_.Restart();
    was_in_debug_ = false;
    NoteDebugEntry();  // a pipeline with nothing to run is back in debug state at once
}

}  // namespace sim
