// A simulated ARM7TDMI board: the core, its memory (and the periodic IRQ
// timer when fitted), the JTAG TAP with its scan chains, the EmbeddedICE
// logic, and the parallel-port adapter in front of the TAP pins.
//
// It is driven only as the silicon is: through the TAP pins (SetPins, TRST,
// SRST) or through the three registers of the parallel port the adapter sits
// on. Everything else here is for tests to look at the result.
//
// Time. A core that is not in debug state runs at system speed against its
// memory: CyclesPerAccess() core cycles for every port access or pin update
// (SetPins; kCyclesPerAccess unless the board sets clock=), and CyclesPerMs()
// for every simulated millisecond (AdvanceMs). The board's microsecond is
// kCyclesPerUs cycles (its 10 MHz clock) or, when clock= makes a port access
// longer than that, clock= cycles: a port access on the parallel port takes
// about 1 us, so clock=20 is a 20 MHz core and 20 cycles are 1 us. Every
// time the board keeps (flash operations, pauses, the real-time pace) is
// counted in this microsecond. So a program makes progress
// while a host polls, the same way on every run; a flash operation ends by
// this clock too, whether or not the part is read. In debug state the core
// is clocked only by DCLK: one cycle per TCK period spent in Run-Test/Idle
// with INTEST in the IR and scan chain 1 selected.
// Every system-speed cycle goes through the EmbeddedICE comparators.
//
// Time in which nothing on the board can change passes in constant time: a
// core in reset or in debug state, and a core whose running repeats itself
// exactly (an idle loop, a poll of memory nothing writes, a fall through
// empty memory into the abort vector and round again). Such a repeat is
// found by comparing the whole state of core and EmbeddedICE at instruction
// boundaries (Brent's cycle finding), with no bus write in between and no
// device fitted; whole repeats are then booked at once, every counter
// included, and the rest is run cycle by cycle. The result is the same
// board, counter for counter, as running every cycle.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "sim/adapter/adapter.h"
#include "sim/adapter/plain_cable.h"
#include "sim/cpu/arm7tdmi.h"
#include "sim/flash/flash_board.h"
#include "sim/ice/embedded_ice.h"
#include "sim/jtag/jtag_chain.h"
#include "sim/jtag/tap.h"
#include "sim/mem/memory.h"

namespace sim {

class IrqTimer;
struct RepeatMark;

struct MemRegion {
    std::uint32_t base = 0;
    std::uint32_t size = 0;
};

// A program image: a raw binary loaded at address, an ELF32 executable
// (recognised by its magic; loaded by physical address, address unused) or
// an Intel HEX or S-record file (recognised by its first line; loaded by
// the records' addresses, address unused).
struct ImageSpec {
    std::string path;
    std::uint32_t address = 0;
};

struct TargetConfig {
    std::uint32_t ram_base = Memory::kDefaultRamBase;
    std::uint32_t ram_size = Memory::kDefaultRamSize;
    std::vector<MemRegion> read_only;  // ROM regions beside the RAM (bus writes ignored)
    bool big_endian = false;           // BIGEND, for core and memory
    std::vector<ImageSpec> images;     // loaded in order after reset
    bool irq_device = false;           // fit the periodic IRQ timer
    AdapterConfig adapter;             // adapter faults and sense lines
    // Memory wait states: every bus access at system speed takes this many
    // system clock cycles more than one, with nMREQ low throughout, as on a
    // board with slow memory. Debug-speed cycles are not affected.
    std::uint32_t wait_states = 0;
    // The cable between port and board: the adapter, or a plain cable
    // (sim/adapter/plain_cable.h) whose pin map the port then answers with.
    CableKind cable = CableKind::Adapter;
    // The other devices on the JTAG chain (sim/jtag/jtag_chain.h); none by default.
    ChainLayout chain;
    FlashConfig flash;  // the flash part or on-chip flash fitted, if any
    // Flash operations take their data sheet's typical times divided by this.
    std::uint32_t flash_time = 1;
    // Core cycles for every port access or pin update (clock=): 20 models a
    // 20 MHz core behind a 1 us port access.
    std::uint32_t cycles_per_access = 1;
    // At most a 1 GHz core behind a 1 us access, far past any ARM7TDMI: the
    // board's nanosecond stays a whole cycle or more, which the real-time
    // pace divides by and the flash chip's clock registers report in Hz.
    static constexpr std::uint32_t kMaxCyclesPerAccess = 1000;
};

class Target final : private TapClient {
public:
    static constexpr std::uint64_t kCyclesPerAccess = 1;  // the default clock=
    static constexpr std::uint64_t kCyclesPerMs = 10000;  // the board's 10 MHz system clock
    static constexpr std::uint64_t kCyclesPerUs = kCyclesPerMs / 1000;

    explicit Target(const TargetConfig& config = {});
    ~Target() override;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    const TargetConfig& Config() const { return config_; }
    // Empty when every image loaded, else what went wrong (one line per image).
    const std::string& LoadErrors() const { return load_errors_; }
    // Loads one more image now (host side, like a programmer would).
    bool LoadImage(const ImageSpec& image, std::string* error = nullptr);
    bool LoadBytes(std::uint32_t address, const std::vector<std::uint8_t>& bytes);

    // ---- TAP pins ---------------------------------------------------------
    void SetPins(bool tck, bool tms, bool tdi);
    bool Tdo() const { return pins_.Tdo(); }
    void SetTrst(bool asserted);  // nTRST low: TAP and EmbeddedICE reset
    void SetSrst(bool asserted);  // nRESET low: core held in reset

    // ---- the parallel port ------------------------------------------------
    // Inline, as is the test for time that passes without the core: every
    // bit-banged access comes this way.
    void PortWrite(PortReg reg, std::uint8_t value) {
        if (plain_)
            PlainCableWrite(reg, value);
        else
            adapter_.Write(reg, value);
        Tick(cycles_per_access_);
    }
    std::uint8_t PortRead(PortReg reg) {
        const std::uint8_t v = plain_ ? PlainCableRead(reg) : adapter_.Read(reg);
        Tick(cycles_per_access_);
        return v;
    }
    // Core cycles that pass with each port access or pin update.
    std::uint64_t CyclesPerAccess() const { return cycles_per_access_; }
    // Core cycles in one microsecond (and millisecond) of board time.
    std::uint64_t CyclesPerUs() const { return cycles_per_us_; }
    std::uint64_t CyclesPerMs() const { return cycles_per_us_ * 1000; }

    // ---- time ---------------------------------------------------------------
    void AdvanceMs(std::uint32_t ms);
    // Runs n system-clock cycles (the core only when it is not in debug state).
    void RunSystemCycles(std::uint64_t n);
    std::uint64_t SystemCycles() const { return system_cycles_; }
    // System-clock cycles that passed without being run one by one: in reset,
    // in debug state, or booked as repeats of a stretch that repeats itself.
    std::uint64_t SkippedCycles() const { return skipped_cycles_; }
    // Off: every running cycle is run (for comparisons; on by default).
    void SetRepeatSearch(bool on) { repeat_search_ = on; }
    std::uint64_t Dclks() const { return dclks_; }

    // ---- inspection -------------------------------------------------------
    Arm7tdmi& Core() { return core_; }
    const Arm7tdmi& Core() const { return core_; }
    Memory& Mem() { return memory_; }
    const Memory& Mem() const { return memory_; }
    Tap& JtagTap() { return tap_; }
    JtagChain* Chain() { return chain_.get(); }
    EmbeddedIce& Ice() { return ice_; }
    Adapter& PortAdapter() { return adapter_; }
    Bus& SystemBus();  // what the core's memory cycles reach
    bool InDebug() const { return core_.InDebug(); }
    bool Running() const { return core_.State() != CoreState::Debug; }
    // The periodic IRQ timer, or nullptr when none is fitted.
    IrqTimer* Timer();
    // The flash device, or nullptr when none is fitted.
    FlashDevice* Flash();
    // The IRQ line as the core receives it (after INTDIS).
    bool IrqToCore() const;
    // Debug entries seen since construction.
    std::uint64_t DebugEntries() const { return debug_entries_; }
    // Scan chain 2 captures made while the core was not halted in debug
    // state (running, or at system speed after RESTART): debug status reads
    // that found the core still busy.
    std::uint64_t IceCapturesWhileBusy() const { return ice_captures_busy_; }
    // Scan chain 1 captures made while the core was not halted in debug
    // state: scans that overran a system-speed access.
    std::uint64_t Chain1CapturesWhileRunning() const { return chain1_captures_running_; }

private:
    // TapClient
    std::uint64_t CaptureChain(unsigned chain) override;
    void UpdateChain(unsigned chain, std::uint64_t bits) override;
    void IdleClock(bool dclk) override;
    void RestartEntered() override;

    void Tick(std::uint64_t cycles) {
        // A core held in reset or halted in debug state stays so until the
        // pins change: the time passes without it.
        if (srst_ || !Running()) {
            system_cycles_ += cycles;
            skipped_cycles_ += cycles;
        } else {
            TickRunning(cycles);
        }
        // A flash operation that ends in this time ends now, whether or not
        // anything reads the part.
        if (system_cycles_ >= device_event_at_) [[unlikely]] DeviceEvent();
    }
    void DeviceEvent();
    void TickRunning(std::uint64_t cycles);
    template <typename B>
    void TickOn(B& bus, std::uint64_t cycles);
    template <typename B>
    void SystemCycle(B& bus);
    void RunSeekingRepeats(std::uint64_t cycles);
    std::uint64_t Slide(const RepeatMark& m, std::uint64_t cycles, bool& tried);
    void DebugClock();
    void NoteDebugEntry();
    CoreDebugLines Lines() const;

    struct Devices;      // the IRQ timer and its bus decorator, when fitted
    struct RepeatMarks;  // the states a repeat is measured from (kept for their storage)

    TargetConfig config_;
    Memory memory_;
    Arm7tdmi core_;
    EmbeddedIce ice_;
    Tap tap_;
    // The ARM's TAP among other devices (the "chain" setting), and what the
    // port's pins reach: the chain, or the ARM's TAP alone.
    std::unique_ptr<JtagChain> chain_;
    JtagPins& pins_;
    Adapter adapter_;
    // A plain cable in the adapter's place, and its port registers.
    void PlainCableWrite(PortReg reg, std::uint8_t value);
    std::uint8_t PlainCableRead(PortReg reg);
    std::optional<PlainCable> plain_;
    std::uint8_t plain_data_ = 0;
    std::uint8_t plain_control_ = 0;
    std::unique_ptr<Devices> devices_;
    std::unique_ptr<RepeatMarks> repeat_marks_;
    std::string load_errors_;

    // Scan chain 1 as the core's data bus sees it.
    std::uint32_t chain1_data_ = 0;  // latched at Update-DR, driven at the next DCLK
    bool chain1_breakpt_ = false;
    bool capture_entry_breakpt_ = false;  // the first capture after entry shows the entry kind
    bool first_capture_pending_ = false;

    bool srst_ = false;
    bool trst_ = false;
    // Who pulls the open-drain reset lines low: the plain cable, or the
    // driver of SetTrst/SetSrst (a test, the remote-bitbang client).
    bool cable_srst_ = false, held_srst_ = false;
    bool cable_trst_ = false, held_trst_ = false;
    void DriveTrst(bool asserted);
    void DriveSrst(bool asserted);
    bool was_in_debug_ = false;
    std::uint64_t system_cycles_ = 0;
    std::uint64_t cycles_per_access_ = kCyclesPerAccess;
    std::uint64_t cycles_per_us_ = kCyclesPerUs;
    std::uint64_t device_event_at_ = ~std::uint64_t{0};  // the flash device's next event
    std::uint64_t skipped_cycles_ = 0;
    bool repeat_search_ = true;
    std::uint64_t dclks_ = 0;
    std::uint64_t debug_entries_ = 0;
    std::uint32_t waited_ = 0;  // wait states spent on the pending access
    std::uint64_t ice_captures_busy_ = 0;
    std::uint64_t chain1_captures_running_ = 0;
};

}  // namespace sim
