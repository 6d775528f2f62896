// The ARM7TDMI's EmbeddedICE logic: debug control and status, the debug
// comms channel, and the two watchpoint units, reached through scan chain 2.
//
// Scan chain 2 is 38 bits, TDI -> R/W -> address[4:0] -> data[31:0] -> TDO,
// so in wire order (bit 0 nearest TDO) data is bits 0..31, the register
// address bits 32..36 and R/W (1 = write) bit 37. A write takes place at
// Update-DR; a read takes two scans: the first sets the address with R/W =
// 0 at Update-DR, the next Capture-DR loads that register into the data
// field. A capture after a write loads no register.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "sim/cpu/bus.h"
#include "sim/cpu/coprocessor.h"
#include "sim/ice/watchpoint.h"

namespace sim {

// EmbeddedICE register numbers.
enum IceRegister : unsigned {
    kIceDebugCtrl = 0,
    kIceDebugStatus = 1,
    kIceCommsCtrl = 4,
    kIceCommsData = 5,
    kIceWp0Base = 8,  // address value, address mask, data value, data mask, control value, control mask
    kIceWp1Base = 16,
};

// Debug control bits.
inline constexpr std::uint32_t kDbgCtrlDbgack = 1u << 0;  // force DBGACK out of the chip
inline constexpr std::uint32_t kDbgCtrlDbgrq = 1u << 1;
inline constexpr std::uint32_t kDbgCtrlIntdis = 1u << 2;
inline constexpr std::uint32_t kDbgCtrlBits = 0x7;

// Debug status bits.
inline constexpr std::uint32_t kDbgStDbgack = 1u << 0;
inline constexpr std::uint32_t kDbgStDbgrq = 1u << 1;
inline constexpr std::uint32_t kDbgStIfen = 1u << 2;
inline constexpr std::uint32_t kDbgStNmreq = 1u << 3;
inline constexpr std::uint32_t kDbgStTbit = 1u << 4;

// Comms control: the EmbeddedICE version in bits 31:28 (0001 on the
// ARM7TDMI), W (the core has written data for the debugger) and R (the
// debugger has written data for the core).
inline constexpr std::uint32_t kCommsVersion = 0x1u << 28;
inline constexpr std::uint32_t kCommsW = 1u << 1;
inline constexpr std::uint32_t kCommsR = 1u << 0;

// The comms channel as the core reaches it: coprocessor 14, opcode fields
// 0, CRn 0 the comms control register (read), CRn 1 the comms data read
// register (MRC) and the comms data write register (MCR).
inline constexpr std::uint8_t kCommsCoprocessor = 14;
inline constexpr std::uint8_t kCommsCtrlCrn = 0;
inline constexpr std::uint8_t kCommsDataCrn = 1;

// The core's debug outputs as the status register sees them.
struct CoreDebugLines {
    bool dbgack = false;  // the core is in debug state
    bool nmreq = false;   // no memory cycle pending
    bool tbit = false;    // Thumb state
};

class EmbeddedIce final : public Coprocessor {
public:
    EmbeddedIce() = default;

    // nTRST: every register back to its reset value.
    void Reset();

    // Scan chain 2 in wire order. lines are sampled at the capture.
    // Capturing the comms data register hands its word to the debugger and
    // frees the register for the core's next word.
    std::uint64_t CaptureChain2(const CoreDebugLines& lines);
    void UpdateChain2(std::uint64_t bits);

    // The register as a read through the chain shows it.
    std::uint32_t ReadRegister(unsigned reg, const CoreDebugLines& lines) const;
    void WriteRegister(unsigned reg, std::uint32_t value);

    // Comparators for one system-speed bus cycle: true asserts BREAKPT.
    // Inline for the common cycle that cannot change anything: unit 1 fires
    // and moves its CHAINOUT latch only when its address comparator matches,
    // and unit 0 takes part only while enabled.
    bool Match(const BusCycle& cycle, bool big_endian) {
        if (cycle.type == CycleType::Internal) return false;
        const bool range = comparator_[1].AddressMatches(cycle.address);
        if (!range && !comparator_[0].enabled) return false;
        return MatchUnits(cycle, big_endian, range);
    }

    // For the board's skip through zeroed memory: true when no fetch from
    // [first, last] reaches the comparators (unit 1's address comparator,
    // and unit 0's while it is enabled, matching none of them), so such
    // fetches assert no BREAKPT and leave the CHAINOUT latch alone.
    bool FetchesQuiet(std::uint32_t first, std::uint32_t last) const {
        if (comparator_[0].enabled && AnyAddressMatches(comparator_[0], first, last)) return false;
        return !AnyAddressMatches(comparator_[1], first, last);
    }

    // The DBGRQ synchroniser: the control bit reaches the core on a TCK edge
    // spent in Run-Test/Idle.
    void SynchroniseDbgrq() { dbgrq_synced_ = (control_ & kDbgCtrlDbgrq) != 0; }
    bool DbgrqToCore() const { return dbgrq_synced_; }

    // Interrupt inputs of the core are held off while INTDIS is set.
    bool InterruptsDisabled() const { return (control_ & kDbgCtrlIntdis) != 0; }
    std::uint32_t DebugControl() const { return control_; }
    const WatchpointRegs& Watchpoint(unsigned unit) const { return wp_[unit & 1]; }

    // The core's side of the comms channel. A write sets W (a word for the
    // debugger) and a read of the data clears R, whatever they were: a
    // program that does not poll the control register first overwrites a
    // word the debugger has not taken, or reads the last word again.
    void CoreWriteComms(std::uint32_t value);
    std::uint32_t CoreReadComms();
    // Coprocessor 14 as MRC/MCR reach it; other coprocessors and other
    // CP14 registers are not answered (the core traps them).
    bool TransferToCore(const CoprocessorRegister& reg, std::uint32_t* value) override;
    bool TransferFromCore(const CoprocessorRegister& reg, std::uint32_t value) override;

    // For the board's skip over running that repeats itself: true when
    // every register and latch equals other's (the comparators follow from
    // the registers). Keep it complete when state is added.
    bool SameState(const EmbeddedIce& other) const {
        return control_ == other.control_ && dbgrq_synced_ == other.dbgrq_synced_ && wp_ == other.wp_ &&
               chainout1_ == other.chainout1_ && comms_to_core_ == other.comms_to_core_ &&
               comms_to_debugger_ == other.comms_to_debugger_ && comms_r_ == other.comms_r_ &&
               comms_w_ == other.comms_w_ && read_address_ == other.read_address_ && read_armed_ == other.read_armed_;
    }

private:
    // Whether an address in [first, last] has the comparator's cared-for
    // bits: the least such address not below first, built from the top bit
    // down, compared with last.
    static bool AnyAddressMatches(const WatchpointComparator& c, std::uint32_t first, std::uint32_t last) {
        std::uint32_t prefix = 0;  // bits above i, equal to first's so far
        int raise = -1;            // the lowest free bit seen where first has 0
        for (int i = 31; i >= 0; --i) {
            const std::uint32_t bit = 1u << i;
            const std::uint32_t below = bit - 1;
            if ((c.address_care & bit) == 0) {
                if ((first & bit) == 0) raise = i;
                prefix |= first & bit;
                continue;
            }
            const std::uint32_t want = c.address_value & bit;
            if (want == (first & bit)) {
                prefix |= want;
                continue;
            }
            std::uint32_t least;
            if (want != 0) {
                least = prefix | bit | (c.address_value & below);  // greater from here on
            } else {
                if (raise < 0) return false;  // no address from first on has the bit clear
                const std::uint32_t up = 1u << raise;
                least = (first & ~((up << 1) - 1) & ~0u) | up | (c.address_value & (up - 1));
                if (raise == 31) least = up | (c.address_value & (up - 1));
            }
            return least <= last;
        }
        return true;  // first itself matches
    }

    // Both units on a cycle; range is unit 1's address comparator.
    bool MatchUnits(const BusCycle& cycle, bool big_endian, bool range);

    std::uint32_t control_ = 0;
    bool dbgrq_synced_ = false;
    std::array<WatchpointRegs, 2> wp_{};
    // wp_ as the comparators use it, rebuilt on every write to a unit.
    std::array<WatchpointComparator, 2> comparator_{WatchpointComparator(WatchpointRegs{}),
                                                    WatchpointComparator(WatchpointRegs{})};
    bool chainout1_ = false;  // unit 1's CHAINOUT latch, into unit 0's CHAIN input
    std::uint32_t comms_to_core_ = 0;
    std::uint32_t comms_to_debugger_ = 0;
    bool comms_r_ = false;
    bool comms_w_ = false;
    unsigned read_address_ = 0;  // the register the next capture shows
    bool read_armed_ = true;     // the last update was a read (R/W = 0)
};

}  // namespace sim
