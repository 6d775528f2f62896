// Intel HEX and Motorola S-records: each line decoded to its bytes, its
// count and checksum checked, then handed to the format's own record
// rules; the data records are collected with their lines and joined into
// blocks once the end record has been seen.
#include "base/records.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace base::records {
namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;
constexpr std::uint32_t kSegmentSize = 0x10000;  // Intel HEX: a data record's 16-bit offset

// One data record: where its bytes go, where they sit in the data buffer.
struct Piece {
    std::uint32_t address = 0;
    std::size_t offset = 0;
    std::size_t size = 0;
    unsigned line = 0;
};

struct Reader {
    std::vector<std::uint8_t> data;  // the bytes of every data record, in file order
    std::vector<Piece> pieces;
    std::optional<std::uint32_t> entry;
    unsigned line = 0;
    bool ended = false;

    Result Fail(const std::string& what) const { return Result{line, "line " + std::to_string(line) + ": " + what}; }

    Result AddData(std::uint64_t address, std::span<const std::uint8_t> bytes) {
        if (address + bytes.size() > kAddressSpace) return Fail("data runs past the 4 GiB address space");
        if (bytes.empty()) return {};
        pieces.push_back(Piece{static_cast<std::uint32_t>(address), data.size(), bytes.size(), line});
        data.insert(data.end(), bytes.begin(), bytes.end());
        return {};
    }

    Result SetEntry(std::uint32_t address) {
        if (entry && *entry != address) return Fail("a second, different start address");
        entry = address;
        return {};
    }
};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Hex2(unsigned v) {
    static const char kDigits[] = "0123456789abcdef";
    return std::string("0x") + kDigits[(v >> 4) & 0xF] + kDigits[v & 0xF];
}

// The line's hex pairs from column first on (columns count from 1).
Result DecodeHex(const Reader& r, std::string_view text, std::size_t first, std::vector<std::uint8_t>* bytes) {
    bytes->clear();
    for (std::size_t i = first; i < text.size(); ++i)
        if (HexValue(text[i]) < 0) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const std::string shown = c >= 0x20 && c < 0x7F ? "'" + std::string(1, text[i]) + "'" : Hex2(c);
            return r.Fail("bad hex digit " + shown + " in column " + std::to_string(i + 1));
        }
    if ((text.size() - first) % 2 != 0) return r.Fail("odd number of hex digits: the line is cut short");
    for (std::size_t i = first; i + 1 < text.size(); i += 2)
        bytes->push_back(static_cast<std::uint8_t>(HexValue(text[i]) << 4 | HexValue(text[i + 1])));
    return {};
}

std::uint32_t BigEndian(std::span<const std::uint8_t> bytes) {
    std::uint32_t v = 0;
    for (std::uint8_t b : bytes) v = v << 8 | b;
    return v;
}

unsigned Sum(std::span<const std::uint8_t> bytes) {
    unsigned s = 0;
    for (std::uint8_t b : bytes) s += b;
    return s & 0xFF;
}

// ---- Intel HEX: ":" count(1) offset(2) type(1) data(count) checksum(1) ----

enum IntelType : std::uint8_t {
    kData = 0,
    kEndOfFile = 1,
    kExtendedSegment = 2,  // base = value * 16, offsets wrap within 64 KiB
    kStartSegment = 3,     // CS:IP
    kExtendedLinear = 4,   // base = value << 16
    kStartLinear = 5,      // EIP
};

struct IntelState {
    std::uint32_t base = 0;
    bool segmented = false;
};

Result IntelRecord(Reader& r, IntelState& st, std::span<const std::uint8_t> b) {
    constexpr std::size_t kOverhead = 5;  // count, offset, type, checksum
    if (b.size() < kOverhead) return r.Fail("record too short");
    const unsigned count = b[0];
    if (b.size() != count + kOverhead)
        return r.Fail("record holds " + std::to_string(b.size() - kOverhead) + " data bytes, its count says " +
                      std::to_string(count));
    if (Sum(b) != 0)
        return r.Fail("bad checksum " + Hex2(b.back()) + " (the record needs " +
                      Hex2((0x100 - Sum(b.first(b.size() - 1))) & 0xFF) + ")");
    const std::uint32_t offset = BigEndian(b.subspan(1, 2));
    const std::span<const std::uint8_t> data = b.subspan(4, count);
    // Data bytes each type must hold (data records any number).
    constexpr int kAny = -1;
    constexpr int kTypeCount[] = {kAny, 0, 2, 4, 2, 4};
    const unsigned type = b[3];
    if (type >= std::size(kTypeCount)) return r.Fail("unknown record type " + Hex2(type));
    if (kTypeCount[type] != kAny && static_cast<int>(count) != kTypeCount[type])
        return r.Fail("record of type " + Hex2(type) + " must hold " + std::to_string(kTypeCount[type]) +
                      " data bytes");
    switch (type) {
        case kData:
            if (st.segmented && offset + count > kSegmentSize)
                return r.Fail("data runs past the end of its 64 KiB segment");
            return r.AddData(std::uint64_t{st.base} + offset, data);
        case kEndOfFile: r.ended = true; return {};
        case kStartSegment: return r.SetEntry((BigEndian(data.first(2)) << 4) + BigEndian(data.subspan(2)));
        case kStartLinear: return r.SetEntry(BigEndian(data));
        default:  // the two base address records
            st.segmented = type == kExtendedSegment;
            st.base = BigEndian(data) << (st.segmented ? 4 : 16);
            return {};
    }
}

// ---- S-records: "S" type count(1) address(2..4) data checksum(1) ----

struct SState {
    std::uint32_t dataRecords = 0;  // S1, S2, S3 so far, for S5 and S6
};

// Address bytes of each type; 0 for a type that does not exist (S4).
constexpr unsigned kSAddressBytes[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

Result SRecord(Reader& r, SState& st, unsigned type, std::span<const std::uint8_t> b) {
    const unsigned width = kSAddressBytes[type];
    if (width == 0) return r.Fail("unknown record type S" + std::to_string(type));
    if (b.empty()) return r.Fail("record too short");
    const unsigned count = b[0];
    if (b.size() != count + 1u)
        return r.Fail("record holds " + std::to_string(b.size() - 1) + " bytes after its count, the count says " +
                      std::to_string(count));
    if (count < width + 1) return r.Fail("record too short for its address and checksum");
    if (Sum(b) != 0xFF)
        return r.Fail("bad checksum " + Hex2(b.back()) + " (the record needs " +
                      Hex2(~Sum(b.first(b.size() - 1)) & 0xFF) + ")");
    const std::uint32_t address = BigEndian(b.subspan(1, width));
    const std::span<const std::uint8_t> data = b.subspan(1 + width, count - width - 1);
    switch (type) {
        case 0: return {};  // header: a name, nothing to load
        case 1:
        case 2:
        case 3: ++st.dataRecords; return r.AddData(address, data);
        case 5:
        case 6:
            if (!data.empty()) return r.Fail("a record count carries no data");
            if (address != st.dataRecords)
                return r.Fail("record count " + std::to_string(address) + " does not match the " +
                              std::to_string(st.dataRecords) + " data records before it");
            return {};
        default:  // 7, 8, 9: the start address, and the end
            if (!data.empty()) return r.Fail("an end record carries no data");
            r.ended = true;
            return r.SetEntry(address);
    }
}

// Joins the data records into blocks by address; overlapping ones fail,
// naming both lines.
Result Join(Reader& r, File* file) {
    std::stable_sort(r.pieces.begin(), r.pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.address < b.address; });
    std::uint64_t end = 0;
    const Piece* last = nullptr;
    for (const Piece& p : r.pieces) {
        if (last != nullptr && p.address < end) {
            r.line = std::max(p.line, last->line);
            return r.Fail("data overlaps that of line " + std::to_string(std::min(p.line, last->line)));
        }
        const auto first = r.data.begin() + static_cast<std::ptrdiff_t>(p.offset);
        if (last != nullptr && p.address == end)
            file->blocks.back().bytes.insert(file->blocks.back().bytes.end(), first,
                                             first + static_cast<std::ptrdiff_t>(p.size));
        else
            file->blocks.push_back(Block{p.address, std::vector<std::uint8_t>(first, first + static_cast<std::ptrdiff_t>(p.size))});
        end = std::uint64_t{p.address} + p.size;
        last = &p;
    }
    if (file->blocks.empty()) return r.Fail("no data records");
    return {};
}

bool Printable(std::uint8_t c) { return (c >= 0x20 && c < 0x7F) || c == '\t'; }

}  // namespace

const char* FormatName(Format format) { return format == Format::IntelHex ? "Intel HEX" : "S-record"; }

std::optional<Format> Detect(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 2) return std::nullopt;
    std::optional<Format> f;
    if (bytes[0] == ':') f = Format::IntelHex;
    if (bytes[0] == 'S' && bytes[1] >= '0' && bytes[1] <= '9') f = Format::SRecord;
    if (!f) return std::nullopt;
    for (std::size_t i = 0; i < bytes.size() && bytes[i] != '\n'; ++i)
        if (!Printable(bytes[i]) && bytes[i] != '\r') return std::nullopt;
    return f;
}

Result Parse(std::span<const std::uint8_t> bytes, File* file) {
    *file = File{};
    const std::optional<Format> format = Detect(bytes);
    Reader r;
    if (!format) {
        r.line = 1;
        return r.Fail("neither Intel HEX nor S-records");
    }
    file->format = *format;
    IntelState intel;
    SState srec;
    std::vector<std::uint8_t> decoded;
    const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::size_t at = 0;
    while (at < all.size()) {
        ++r.line;
        std::size_t eol = all.find('\n', at);
        if (eol == std::string_view::npos) eol = all.size();
        std::string_view text = all.substr(at, eol - at);
        at = eol + 1;
        while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        if (text.empty()) continue;
        if (r.ended) return r.Fail("text after the end record");
        Result res;
        if (*format == Format::IntelHex) {
            if (text[0] != ':') return r.Fail("not an Intel HEX record (no ':' at its start)");
            if (res = DecodeHex(r, text, 1, &decoded); res.ok()) res = IntelRecord(r, intel, decoded);
        } else {
            if (text.size() < 2 || text[0] != 'S' || text[1] < '0' || text[1] > '9')
                return r.Fail("not an S-record (no 'S' and type digit at its start)");
            if (res = DecodeHex(r, text, 2, &decoded); res.ok())
                res = SRecord(r, srec, static_cast<unsigned>(text[1] - '0'), decoded);
        }
        if (!res.ok()) return res;
    }
    if (!r.ended) {
        ++r.line;
        return r.Fail(std::string("the file ends without its end record (") +
                      (*format == Format::IntelHex ? "type 01" : "S7, S8 or S9") + "): truncated");
    }
    file->entry = r.entry;
    Result joined = Join(r, file);
    if (!joined.ok()) *file = File{};
    return joined;
}

}  // namespace base::records
