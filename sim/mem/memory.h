// The target's memory system: RAM and read-only regions behind the core's
// bus, little- or big-endian, with access counters so tests can say what the
// bus saw. Memory holds bytes at addresses; a read drives the aligned word
// that holds the address in bus order (BIGEND selects which byte of an
// address goes to which lane); a write stores the lanes its size and address
// select. Accesses outside every region abort.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sim/cpu/bus.h"

namespace sim {

enum class AccessKind : std::uint8_t { Fetch = 0, Read = 1, Write = 2 };

class Memory final : public Bus {
public:
    static constexpr std::uint32_t kDefaultRamBase = 0;
    static constexpr std::uint32_t kDefaultRamSize = 1u << 20;  // 1 MiB
    static constexpr int kNoRegion = -1;
    // The largest region the board takes: its bytes are held in this
    // process, and a 32-bit host cannot hold 2 GiB in one piece.
    static constexpr std::uint32_t kMaxRegionSize = 0x7FFFFFFFu;

    // One RAM region of kDefaultRamSize at kDefaultRamBase.
    Memory();
    // No regions at all (every access aborts until regions are added).
    struct Empty {};
    explicit Memory(Empty);

    // Adds a region; returns its index, or kNoRegion when size is 0 or over
    // kMaxRegionSize, the region wraps past 4 GiB, overlaps an existing one
    // or its bytes cannot be allocated.
    int AddRam(std::uint32_t base, std::uint32_t size, std::string name = "ram");
    // Read-only: bus writes are ignored and counted; host Poke still works.
    int AddRom(std::uint32_t base, std::uint32_t size, std::string name = "rom");
    void RemoveAllRegions();
    std::size_t RegionCount() const { return regions_.size(); }
    // The first region that shares an address with [base, base + size), or
    // kNoRegion.
    int Overlapping(std::uint32_t base, std::uint64_t size) const;
    // The region holding address, or kNoRegion.
    int RegionAt(std::uint32_t address) const;
    std::uint32_t RegionBase(int region) const;
    std::uint32_t RegionSize(int region) const;
    const std::string& RegionName(int region) const;

    void SetBigEndian(bool big) { bigEndian_ = big; }
    bool BigEndian() const { return bigEndian_; }

    // Bus. The core reaches these every memory cycle, so the common case (a
    // word inside the region the last access found) is inline; the rest is
    // in ReadSlow / WriteSlow.
    bool Read(BusCycle& cycle) override {
        const std::uint32_t offset = (cycle.address & ~3u) - hot_.base;
        if (offset < hot_.words) [[likely]] {
            cycle.data = WordAt(hot_.bytes + offset);
            ++hot_.counts[ReadKindIndex(cycle.type)][SizeIndex(cycle.mas)];
            return true;
        }
        return ReadSlow(cycle);
    }
    bool Write(const BusCycle& cycle) override {
        const std::uint32_t offset = (cycle.address & ~3u) - hot_.base;
        if (cycle.mas == Mas::Word && offset < hot_.words && !hot_.readOnly) [[likely]] {
            StoreWord(hot_.bytes + offset, cycle.data);
            ++hot_.counts[static_cast<unsigned>(AccessKind::Write)][SizeIndex(Mas::Word)];
            ++writesSeen_;
            return true;
        }
        return WriteSlow(cycle);
    }

    // Host side, never counted, ignores read-only. Multi-byte values are in
    // the memory's byte order. Return false (and leave out untouched) when
    // any byte is unmapped.
    bool Peek8(std::uint32_t address, std::uint8_t& out) const;
    bool Peek16(std::uint32_t address, std::uint16_t& out) const;
    bool Peek32(std::uint32_t address, std::uint32_t& out) const;
    bool Poke8(std::uint32_t address, std::uint8_t value);
    bool Poke16(std::uint32_t address, std::uint16_t value);
    bool Poke32(std::uint32_t address, std::uint32_t value);
    bool PeekBytes(std::uint32_t address, std::span<std::uint8_t> out) const;
    bool PokeBytes(std::uint32_t address, std::span<const std::uint8_t> bytes);
    // Convenience for tests: the word at address, 0 when unmapped.
    std::uint32_t Word(std::uint32_t address) const;
    // Fills every region with value.
    void Fill(std::uint8_t value);

    // Counters of bus accesses that completed (aborted ones are counted in
    // Aborts() only).
    std::uint64_t Count(AccessKind kind, Mas mas) const;
    std::uint64_t Count(int region, AccessKind kind, Mas mas) const;
    std::uint64_t Count(AccessKind kind) const;  // all sizes, all regions
    std::uint64_t IgnoredWrites(int region) const;
    std::uint64_t IgnoredWrites() const;
    std::uint64_t Aborts() const { return aborts_; }
    void ResetCounters();
    // Every counter in one list (per region its access counts and ignored
    // writes, then the aborts), for the board's skip over running that
    // repeats itself: AddCounters(before, after, k) books k more repeats of
    // the stretch between two lists.
    void CounterList(std::vector<std::uint64_t>& out) const;  // keeps out's storage
    void AddCounters(const std::vector<std::uint64_t>& before, const std::vector<std::uint64_t>& after,
                     std::uint64_t times);
    // How many bytes from address on, up to max and within its region, are
    // zero (0 when address is unmapped): for the board's skip through
    // zeroed memory.
    std::uint64_t ZeroBytesFrom(std::uint32_t address, std::uint64_t max) const;
    // Bus writes (stored or ignored) since construction, for the same skip:
    // a stretch without them leaves the memory as it found it.
    std::uint64_t WritesSeen() const { return writesSeen_; }

private:
    struct Region {
        std::uint32_t base = 0;
        std::uint32_t size = 0;
        bool readOnly = false;
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::uint64_t counts[3][3] = {};
        std::uint64_t ignoredWrites = 0;
    };
    int Add(std::uint32_t base, std::uint32_t size, bool readOnly, std::string name);
    bool ReadSlow(BusCycle& cycle);
    void SumWrites();
    bool WriteSlow(const BusCycle& cycle);
    // A bus word from its four bytes in memory, in the memory's byte order.
    std::uint32_t WordAt(const std::uint8_t* b) const {
        return bigEndian_
                   ? (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3]
                   : (std::uint32_t{b[3]} << 24) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[1]} << 8) | b[0];
    }
    void StoreWord(std::uint8_t* b, std::uint32_t v) const {
        for (unsigned i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (bigEndian_ ? 8 * (3 - i) : 8 * i));
    }
    // Counter rows: a fetch counts as a fetch, a write as a write, anything
    // else read as a data read; a MAS value beyond Word counts as Word.
    static constexpr unsigned ReadKindIndex(CycleType t) {
        return t == CycleType::Fetch   ? static_cast<unsigned>(AccessKind::Fetch)
               : t == CycleType::Write ? static_cast<unsigned>(AccessKind::Write)
                                       : static_cast<unsigned>(AccessKind::Read);
    }
    static constexpr unsigned SizeIndex(Mas mas) {
        return static_cast<unsigned>(mas) > 2 ? 2 : static_cast<unsigned>(mas);
    }
    Region* Find(std::uint32_t address);
    const Region* Find(std::uint32_t address) const;
    // The byte offset, inside a bus word, of the lane that carries address.
    unsigned LaneShift(std::uint32_t address) const;

    // The region the last lookup found, as the bus fast path uses it. A
    // copied Memory starts without one (the pointers belong to the original).
    struct Window {
        std::uint32_t base = 0;
        std::uint32_t words = 0;  // offsets below this hold a whole word
        std::uint8_t* bytes = nullptr;
        std::uint64_t (*counts)[3] = nullptr;
        bool readOnly = false;
        Window() = default;
        Window(const Window&) {}
        Window& operator=(const Window&) {
            Clear();
            return *this;
        }
        void Clear() {
            base = words = 0;
            bytes = nullptr;
            counts = nullptr;
            readOnly = false;
        }
    };
    // Sets the lookup cache to region i (or to none when i < 0).
    void Remember(int i) const;

    std::vector<Region> regions_;
    mutable int lastRegion_ = -1;  // lookup cache
    mutable Window hot_;
    bool bigEndian_ = false;
    // The write counters' sum, kept as they count: the skip asks at every
    // instruction boundary.
    std::uint64_t writesSeen_ = 0;
    std::uint64_t aborts_ = 0;
};

}  // namespace sim
