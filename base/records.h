// The reader of program images in text records, for the simulator's loader
// and the tools' download alike: Intel HEX (record types 00 to 05) and
// Motorola S-records (S0 to S3, S5 and S6, S7 to S9), told apart by their
// first line.
//
// Every record's length and checksum are checked, every address against the
// 4 GiB a 32-bit target can reach; a record that fails names its line. The
// whole file is read before anything is handed out, so a caller that loads
// only what Parse accepted writes nothing of a bad file. The work is linear
// in the file, plus one sort of the data records by address.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace base::records {

enum class Format : std::uint8_t { IntelHex, SRecord };

const char* FormatName(Format format);  // "Intel HEX", "S-record"

// Contiguous bytes the records put at one address range.
struct Block {
    std::uint32_t address = 0;
    std::vector<std::uint8_t> bytes;
};

struct File {
    Format format = Format::IntelHex;
    // From a start address record (03 or 05; S7, S8 or S9), when there is one.
    std::optional<std::uint32_t> entry;
    std::vector<Block> blocks;  // by address; adjacent records joined; none overlap
};

struct Result {
    unsigned line = 0;    // the line at fault (1 is the first); 0 when ok
    std::string message;  // "line N: what is wrong"; empty when ok
    bool ok() const { return message.empty(); }
};

// The format when the file's first line is a record of it: ':' (Intel HEX)
// or 'S' and a digit (S-records), the rest of the line printable text. A
// binary that starts with such a byte has unprintable bytes before its
// first line break, so it is not taken for records.
std::optional<Format> Detect(std::span<const std::uint8_t> bytes);

// Parses a file of either format into *file (cleared first). Refuses a
// malformed record (not a record, bad hex digit, a length that does not
// match its count, a bad checksum, an unknown type, a record count that
// does not match, data past 4 GiB or overlapping earlier data), a file
// without its end record and anything but blank lines after it.
Result Parse(std::span<const std::uint8_t> bytes, File* file);

}  // namespace base::records
