// Program images in text records, made by an outside tool (the ARM
// toolchain's objcopy, Intel HEX and S-records of every address width) from
// a firmware ELF, downloaded through the library in this process as the
// tools download them, and compared byte for byte with the ELF's segments
// in the simulated board's memory. Then malformed and truncated records: the
// tools' reader and the board's image= key refuse each with its line, and
// nothing reaches the board's memory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "arm7jtag/arm7jtag.h"
#include "base/elf32.h"
#include "base/file_bytes.h"
#include "platform/sim/sim_binding.h"
#include "tests/common/board_session.h"
#include "tests/common/sim_helpers.h"
#include "tests/e2e/cli/process.h"
#include "tools/common/image.h"
#include "tools/common/jtag_client.h"
#include "tools/common/verify.h"

namespace {

namespace fs = std::filesystem;

const std::string kFirmware = A7_FIRMWARE_DIR;
const std::string kObjcopy = A7_ARM_OBJCOPY;
// Two segments with contents, the second past the first 64 KiB: the HEX
// file needs a segment or linear base record, the S-records 24-bit ones.
const std::string kProgram = kFirmware + "/semihost_hello.elf";
constexpr std::uint32_t kHighRam = 0x40000000;  // 32-bit addresses: linear base records, S3
constexpr std::uint32_t kRamSize = 0x100000;
constexpr std::uint8_t kUntouched = 0xEE;  // the board's memory before a load

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(base::ReadFileBytes(path, &bytes, &error)) << error;
    return bytes;
}

// A fresh library and a board with RAM at ramBase, filled with kUntouched.
// RAM elsewhere than at 0 gets a boot ROM at the vectors that parks the
// core in an idle loop (B .), as a board's boot code would.
void FreshBoard(std::uint32_t ramBase, std::vector<sim::ImageSpec> images = {}) {
    platform::simbind::BindingConfig binding;
    binding.target.ram_base = ramBase;
    binding.target.ram_size = kRamSize;
    binding.target.read_only = {{0xFFFFF000, 0x1000}};  // the block read's word below address 0
    if (ramBase != 0) binding.target.read_only.push_back({0, 0x1000});
    binding.target.images = std::move(images);
    testsupport::FreshBoard(binding);
    if (ramBase != 0) {
        ASSERT_TRUE(platform::simbind::SimTarget().LoadBytes(0, {0xFE, 0xFF, 0xFF, 0xEA}));
    }
}

void Fill(std::uint32_t ramBase) { simtest::Poke(ramBase, std::vector<std::uint8_t>(kRamSize, kUntouched)); }

std::string Objcopy(const std::vector<std::string>& flags, const std::string& name) {
    const std::string out = testing::TempDir() + "images_" + name;
    std::vector<std::string> argv = {kObjcopy};
    argv.insert(argv.end(), flags.begin(), flags.end());
    argv.insert(argv.end(), {kProgram, out});
    e2e::ProcessResult r = e2e::RunProcess(argv, {}, 60000);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
}

struct Made {
    const char* name;
    std::vector<std::string> flags;
    std::uint32_t shift;       // objcopy moved every address by this much
    const char* recordPrefix;  // a record the file must hold: the address width the test is about
};

class ObjcopyImage : public testsupport::BoardSession, public testing::WithParamInterface<Made> {};

TEST_P(ObjcopyImage, LoadsEverySegmentByteForByteAtItsAddressWithTheElfsEntry) {
    const Made& m = GetParam();
    std::vector<std::string> flags = m.flags;
    if (m.shift != 0) flags.insert(flags.end(), {"--change-addresses", std::to_string(m.shift)});
    const std::string path = Objcopy(flags, m.name);
    std::ifstream text(path);
    std::stringstream all;
    all << text.rdbuf();
    ASSERT_NE(all.str().find(std::string("\n") + m.recordPrefix), std::string::npos) << path;

    const std::vector<std::uint8_t> elfBytes = FileBytes(kProgram);
    base::elf::File elf;
    ASSERT_TRUE(base::elf::Parse(elfBytes, &elf).ok());
    tools::Image image;
    tools::Status s = tools::LoadImageFile(path, 0, &image);
    ASSERT_TRUE(s) << s.message();
    EXPECT_FALSE(image.elf);
    EXPECT_EQ(image.entry, elf.entry + m.shift);

    const std::uint32_t ramBase = m.shift;
    // Memory the image must not touch holds kUntouched; where the ELF's
    // segments go, zeros, as in the padding between their sections, which
    // objcopy writes no records for.
    FreshBoard(ramBase);
    Fill(ramBase);
    for (const base::elf::Segment& seg : elf.segments)
        simtest::Poke(seg.address + m.shift, std::vector<std::uint8_t>(seg.fileSize, 0));
    ASSERT_NO_FATAL_FAILURE(OpenAndAttach());
    for (const tools::Segment& seg : image.segments) {
        const auto n = static_cast<std::uint32_t>(seg.bytes.size());
        ASSERT_TRUE(client.Download(seg.address, image.entry, seg.bytes.data(), n, false));
        s = tools::VerifyTarget(client, seg.address, seg.bytes.data(), n);
        EXPECT_TRUE(s) << s.message();
    }
    // The judge is the ELF and the board's memory, not the reader.
    std::uint32_t lowest = 0xFFFFFFFF;
    for (const base::elf::Segment& seg : elf.segments) {
        if (seg.fileSize == 0) continue;
        const std::uint32_t at = seg.address + m.shift;
        lowest = std::min(lowest, at);
        const auto first = elfBytes.begin() + seg.fileOffset;
        EXPECT_EQ(simtest::Peek(at, seg.fileSize), std::vector<std::uint8_t>(first, first + seg.fileSize))
            << "segment " << seg.index;
        EXPECT_EQ(simtest::Peek(at + seg.fileSize, 64), std::vector<std::uint8_t>(64, kUntouched))
            << "bytes past segment " << seg.index;
    }
    EXPECT_EQ(simtest::Peek(lowest - 16, 16), std::vector<std::uint8_t>(16, kUntouched)) << "bytes below the first";
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ObjcopyImage,
    testing::Values(Made{"ihex_segmented", {"-O", "ihex"}, 0, ":02000002"},
                    Made{"ihex_linear", {"-O", "ihex"}, kHighRam, ":02000004"},
                    Made{"srec_s2", {"-O", "srec"}, 0, "S2"},
                    Made{"srec_s3", {"-O", "srec"}, kHighRam, "S3"},
                    Made{"srec_forced_s3", {"-O", "srec", "--srec-forceS3"}, 0, "S3"}),
    [](const testing::TestParamInfo<Made>& i) { return std::string(i.param.name); });

// ---- malformed records -----------------------------------------------------------

std::string Hex(const std::vector<std::uint8_t>& bytes) {
    std::string s;
    char b[3];
    for (std::uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X", v);
        s += b;
    }
    return s;
}

// A well-formed Intel HEX record (checksum: the two's complement of the sum).
std::string IntelRecord(std::uint8_t type, std::uint16_t offset, std::vector<std::uint8_t> data, int countDelta = 0) {
    std::vector<std::uint8_t> b = {static_cast<std::uint8_t>(data.size() + countDelta),
                                   static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset), type};
    b.insert(b.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::uint8_t v : b) sum += v;
    b.push_back(static_cast<std::uint8_t>(0x100 - (sum & 0xFF)));
    return ":" + Hex(b);
}

// A well-formed S-record (checksum: the ones' complement of the sum).
std::string SRecord(int type, unsigned addressBytes, std::uint32_t address, std::vector<std::uint8_t> data,
                    int countDelta = 0) {
    std::vector<std::uint8_t> b = {static_cast<std::uint8_t>(addressBytes + data.size() + 1 + countDelta)};
    for (unsigned i = addressBytes; i-- > 0;) b.push_back(static_cast<std::uint8_t>(address >> (8 * i)));
    b.insert(b.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (std::uint8_t v : b) sum += v;
    b.push_back(static_cast<std::uint8_t>(~sum));
    return "S" + std::to_string(type) + Hex(b);
}

std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();  // objcopy ends its lines with CR LF
        lines.push_back(l);
    }
    return lines;
}

using Edit = void (*)(std::vector<std::string>&);

struct Malformed {
    const char* name;
    bool srec;
    Edit edit;        // on objcopy's file of the program
    int line;         // the line the refusal must name; 0 and below count from the end (0: after the last)
    const char* why;  // and what it says there
};

const std::vector<std::uint8_t> kSixteen(16, 0x5A);

const Malformed kMalformed[] = {
    {"ihex_bad_checksum", false, [](auto& l) { l[2].back() = l[2].back() == '0' ? '1' : '0'; }, 3, "bad checksum"},
    {"ihex_short_line", false, [](auto& l) { l[2].resize(l[2].size() - 2); }, 3, "its count says"},
    {"ihex_bad_hex_digit", false, [](auto& l) { l[2][9] = 'G'; }, 3, "bad hex digit 'G' in column 10"},
    {"ihex_odd_digits", false, [](auto& l) { l[2].pop_back(); }, 3, "odd number of hex digits"},
    {"ihex_bad_type", false, [](auto& l) { l[2] = IntelRecord(6, 0, {1, 2}); }, 3, "unknown record type 0x06"},
    {"ihex_count_mismatch", false, [](auto& l) { l[2] = IntelRecord(0, 0x100, kSixteen, 1); }, 3, "its count says 17"},
    {"ihex_end_record_with_data", false, [](auto& l) { l.back() = IntelRecord(1, 0, {0}); }, -1, "must hold 0 data bytes"},
    {"ihex_truncated", false, [](auto& l) { l.resize(l.size() / 2); }, 0, "truncated"},
    {"ihex_text_after_end", false, [](auto& l) { l.push_back(l[1]); }, -1, "text after the end record"},
    {"ihex_past_4_gib", false,
     [](auto& l) { l.insert(l.begin() + 2, {IntelRecord(4, 0, {0xFF, 0xFF}), IntelRecord(0, 0xFFF8, kSixteen)}); }, 4,
     "past the 4 GiB"},
    {"ihex_past_its_segment", false,
     [](auto& l) { l.insert(l.begin() + 2, {IntelRecord(2, 0, {0x10, 0x00}), IntelRecord(0, 0xFFF8, kSixteen)}); }, 4,
     "past the end of its 64 KiB segment"},
    {"ihex_second_start", false, [](auto& l) { l.insert(l.end() - 1, IntelRecord(5, 0, {0, 0, 0, 4})); }, -2,
     "a second, different start address"},
    {"ihex_overlap", false, [](auto& l) { l.insert(l.begin() + 3, l[1]); }, 4, "overlaps that of line 2"},
    {"srec_bad_checksum", true, [](auto& l) { l[2].back() = l[2].back() == '0' ? '1' : '0'; }, 3, "bad checksum"},
    {"srec_short_line", true, [](auto& l) { l[2].resize(l[2].size() - 2); }, 3, "the count says"},
    {"srec_bad_hex_digit", true, [](auto& l) { l[2][6] = 'x'; }, 3, "bad hex digit 'x' in column 7"},
    {"srec_bad_type", true, [](auto& l) { l[2] = SRecord(4, 2, 0, {1}); }, 3, "unknown record type S4"},
    {"srec_count_mismatch", true, [](auto& l) { l[2] = SRecord(1, 2, 0x100, kSixteen, -1); }, 3, "the count says 18"},
    {"srec_record_count", true, [](auto& l) { l.insert(l.end() - 1, SRecord(5, 2, 7, {})); }, -2, "record count 7"},
    {"srec_truncated", true, [](auto& l) { l.pop_back(); }, 0, "truncated"},
    {"srec_past_4_gib", true, [](auto& l) { l.insert(l.begin() + 2, SRecord(3, 4, 0xFFFFFFF8, kSixteen)); }, 3,
     "past the 4 GiB"},
};

class MalformedRecords : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedRecords, AreRefusedWithTheirLineAndNothingIsWritten) {
    const Malformed& m = GetParam();
    std::vector<std::string> lines = Lines(Objcopy({"-O", m.srec ? "srec" : "ihex"}, m.name));
    ASSERT_GT(lines.size(), 8u);
    m.edit(lines);
    const int expected = m.line > 0 ? m.line : static_cast<int>(lines.size()) + 1 + m.line;
    const std::string path = testing::TempDir() + "images_bad_" + m.name;
    {
        std::ofstream out(path, std::ios::binary);
        for (const std::string& l : lines) out << l << (m.srec ? "\r\n" : "\n");  // either line end is taken
    }
    const std::string where = "line " + std::to_string(expected) + ": ";

    tools::Image image;
    tools::Status s = tools::LoadImageFile(path, 0, &image);
    ASSERT_FALSE(s) << "accepted";
    EXPECT_NE(s.message().find(where), std::string::npos) << s.message();
    EXPECT_NE(s.message().find(m.why), std::string::npos) << s.message();

    // The board's image= key: the same refusal, and the board's memory as
    // it was (the program's first bytes, which the good records before the
    // bad one carry, are not there).
    FreshBoard(0, {sim::ImageSpec{path, 0}});
    const std::string& errors = platform::simbind::SimTarget().LoadErrors();
    EXPECT_NE(errors.find(where), std::string::npos) << errors;
    EXPECT_EQ(simtest::Peek(0x8000, 256), std::vector<std::uint8_t>(256, 0));
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedRecords, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<Malformed>& i) { return std::string(i.param.name); });

// Records objcopy does not write (S1, S5, S6, S9; an Intel HEX file without
// a start record, its data out of order), loaded by the board's image= key
// and by the tools' reader: the bytes at their addresses, the entry from
// the start record, else the lowest address.
struct HandMade {
    const char* name;
    std::vector<std::string> lines;
    std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> memory;  // what must be where
    std::uint32_t entry;
};

const std::vector<std::uint8_t> kLow = {1, 2, 3, 4, 5, 6, 7, 8};
const std::vector<std::uint8_t> kHigh = {9, 10, 11, 12};

class HandMadeRecords : public testing::TestWithParam<HandMade> {};

TEST_P(HandMadeRecords, LoadAtTheirAddressesWithTheirEntry) {
    const HandMade& h = GetParam();
    const std::string path = testing::TempDir() + "images_hand_" + h.name;
    {
        std::ofstream out(path, std::ios::binary);
        for (const std::string& l : h.lines) out << l << "\n";
    }
    tools::Image image;
    tools::Status s = tools::LoadImageFile(path, 0, &image);
    ASSERT_TRUE(s) << s.message();
    EXPECT_EQ(image.entry, h.entry);
    FreshBoard(0, {sim::ImageSpec{path, 0}});
    EXPECT_EQ(platform::simbind::SimTarget().LoadErrors(), "");
    for (const auto& [address, bytes] : h.memory) {
        EXPECT_EQ(simtest::Peek(address, bytes.size()), bytes) << std::hex << address;
        EXPECT_EQ(simtest::Peek(address + bytes.size(), 4), std::vector<std::uint8_t>(4, 0)) << "past " << address;
    }
}

std::vector<std::uint8_t> Joined(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Records, HandMadeRecords,
    testing::Values(
        HandMade{"s1_s5_s9",
                 {SRecord(0, 2, 0, {'h', 'd', 'r'}), SRecord(1, 2, 0x8000, kLow), SRecord(1, 2, 0x8008, kHigh),
                  SRecord(5, 2, 2, {}), SRecord(9, 2, 0x8004, {})},
                 {{0x8000, Joined(kLow, kHigh)}},
                 0x8004},
        HandMade{"s2_s6_s8",
                 {SRecord(2, 3, 0x012345, kLow), "", SRecord(6, 3, 1, {}), SRecord(8, 3, 0x012345, {})},
                 {{0x012345, kLow}},
                 0x012345},
        HandMade{"ihex_segment_start",
                 {IntelRecord(2, 0, {0x10, 0x00}), IntelRecord(0, 0x0010, kLow),
                  IntelRecord(3, 0, {0x10, 0x00, 0x00, 0x20}), IntelRecord(1, 0, {})},
                 {{0x10010, kLow}},
                 0x10020},
        HandMade{"ihex_no_start_out_of_order",
                 {IntelRecord(0, 0x9000, kHigh), IntelRecord(0, 0x8000, kLow), IntelRecord(1, 0, {})},
                 {{0x8000, kLow}, {0x9000, kHigh}},
                 0x8000}),
    [](const testing::TestParamInfo<HandMade>& i) { return std::string(i.param.name); });

// Records of which some fall outside the board's memory: the board loads
// none of them.
TEST(BoardImageKey, LoadsNothingWhenSomeDataFallsOutsideItsMemory) {
    const std::string path = testing::TempDir() + "images_unmapped.srec";
    std::ofstream(path) << SRecord(3, 4, 0x8000, kLow) << "\n"
                        << SRecord(3, 4, 0x40000000, kHigh) << "\n"
                        << SRecord(7, 4, 0x8000, {}) << "\n";
    FreshBoard(0, {sim::ImageSpec{path, 0}});
    const std::string& errors = platform::simbind::SimTarget().LoadErrors();
    EXPECT_NE(errors.find("data at 0x40000000 lies outside target memory"), std::string::npos) << errors;
    EXPECT_EQ(simtest::Peek(0x8000, kLow.size()), std::vector<std::uint8_t>(kLow.size(), 0));
}

// The board's image= key loads good records as the tools do.
TEST(BoardImageKey, LoadsObjcopysRecordsByTheirAddresses) {
    const std::string path = Objcopy({"-O", "srec"}, "board_key.srec");
    const std::vector<std::uint8_t> elfBytes = FileBytes(kProgram);
    base::elf::File elf;
    ASSERT_TRUE(base::elf::Parse(elfBytes, &elf).ok());
    FreshBoard(0, {sim::ImageSpec{path, 0}});
    EXPECT_EQ(platform::simbind::SimTarget().LoadErrors(), "");
    for (const base::elf::Segment& seg : elf.segments) {
        const auto first = elfBytes.begin() + seg.fileOffset;
        EXPECT_EQ(simtest::Peek(seg.address, seg.fileSize), std::vector<std::uint8_t>(first, first + seg.fileSize));
    }
}

}  // namespace
