#include "tools/common/flash/cfi_amd16_driver.h"

#include <algorithm>

#include "base/byte_order.h"
#include "base/numbers.h"
#include "flash_routine_cfi_amd16.h"

namespace tools {

namespace {

using namespace cfi_amd16_routine;

// The CFI query table, by word address (JEDEC JESD68, CFI publication 100).
constexpr std::size_t kQueryWords = 0x80;
constexpr std::size_t kQueryQ = 0x10;
constexpr std::size_t kPrimaryCommandSet = 0x13;
constexpr std::size_t kPrimaryExtended = 0x15;
constexpr std::size_t kProgramTyp = 0x1F;    // 2^N us
constexpr std::size_t kEraseTyp = 0x21;      // 2^N ms
constexpr std::size_t kChipEraseTyp = 0x22;  // 2^N ms
constexpr std::size_t kProgramMax = 0x23;    // 2^N times typical
constexpr std::size_t kEraseMax = 0x25;
constexpr std::size_t kChipEraseMax = 0x26;
constexpr std::size_t kDeviceSize = 0x27;  // 2^N bytes
constexpr std::size_t kRegionCount = 0x2C;
constexpr std::size_t kRegionInfo = 0x2D;  // 4 words per erase block region
// The table's fields that are exponents of two, by name for messages.
struct QueryExponent {
    std::size_t word;
    const char* name;
};
constexpr QueryExponent kQueryExponents[] = {
    {kProgramTyp, "typical word program time"},
    {kProgramMax, "maximum word program time"},
    {kEraseTyp, "typical sector erase time"},
    {kEraseMax, "maximum sector erase time"},
    {kChipEraseTyp, "typical chip erase time"},
    {kChipEraseMax, "maximum chip erase time"},
    {kDeviceSize, "device size"},
};
constexpr std::uint16_t kAmdCommandSet = 0x0002;
constexpr std::size_t kExtBootFlag = 0x0F;  // in the AMD extended table: 2 bottom, 3 top boot
constexpr std::uint16_t kTopBoot = 3;
// Erase blocks whose protection the identify operation lists at most (the
// rest, on a part with more, by the protection operation).
constexpr std::uint32_t kMaxListedBlocks = 64;

// The host waits this many times the part's own maximum before it calls a
// routine lost, and never less than the floor.
constexpr std::uint32_t kTimeoutFactor = 4;
constexpr std::uint32_t kTimeoutFloorMs = 3000;
// How much data one call of the routine programs (where the stream does
// not serve). Each call costs the library's routine call (about 19 000 port
// accesses), each byte of buffer its save by the fast reads (about 32) and
// its put-back: 8 KiB keeps both small for a large image.
constexpr std::uint32_t kMaxChunk = 8192;

std::chrono::milliseconds Limit(std::uint64_t ms) {
    return std::chrono::milliseconds(std::max<std::uint64_t>(kTimeoutFloorMs, ms * kTimeoutFactor));
}

// What the routine touches: r0-r7, which every mode shares, so it runs by
// the library's routine call and no register is saved or put back; its
// placing is not read back, as its answers show it ran (the part's identity
// and query table, the checksums of what it programmed).
const TargetRoutine::Footprint kFootprint{{"r0", "r1", "r2", "r3", "r4", "r5", "r6", "r7"}, false};

std::span<const std::uint8_t> RoutineCode(bool bigEndian) {
    if (bigEndian) return flash_routine_cfi_amd16::kBigEndian;
    return flash_routine_cfi_amd16::kLittleEndian;
}

// Words as the routine's loads read them from its buffer (sector lists).
std::vector<std::uint8_t> WordList(const std::vector<std::uint32_t>& words, bool bigEndian) {
    std::vector<std::uint8_t> bytes(words.size() * 4);
    for (std::size_t i = 0; i < words.size(); ++i) base::Store32(bytes.data() + i * 4, words[i], bigEndian);
    return bytes;
}

}  // namespace

std::uint16_t CfiAmd16Driver::Half(const std::vector<std::uint8_t>& b, std::size_t word) const {
    if (word * 2 + 1 >= b.size()) return 0;
    return base::Load16(b.data() + word * 2, context_.client.big_endian());
}

Status CfiAmd16Driver::Routine(TargetRoutine** routine) {
    Status s = PlacedRoutine(RoutineCode(context_.client.big_endian()), routine, &kFootprint);
    if (!s && !context_.board.work_area())
        return Status::Fail("the CFI flash at " + base::Hex32(region_.base) +
                            " takes halfword command cycles, which only a routine on the target makes, and " +
                            context_.board.source() + " gives no work area (work-area=BASE:SIZE)");
    return s;
}

Status CfiAmd16Driver::Call(std::uint32_t op, std::uint32_t address, std::uint32_t count,
                            std::chrono::milliseconds timeout, const char* what, std::array<std::uint32_t, 4>* out) {
    TargetRoutine* r = nullptr;
    if (Status s = Routine(&r); !s) return s;
    return CallRoutine(RoutineCode(context_.client.big_endian()),
                       {op, region_.base, address, r->buffer_address(), count}, timeout, what, out);
}

Status CfiAmd16Driver::Probe() {
    geometry_ = FlashGeometry{};
    probed_ = false;
    reversed_ = false;
    ForgetAll();
    TargetRoutine* r = nullptr;
    Status s = Routine(&r);
    // The routine copies the query table there, and the blocks' protection behind it.
    const std::uint32_t listed = std::min<std::uint32_t>(
        kMaxListedBlocks, r != nullptr && r->buffer_size() > kQueryWords * 2 ? (r->buffer_size() - kQueryWords * 2) / 2 : 0);
    if (s) s = r->ReserveBuffer(kQueryWords * 2 + 2 * listed);
    if (!s) return s;
    std::array<std::uint32_t, 4> out{};
    s = Call(kOpIdentify, listed, kQueryWords, Limit(0), "flash probe", &out);
    if (!s) return s;
    manufacturer_ = static_cast<std::uint16_t>(out[2]);
    device_ = static_cast<std::uint16_t>(out[3]);
    // The routine says where its list of the blocks' protection ended.
    const std::uint32_t listStart = r->buffer_address() + kQueryWords * 2;
    const std::uint32_t got =
        out[1] >= listStart && out[1] - listStart <= 2 * listed && out[1] % 2 == 0 ? (out[1] - listStart) / 2 : 0;
    std::vector<std::uint8_t> table;
    s = routine()->ReadBuffer(kQueryWords * 2 + 2 * got, &table);
    if (s) s = ParseQuery(table);
    if (!s) return s;
    // The routine walked the blocks in the table's order: that is the
    // geometry unless the host turned a top-boot table round.
    if (!reversed_ && got == geometry_.sectors.size()) {
        for (std::size_t i = 0; i < geometry_.sectors.size(); ++i)
            geometry_.sectors[i].locked = (Half(table, kQueryWords + i) & 1) != 0;
    } else if (s = ReadProtection(); !s) {
        return s;
    }
    probed_ = true;
    return s;
}

Status CfiAmd16Driver::ParseQuery(const std::vector<std::uint8_t>& table) {
    auto byte = [&](std::size_t w) { return static_cast<std::uint32_t>(Half(table, w) & 0xFF); };
    const std::string where = " at " + base::Hex32(region_.base);
    if (byte(kQueryQ) != 'Q' || byte(kQueryQ + 1) != 'R' || byte(kQueryQ + 2) != 'Y')
        return Status::Fail("flash probe: no CFI query table" + where + " (no \"QRY\" at word 0x10)");
    const std::uint32_t commandSet = byte(kPrimaryCommandSet) | byte(kPrimaryCommandSet + 1) << 8;
    if (commandSet != kAmdCommandSet)
        return Status::Fail("flash probe: the part" + where + " has command set " + base::Hex32(commandSet) +
                            ", not the AMD one (0x0002)");
    // Every time and the size are powers of two by their exponents: one
    // beyond 31 is no table of a real part and cannot be shifted by.
    for (const QueryExponent& e : kQueryExponents)
        if (byte(e.word) > 31)
            return Status::Fail("flash probe: the query table" + where + " gives the " + e.name + " as 2^" +
                                std::to_string(byte(e.word)) + ", beyond 2^31");
    timing_.programTypUs = 1u << byte(kProgramTyp);
    timing_.programMaxUs = timing_.programTypUs << byte(kProgramMax);
    timing_.eraseTypMs = 1u << byte(kEraseTyp);
    timing_.eraseMaxMs = timing_.eraseTypMs << byte(kEraseMax);
    timing_.chipEraseTypMs = byte(kChipEraseTyp) != 0 ? 1u << byte(kChipEraseTyp) : 0;
    timing_.chipEraseMaxMs = timing_.chipEraseTypMs << byte(kChipEraseMax);
    const std::uint32_t size = 1u << byte(kDeviceSize);

    struct Block {
        std::uint32_t count, size;
    };
    std::vector<Block> blocks;
    const std::uint32_t regions = byte(kRegionCount);
    for (std::uint32_t i = 0; i < regions; ++i) {
        const std::size_t w = kRegionInfo + 4 * i;
        if (w + 3 >= kQueryWords) return Status::Fail("flash probe: erase block regions beyond the query table");
        const std::uint32_t count = (byte(w) | byte(w + 1) << 8) + 1;
        const std::uint32_t units = byte(w + 2) | byte(w + 3) << 8;
        blocks.push_back({count, units == 0 ? 128u : units * 256u});
    }
    // A top-boot part lists its regions from the top on some parts; the AMD
    // extended table says which end the boot sectors are at.
    const std::size_t ext = byte(kPrimaryExtended) | byte(kPrimaryExtended + 1) << 8;
    if (ext != 0 && ext + kExtBootFlag < kQueryWords && byte(ext + kExtBootFlag) == kTopBoot && !blocks.empty() &&
        blocks.front().size < blocks.back().size)
        std::reverse(blocks.begin(), blocks.end()), reversed_ = true;
    std::uint64_t at = 0;
    for (const Block& b : blocks)
        for (std::uint32_t i = 0; i < b.count; ++i) {
            geometry_.sectors.push_back({static_cast<std::uint32_t>(region_.base + at), b.size, false});
            at += b.size;
        }
    if (at != size)
        return Status::Fail("flash probe: the erase blocks of the query table cover " + std::to_string(at) +
                            " bytes, the device size is " + std::to_string(size));
    if (size > region_.size)
        return Status::Fail("flash probe: the part" + where + " is " + std::to_string(size) +
                            " bytes, more than the board description's " + std::to_string(region_.size));
    geometry_.base = region_.base;
    geometry_.size = size;
    geometry_.writeUnit = 2;
    return Status::Ok();
}

Status CfiAmd16Driver::ReadProtection() {
    std::vector<std::uint32_t> addresses;
    for (const FlashSector& sec : geometry_.sectors) addresses.push_back(sec.address);
    const std::vector<std::uint8_t> list = WordList(addresses, context_.client.big_endian());
    if (list.size() > routine()->buffer_size())
        return Status::Fail("flash probe: the work area is too small for the sector list of " +
                            std::to_string(geometry_.sectors.size()) + " sectors");
    Status s = routine()->WriteBuffer(list.data(), static_cast<std::uint32_t>(list.size()));
    std::array<std::uint32_t, 4> out{};
    if (s)
        s = Call(kOpProtection, 0, static_cast<std::uint32_t>(geometry_.sectors.size()), Limit(0), "flash probe", &out);
    std::vector<std::uint8_t> back;
    if (s) s = routine()->ReadBuffer(static_cast<std::uint32_t>(list.size()), &back);
    if (!s) return s;
    for (std::size_t i = 0; i < geometry_.sectors.size(); ++i)
        geometry_.sectors[i].locked = (base::Load32(back.data() + i * 4, context_.client.big_endian()) & 1) != 0;
    return Status::Ok();
}

std::string CfiAmd16Driver::Describe() const {
    std::string t = "CFI flash (AMD command set, x16) at " + base::Hex32(geometry_.base) + ", " +
                    std::to_string(geometry_.size / 1024) + " KiB: manufacturer " + base::Hex32(manufacturer_) +
                    ", device " + base::Hex32(device_) + "\n";
    t += "  word program " + std::to_string(timing_.programTypUs) + " us typical, " +
         std::to_string(timing_.programMaxUs) + " us max; sector erase " + std::to_string(timing_.eraseTypMs) +
         " ms typical, " + std::to_string(timing_.eraseMaxMs) + " ms max\n";
    for (std::size_t i = 0; i < geometry_.sectors.size(); ++i) {
        const FlashSector& s = geometry_.sectors[i];
        t += "  sector " + std::to_string(i) + "  " + base::Hex32(s.address) + "  " + std::to_string(s.size / 1024) +
             " KiB" + (s.locked ? "  protected" : "") + "\n";
    }
    return t;
}

Status CfiAmd16Driver::Erase(std::uint32_t address, std::uint32_t length) {
    if (!probed_)
        if (Status s = Probe(); !s) return s;
    if (Status s = CheckRange(address, length, "erase"); !s) return s;
    std::vector<std::uint32_t> sectors;
    for (const FlashSector& sec : geometry_.sectors)
        if (sec.address < std::uint64_t{address} + length && address < std::uint64_t{sec.address} + sec.size) {
            sectors.push_back(sec.address);
            Forget(sec.address, sec.size);
        }
    if (sectors.empty()) return Status::Ok();
    TargetRoutine* r = nullptr;
    Status s = Routine(&r);
    if (!s) return s;
    const std::vector<std::uint8_t> list = WordList(sectors, context_.client.big_endian());
    s = r->WriteBuffer(list.data(), static_cast<std::uint32_t>(list.size()));
    if (!s) return s;
    std::array<std::uint32_t, 4> out{};
    s = Call(kOpEraseSectors, 0, static_cast<std::uint32_t>(sectors.size()),
             Limit(std::uint64_t{timing_.eraseMaxMs} * sectors.size()), "erase", &out);
    if (!s) return s;
    if (out[0] == kTimedOut)
        return Status::Fail("erase: the part timed out (DQ5) erasing the sector at " + base::Hex32(out[2]));
    if (out[0] != kDone)
        return Status::Fail("erase: the sector at " + base::Hex32(out[2]) + " did not erase (protected?)");
    return Status::Ok();
}

Status CfiAmd16Driver::EraseAll() {
    if (!probed_)
        if (Status s = Probe(); !s) return s;
    if (Status s = CheckRange(geometry_.base, geometry_.size, "erase --all"); !s) return s;
    ForgetAll();
    std::array<std::uint32_t, 4> out{};
    const std::uint64_t max = timing_.chipEraseMaxMs != 0
                                  ? timing_.chipEraseMaxMs
                                  : std::uint64_t{timing_.eraseMaxMs} * geometry_.sectors.size();
    Status s = Call(kOpEraseChip, 0, 0, Limit(max), "erase --all", &out);
    if (!s) return s;
    if (out[0] == kTimedOut)
        return Status::Fail("erase --all: the part at " + base::Hex32(geometry_.base) + " timed out (DQ5)");
    if (out[0] != kDone) return Status::Fail("erase --all: the flash at " + base::Hex32(out[2]) + " did not erase");
    return Status::Ok();
}

Status CfiAmd16Driver::Program(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) {
    if (!probed_)
        if (Status s = Probe(); !s) return s;
    if (address % 2 != 0 || length % 2 != 0)
        return Status::Fail("program: " + base::Hex32(address) + " + " + std::to_string(length) +
                            " is not in whole halfwords");
    if (Status s = CheckRange(address, length, "program"); !s) return s;
    Forget(address, length);
    std::uint32_t streamed = 0;
    if (Status s = ProgramStreamed(address, bytes, length, &streamed); !s) return s;
    return ProgramBuffered(address + streamed, bytes + streamed, length - streamed);
}

Status CfiAmd16Driver::ProgramOutcome(const std::array<std::uint32_t, 4>& out) {
    if (out[0] == kTimedOut)
        return Status::Fail("program: the part timed out (DQ5) at " + base::Hex32(out[2]) +
                            ": a bit that is 0 cannot be programmed to 1 (erase first)");
    if (out[0] != kDone)
        return Status::Fail("program: flash at " + base::Hex32(out[2]) +
                            " does not hold what was programmed (sector protected?)");
    return Status::Ok();
}

Status CfiAmd16Driver::ProgramBuffered(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) {
    if (length == 0) return Status::Ok();
    TargetRoutine* r = nullptr;
    Status s = Routine(&r);
    if (!s) return s;
    const std::uint32_t chunk = std::min(r->buffer_size(), kMaxChunk) & ~3u;
    if (chunk == 0) return Status::Fail("program: the work area leaves no room for data");
    for (std::uint32_t done = 0; done < length;) {
        const std::uint32_t n = std::min(chunk, length - done);
        s = r->WriteBuffer(bytes + done, n);
        if (!s) return Status::Fail("program: the buffer for " + base::Hex32(address + done) + ": " + s.message());
        std::array<std::uint32_t, 4> out{};
        s = Call(kOpProgram, address + done, n / 2, ProgramLimit(n / 2), "program", &out);
        if (!s) return Status::Fail(s.message() + " (programming " + base::Hex32(address + done) + ")");
        if (s = ProgramOutcome(out); !s) return s;
        done += n;
    }
    return Status::Ok();
}

std::chrono::milliseconds CfiAmd16Driver::ProgramLimit(std::uint32_t halfwords) const {
    return Limit((std::uint64_t{timing_.programMaxUs} * halfwords + 999) / 1000);
}

}  // namespace tools
