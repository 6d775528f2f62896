// Target memory regions behind the core's bus, with per-region access
// counters.
#include "sim/mem/memory.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace sim {

Memory::Memory() { AddRam(kDefaultRamBase, kDefaultRamSize); }

Memory::Memory(Empty) {}

int Memory::Overlapping(std::uint32_t base, std::uint64_t size) const {
    const std::uint64_t end = std::uint64_t{base} + size;
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        const Region& r = regions_[i];
        if (base < std::uint64_t{r.base} + r.size && r.base < end) return static_cast<int>(i);
    }
    return kNoRegion;
}

int Memory::Add(std::uint32_t base, std::uint32_t size, bool readOnly, std::string name) {
    if (size == 0 || size > kMaxRegionSize) return kNoRegion;
    const std::uint64_t end = std::uint64_t{base} + size;
    if (end > (std::uint64_t{1} << 32)) return kNoRegion;
    if (Overlapping(base, size) != kNoRegion) return kNoRegion;
    Region r;
    r.base = base;
    r.size = size;
    r.readOnly = readOnly;
    r.name = std::move(name);
    try {
        r.bytes.assign(size, 0);
        regions_.push_back(std::move(r));
    } catch (const std::bad_alloc&) {
        return kNoRegion;
    } catch (const std::length_error&) {
        return kNoRegion;
    }
    Remember(-1);  // the regions may have moved
    return static_cast<int>(regions_.size() - 1);
}

int Memory::AddRam(std::uint32_t base, std::uint32_t size, std::string name) {
    return Add(base, size, false, std::move(name));
}

int Memory::AddRom(std::uint32_t base, std::uint32_t size, std::string name) {
    return Add(base, size, true, std::move(name));
}

void Memory::RemoveAllRegions() {
    regions_.clear();
    writesSeen_ = 0;
    Remember(-1);
}

void Memory::Remember(int i) const {
    lastRegion_ = i;
    hot_.Clear();
    if (i < 0) return;
    // The bus path writes through these: the cache is logically const only.
    Region& r = const_cast<Region&>(regions_[static_cast<unsigned>(i)]);
    hot_.base = r.base;
    hot_.words = r.size >= 4 ? r.size - 3 : 0;
    hot_.bytes = r.bytes.data();
    hot_.counts = r.counts;
    hot_.readOnly = r.readOnly;
}

int Memory::RegionAt(std::uint32_t address) const {
    if (lastRegion_ >= 0) {
        const Region& r = regions_[lastRegion_];
        if (address - r.base < r.size) {
            if (hot_.bytes == nullptr) Remember(lastRegion_);  // a copy starts without the window
            return lastRegion_;
        }
    }
    for (std::size_t i = 0; i < regions_.size(); ++i) {
        if (address - regions_[i].base < regions_[i].size) {
            Remember(static_cast<int>(i));
            return lastRegion_;
        }
    }
    return kNoRegion;
}

std::uint32_t Memory::RegionBase(int region) const {
    return region >= 0 && region < static_cast<int>(regions_.size()) ? regions_[region].base : 0;
}

std::uint32_t Memory::RegionSize(int region) const {
    return region >= 0 && region < static_cast<int>(regions_.size()) ? regions_[region].size : 0;
}

const std::string& Memory::RegionName(int region) const {
    static const std::string kNone;
    return region >= 0 && region < static_cast<int>(regions_.size()) ? regions_[region].name : kNone;
}

Memory::Region* Memory::Find(std::uint32_t address) {
    const int i = RegionAt(address);
    return i < 0 ? nullptr : &regions_[i];
}

const Memory::Region* Memory::Find(std::uint32_t address) const {
    const int i = RegionAt(address);
    return i < 0 ? nullptr : &regions_[i];
}

unsigned Memory::LaneShift(std::uint32_t address) const {
    return bigEndian_ ? 8 * (3 - (address & 3)) : 8 * (address & 3);
}

bool Memory::ReadSlow(BusCycle& cycle) {
    // The whole aligned word is driven; the region must hold all of it.
    const std::uint32_t aligned = cycle.address & ~3u;
    Region* r = Find(aligned);
    if (!r || r->size < 4 || aligned - r->base > r->size - 4) {
        ++aborts_;
        return false;
    }
    cycle.data = WordAt(r->bytes.data() + (aligned - r->base));
    ++r->counts[ReadKindIndex(cycle.type)][SizeIndex(cycle.mas)];
    return true;
}

bool Memory::WriteSlow(const BusCycle& cycle) {
    const unsigned width = cycle.mas == Mas::Byte ? 1 : cycle.mas == Mas::Half ? 2 : 4;
    // The memory ignores the address bits below the access size.
    const std::uint32_t address = cycle.address & ~(width - 1);
    Region* r = Find(address);
    if (!r || r->size < width || address - r->base > r->size - width) {
        ++aborts_;
        return false;
    }
    ++writesSeen_;
    if (r->readOnly) {
        ++r->ignoredWrites;
        return true;
    }
    for (unsigned i = 0; i < width; ++i) {
        const std::uint32_t a = address + i;
        r->bytes[a - r->base] = static_cast<std::uint8_t>(cycle.data >> LaneShift(a));
    }
    ++r->counts[static_cast<unsigned>(AccessKind::Write)][SizeIndex(cycle.mas)];
    return true;
}

bool Memory::PeekBytes(std::uint32_t address, std::span<std::uint8_t> out) const {
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (!Find(address + static_cast<std::uint32_t>(i))) return false;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint32_t a = address + static_cast<std::uint32_t>(i);
        const Region* r = Find(a);
        out[i] = r->bytes[a - r->base];
    }
    return true;
}

bool Memory::PokeBytes(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (!Find(address + static_cast<std::uint32_t>(i))) return false;
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint32_t a = address + static_cast<std::uint32_t>(i);
        Region* r = Find(a);
        r->bytes[a - r->base] = bytes[i];
    }
    return true;
}

bool Memory::Peek8(std::uint32_t address, std::uint8_t& out) const {
    return PeekBytes(address, std::span<std::uint8_t>(&out, 1));
}

bool Memory::Peek16(std::uint32_t address, std::uint16_t& out) const {
    std::uint8_t b[2];
    if (!PeekBytes(address, b)) return false;
    out = bigEndian_ ? static_cast<std::uint16_t>((b[0] << 8) | b[1]) : static_cast<std::uint16_t>((b[1] << 8) | b[0]);
    return true;
}

bool Memory::Peek32(std::uint32_t address, std::uint32_t& out) const {
    std::uint8_t b[4];
    if (!PeekBytes(address, b)) return false;
    out = bigEndian_ ? (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3]
                     : (std::uint32_t{b[3]} << 24) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[1]} << 8) | b[0];
    return true;
}

bool Memory::Poke8(std::uint32_t address, std::uint8_t value) {
    return PokeBytes(address, std::span<const std::uint8_t>(&value, 1));
}

bool Memory::Poke16(std::uint32_t address, std::uint16_t value) {
    const std::uint8_t lo = static_cast<std::uint8_t>(value), hi = static_cast<std::uint8_t>(value >> 8);
    const std::uint8_t b[2] = {bigEndian_ ? hi : lo, bigEndian_ ? lo : hi};
    return PokeBytes(address, b);
}

bool Memory::Poke32(std::uint32_t address, std::uint32_t value) {
    std::uint8_t b[4];
    for (unsigned i = 0; i < 4; ++i) {
        const unsigned shift = bigEndian_ ? 8 * (3 - i) : 8 * i;
        b[i] = static_cast<std::uint8_t>(value >> shift);
    }
    return PokeBytes(address, b);
}

std::uint32_t Memory::Word(std::uint32_t address) const {
    std::uint32_t v = 0;
    return Peek32(address, v) ? v : 0;
}

void Memory::Fill(std::uint8_t value) {
    for (Region& r : regions_) std::fill(r.bytes.begin(), r.bytes.end(), value);
}

std::uint64_t Memory::Count(int region, AccessKind kind, Mas mas) const {
    if (region < 0 || region >= static_cast<int>(regions_.size())) return 0;
    return regions_[region].counts[static_cast<unsigned>(kind)][SizeIndex(mas)];
}

std::uint64_t Memory::Count(AccessKind kind, Mas mas) const {
    std::uint64_t n = 0;
    for (int i = 0; i < static_cast<int>(regions_.size()); ++i) n += Count(i, kind, mas);
    return n;
}

std::uint64_t Memory::Count(AccessKind kind) const {
    return Count(kind, Mas::Byte) + Count(kind, Mas::Half) + Count(kind, Mas::Word);
}

std::uint64_t Memory::IgnoredWrites(int region) const {
    if (region < 0 || region >= static_cast<int>(regions_.size())) return 0;
    return regions_[region].ignoredWrites;
}

std::uint64_t Memory::IgnoredWrites() const {
    std::uint64_t n = 0;
    for (const Region& r : regions_) n += r.ignoredWrites;
    return n;
}

void Memory::ResetCounters() {
    for (Region& r : regions_) {
        for (auto& row : r.counts)
            for (auto& c : row) c = 0;
        r.ignoredWrites = 0;
    }
    aborts_ = 0;
    writesSeen_ = 0;
}

std::uint64_t Memory::ZeroBytesFrom(std::uint32_t address, std::uint64_t max) const {
    const int region = RegionAt(address);
    if (region == kNoRegion) return 0;
    const Region& r = regions_[static_cast<std::size_t>(region)];
    const std::uint32_t offset = address - r.base;
    const std::uint64_t n = std::min<std::uint64_t>(max, r.size - offset);
    const std::uint8_t* p = r.bytes.data() + offset;
    std::uint64_t i = 0;
    for (std::uint64_t w; i + sizeof w <= n; i += sizeof w) {
        std::memcpy(&w, p + i, sizeof w);
        if (w != 0) break;
    }
    while (i < n && p[i] == 0) ++i;
    return i;
}

void Memory::CounterList(std::vector<std::uint64_t>& list) const {
    list.clear();
    for (const Region& r : regions_) {
        for (const auto& row : r.counts) list.insert(list.end(), std::begin(row), std::end(row));
        list.push_back(r.ignoredWrites);
    }
    list.push_back(aborts_);
}

void Memory::AddCounters(const std::vector<std::uint64_t>& before, const std::vector<std::uint64_t>& after,
                         std::uint64_t times) {
    std::size_t i = 0;
    auto add = [&](std::uint64_t& counter) {
        if (i < before.size() && i < after.size()) counter += (after[i] - before[i]) * times;
        ++i;
    };
    for (Region& r : regions_) {
        for (auto& row : r.counts)
            for (auto& c : row) add(c);
        add(r.ignoredWrites);
    }
    add(aborts_);
    SumWrites();
}

void Memory::SumWrites() { writesSeen_ = Count(AccessKind::Write) + IgnoredWrites(); }

}  // namespace sim
