// OpenOCD's own flash drivers program the simulated flash over
// remote-bitbang: its cfi driver (AMD command set) on the x16 part on the
// external bus, and its at91sam7 driver on the on-chip flash controller.
// Drivers that work on real parts judge the models: identification, the
// sector map from the query table, erase, programming with and without an
// on-target routine, verification, and a program over unerased cells
// failing as on the part.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bitbang_server.h"
#include "command_output.h"
#include "tests/common/openocd_config.h"

namespace {

// Drives a table of cases through one test body: a Row holds the server's board options, OpenOCD's
// bank and commands, and the text its output must and may contain. Rows() writes the payload files
// and builds the table; the test starts a server for the row, RunOpenocd() turns the row into a
// config file and a command line, and the output is searched. The last test takes the same path
// but then reads the flash's backing file itself. Each run has its own server.
const std::string kBitbang = ARM7SIM_BITBANG_EXE;
constexpr int kOpenocdSeconds = 90;
// Longer than OpenOCD's 90 seconds and the 5 more before it is killed, so OpenOCD's limit is
// reached first.
constexpr int kServerSeconds = 120;

// Flash operations sped up so that erases take milliseconds of board time.
constexpr const char* kFlashTime = "1000";

std::string Temp(const std::string& name) {
    return testing::TempDir() + "arm7sim_oflash_" + std::to_string(getpid()) + "_" + name;
}

// A file of n bytes of a recognisable pattern.
std::string Payload(const std::string& name, std::size_t n, std::uint32_t seed) {
    const std::string path = Temp(name);
    std::ofstream f(path, std::ios::binary);
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned arithmetic wraps at 2^32 by definition, so a seed gives the same file
        // everywhere. The top byte is taken because the low bits of such a generator repeat soon,
        // the lowest byte after at most 256 steps. With seed 0x1234 the first x is 180656131 and
        // the first byte 0x0A.
        x = x * 1664525u + 1013904223u;
        f.put(static_cast<char>(x >> 24));
    }
    return path;
}

std::vector<char> FileBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

struct Row {
    const char* name;
    std::vector<std::string> board;     // arm7sim-bitbang options
    std::string bank;                   // OpenOCD's flash bank line
    // Null leaves the work-area line out of the config, which makes the cfi driver program from
    // the host.
    const char* work_area = nullptr;    // RAM for OpenOCD's on-target routines (BASE)
    std::vector<std::string> commands;  // each a -c of its own
    // Searched one by one over the whole output, so their order here proves nothing; where order
    // matters, one expression spans both texts.
    std::vector<std::string> expected;  // regular expressions, each must be found
    // Plain substrings, not expressions. They permit an error line but do not require it; a row
    // that must fail names the failure in expected too.
    std::vector<std::string> errors;    // the "Error:" lines the row provokes on purpose
    bool big_endian = false;            // board and OpenOCD target big-endian
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

std::string RunOpenocd(int port, const Row& row) {
    const std::string cfg = Temp("openocd.cfg");
    {
        std::ofstream c(cfg);
        c << openocd_config::OpenocdConfig(port, "disabled",
                                           (row.work_area ? openocd_config::WorkArea(row.work_area) : "") + row.bank +
                                               "\n",
                                           row.big_endian);
    }
    std::string cmd = "timeout -k 5 " + std::to_string(kOpenocdSeconds) + " openocd -f " + cfg + " -c init -c halt";
    for (const std::string& c : row.commands) cmd += " -c '" + c + "'";
    // OpenOCD logs to stderr and CommandOutput reads stdout, so the redirection is what brings the
    // log in.
    cmd += " -c shutdown 2>&1";
    const std::string output = openocd_check::CommandOutput(cmd);
    std::remove(cfg.c_str());
    return output;
}

constexpr const char* kRamWorkArea = "0x00080000";  // in the default RAM at 0
// The figures after the driver are base, size, chip width and bus width, the widths in bytes: 2 MB
// of one x16 part on a 16-bit bus.
constexpr const char* kCfiBank = "flash bank sim.flash cfi 0x01000000 0x200000 2 2 sim.cpu";
// OpenOCD asks for a work area first and says so when there is none.
const std::vector<std::string> kNoWorkArea = {"No working memory available"};

std::vector<std::string> CfiBoard(const std::vector<std::string>& more = {}) {
    // The part must stay the second element: the file test below replaces board[1] to add its
    // backing file.
    std::vector<std::string> b = {"--flash", "am29lv160db@0x01000000", "--flashtime", kFlashTime};
    b.insert(b.end(), more.begin(), more.end());
    return b;
}

constexpr const char* kSam7Bank = "flash bank sim.flash at91sam7 0 0 0 0 sim.cpu";  // all from the chip
constexpr const char* kSramWorkArea = "0x00200000";

std::vector<std::string> Sam7Board() { return {"--flash", "at91sam7s256", "--flashtime", kFlashTime}; }

// A part at its data sheet's own program and erase times, a 20 MHz core
// behind a 1 us port access.
std::vector<std::string> RealTimesBoard(const char* part) {
    return {"--flash", part, "--flashtime", "1", "--clock", "20"};
}

// Probe, write an image (erasing what it covers first where asked), verify
// it, then the further commands.
std::vector<std::string> WriteAndVerify(const std::string& image, const std::string& at, bool erase,
                                        const std::vector<std::string>& then = {}) {
    // The probe comes first so that the bank's geometry is known before the write. With erase set,
    // the second command reads "flash write_image erase", the path, 0x01010000 and bin; bin makes
    // OpenOCD take the file as raw bytes at that address instead of guessing its format.
    std::vector<std::string> c = {
        "flash probe 0", std::string("flash write_image ") + (erase ? "erase " : "") + image + " " + at + " bin",
        "flash verify_image " + image + " " + at + " bin"};
    c.insert(c.end(), then.begin(), then.end());
    return c;
}

// Where two states must follow in order, one expression covers both: Nvmbits 0x2 and then 0x0 for
// setting and clearing bit 1, two verified lines for the flash and the window at 0. The lock row
// expects mask 0x0006 for regions 1 and 2, then 0x0002 once region 2 is off; the write at
// 0x00100000 falls in region 0 and passes, the one at 0x00104000 starts region 1 and fails.
std::vector<Row> Rows() {
    // 5000 bytes stay inside the first 16 kB sector, so erasing sector 0 clears all of them.
    // Written again 16 bytes further on, the pattern meets cells holding other values, and
    // programming can only turn ones into zeros, which is how the DQ5 rows provoke their failure.
    const std::string small = Payload("small.bin", 5000, 0x1234);
    // In the cfi rows, 70000 bytes from offset 0x10000 end at 0x2116F, so the write crosses from
    // the 64 kB sector 4 into sector 5 and both have to be erased.
    const std::string big = Payload("big.bin", 70000, 0x9876);
    // 9000 bytes take 36 pages of 256 where the small file takes 20, so the rewrite row programs
    // over used pages first and blank ones after.
    const std::string other = Payload("other.bin", 9000, 0x4242);
    // The big-endian row checks byte order without knowing the data: its backreferences require
    // mdh to print the two bytes in the order mdb did.
    return {
        {"cfi probe finds the part and the sector map of its query table",
         CfiBoard(),
         kCfiBank,
         nullptr,
         {"flash probe 0", "flash info 0"},
         {"Flash Manufacturer/Device: 0x0001 0x2249", "#  0: 0x00000000 \\(0x4000 16kB\\)",
          "#  1: 0x00004000 \\(0x2000 8kB\\)", "#  2: 0x00006000 \\(0x2000 8kB\\)", "#  3: 0x00008000 \\(0x8000 32kB\\)",
          "#  4: 0x00010000 \\(0x10000 64kB\\)", "# 34: 0x001f0000 \\(0x10000 64kB\\)",
          "qry: 'QRY', pri_id: 0x0002, pri_addr: 0x0040", "pri: 'PRI', version: 1.0",
          "typ. word write timeout: 16 us", "typ. block erase timeout: 1024 ms"},
         {}},
        {"cfi protection as autoselect reads it at each sector",
         {"--flash", "am29lv160db@0x01000000,protect=0-3+34", "--flashtime", kFlashTime},
         kCfiBank,
         nullptr,
         {"flash probe 0", "flash info 0"},
         {"#  3: 0x00008000 \\(0x8000 32kB\\) protected", "#  4: 0x00010000 \\(0x10000 64kB\\) not protected",
          "# 34: 0x001f0000 \\(0x10000 64kB\\) protected"},
         {}},
        {"cfi program word by word from the host, erase, program again, verify",
         CfiBoard(),
         kCfiBank,
         nullptr,
         {"flash probe 0", "flash write_image " + small + " 0x01000000 bin", "mdh 0x01000000 2",
          "flash erase_sector 0 0 0", "mdh 0x01000000 2", "flash write_image " + small + " 0x01000000 bin",
          "flash verify_image " + small + " 0x01000000 bin"},
         {"wrote 5000 bytes", "0x01000000: (?!ffff)[0-9a-f]{4}", "erased sectors 0 through 0",
          "0x01000000: ffff ffff", "verified 5000 bytes"},
         kNoWorkArea},
        {"cfi erase and program through OpenOCD's routine in a work area, verify",
         CfiBoard(),
         kCfiBank,
         kRamWorkArea,
         WriteAndVerify(big, "0x01010000", true),
         {"auto erase enabled", "wrote [0-9]+ bytes", "verified 70000 bytes"},
         {}},
        {"cfi program over unerased cells fails by DQ5 from the host",
         CfiBoard(),
         kCfiBank,
         nullptr,
         {"flash probe 0", "flash write_image " + small + " 0x01010000 bin",
          "flash write_image " + small + " 0x01010010 bin"},
         {"wrote 5000 bytes", "dq5 timeout, status: 0x[0-9a-f]+", "error writing to flash"},
         {"No working memory available", "dq5 timeout", "couldn't write word", "error writing to flash"}},
        {"cfi program over unerased cells fails by DQ5 in OpenOCD's routine",
         CfiBoard(),
         kCfiBank,
         kRamWorkArea,
         {"flash probe 0", "flash write_image " + small + " 0x01010000 bin",
          "flash write_image " + small + " 0x01010010 bin"},
         {"wrote 5000 bytes", "flash write block failed status: 0x0"},
         {"flash write block failed", "error writing to flash"}},
        {"cfi at the data sheet's own times with a 20 MHz core behind a 1 us port access",
         RealTimesBoard("am29lv160db@0x01000000"),
         kCfiBank,
         kRamWorkArea,
         WriteAndVerify(big, "0x01010000", true),
         {"wrote [0-9]+ bytes", "verified 70000 bytes"},
         {}},
        {"cfi on a big-endian board: probe, program through the routine, verify, bytes in address order",
         CfiBoard(),
         kCfiBank,
         kRamWorkArea,
         WriteAndVerify(big, "0x01010000", true, {"mdb 0x01010000 2", "mdh 0x01010000 1"}),
         {"Flash Manufacturer/Device: 0x0001 0x2249", "verified 70000 bytes", "0x01010000: ([0-9a-f]{2}) ([0-9a-f]{2})"
          " [\\s\\S]*0x01010000: \\1\\2"},
         {},
         true},
        {"at91sam7 probe identifies the chip and its lock regions",
         Sam7Board(),
         kSam7Bank,
         kSramWorkArea,
         {"flash probe 0", "flash info 0"},
         {"Chip is AT91SAM7S256", "Cidr: 0x270b0940 \\| Arch: 0x0070 \\| Eproc: ARM7TDMI",
          "Flashsize: 0x00040000", "Pagesize: 256 bytes \\| Lockbits\\(16\\): 0 0x0000",
          "Securitybit: 0 \\| Nvmbits\\(2\\): 0 0x0", "#  0: 0x00000000 \\(0x4000 16kB\\) not protected",
          "# 15: 0x0003c000 \\(0x4000 16kB\\) not protected"},
         {}},
        {"at91sam7 write page by page, verify in the flash and at the boot window",
         Sam7Board(),
         kSam7Bank,
         kSramWorkArea,
         WriteAndVerify(big, "0x00100000", false, {"verify_image " + big + " 0 bin"}),
         {"wrote 70000 bytes", "verified 70000 bytes[^\\n]*\\n[\\s\\S]*verified 70000 bytes"},
         {}},
        {"at91sam7 at the chip's own times with a 20 MHz core behind a 1 us port access",
         RealTimesBoard("at91sam7s256"),
         kSam7Bank,
         kSramWorkArea,
         WriteAndVerify(other, "0x00100000", false),
         {"wrote 9000 bytes", "verified 9000 bytes"},
         {}},
        {"at91sam7 rewrites programmed pages (erase before programming), erases all",
         Sam7Board(),
         kSam7Bank,
         kSramWorkArea,
         {"flash probe 0", "flash write_image " + small + " 0x00100000 bin", "flash write_image " + other + " 0x00100000 bin",
          "flash verify_image " + other + " 0x00100000 bin", "flash erase_sector 0 0 15", "mdw 0x00100000 2"},
         {"verified 9000 bytes", "erased sectors 0 through 15", "0x00100000: ffffffff ffffffff"},
         {}},
        {"at91sam7 protect sets lock bits and a write into a locked region fails",
         Sam7Board(),
         kSam7Bank,
         kSramWorkArea,
         {"flash probe 0", "flash protect 0 1 2 on", "flash info 0", "flash protect 0 2 2 off", "flash info 0",
          "flash write_image " + small + " 0x00100000 bin", "flash write_image " + small + " 0x00104000 bin"},
         {"Lockbits\\(16\\): 2 0x0006", "#  1: 0x00004000 \\(0x4000 16kB\\) protected",
          "Lockbits\\(16\\): 1 0x0002", "wrote 5000 bytes", "Lock Error Bit Detected"},
         {"status register: 0x", "Lock Error Bit Detected", "error writing to flash"}},
        {"at91sam7 gpnvm sets and clears a general-purpose NVM bit",
         Sam7Board(),
         kSam7Bank,
         kSramWorkArea,
         {"flash probe 0", "at91sam7 gpnvm 1 set", "flash info 0", "at91sam7 gpnvm 1 clear", "flash info 0"},
         {"Nvmbits\\(2\\): 1 0x2[\\s\\S]*Nvmbits\\(2\\): 0 0x0"},
         {}},
    };
}

class OpenocdFlash : public testing::TestWithParam<Row> {};

TEST_P(OpenocdFlash, Row) {
    const Row& row = GetParam();
    std::vector<std::string> args = {"--port", "0", "--once", "--timeout", std::to_string(kServerSeconds)};
    args.insert(args.end(), row.board.begin(), row.board.end());
    if (row.big_endian) args.insert(args.end(), {"--endian", "big"});
    openocd_check::BitbangServer server(kBitbang, args);
    ASSERT_GT(server.Port(), 0) << "arm7sim-bitbang did not start";
    const std::string out = RunOpenocd(server.Port(), row);
    for (const std::string& e : row.expected)
        EXPECT_TRUE(std::regex_search(out, std::regex(e))) << "missing /" << e << "/ in:\n" << out;
    std::istringstream lines(out);
    // Second pass, by line: an error the row did not announce fails the test even when all
    // expected texts were found.
    for (std::string line; std::getline(lines, line);) {
        if (line.find("Error:") == std::string::npos) continue;
        bool allowed = false;
        for (const std::string& e : row.errors) allowed = allowed || line.find(e) != std::string::npos;
        EXPECT_TRUE(allowed) << "unexpected: " << line << "\nin:\n" << out;
    }
}

// GoogleTest wants only letters, digits and underscores in test names, so "cfi probe finds"
// becomes cfi_probe_finds. Two rows must differ in more than punctuation or their names would
// collide. isalnum is undefined for most negative values, hence the cast.
std::string RowName(const testing::TestParamInfo<Row>& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
}

// Rows() runs when the tests are registered, before the first one starts, so the payload files are
// written whichever rows are selected.
INSTANTIATE_TEST_SUITE_P(Table, OpenocdFlash, testing::ValuesIn(Rows()), RowName);

// OpenOCD programs the part of a board whose flash lives in a file; the file
// then holds exactly what OpenOCD wrote, where it wrote it.
TEST(OpenocdFlashFile, WhatOpenocdProgramsIsInTheFile) {
    const std::string image = Payload("file_image.bin", 3000, 0x5555);
    const std::string file = Temp("flash_contents.bin");
    std::remove(file.c_str());
    Row row{"file", CfiBoard(), kCfiBank, kRamWorkArea,
            {"flash probe 0", "flash write_image erase " + image + " 0x01004000 bin"}, {"wrote [0-9]+ bytes"}, {}};
    row.board[1] = "am29lv160db@0x01000000,file=" + file;
    {
        // The server lives only in this block, so its object is gone before the file is read
        // below.
        std::vector<std::string> args = {"--port", "0", "--once", "--timeout", std::to_string(kServerSeconds)};
        args.insert(args.end(), row.board.begin(), row.board.end());
        openocd_check::BitbangServer server(kBitbang, args);
        ASSERT_GT(server.Port(), 0);
        const std::string out = RunOpenocd(server.Port(), row);
        ASSERT_TRUE(std::regex_search(out, std::regex(row.expected[0]))) << out;
    }
    const std::vector<char> contents = FileBytes(file), written = FileBytes(image);
    // Must be an assertion: std::equal and the indexing below rely on the full 2 MB being there.
    ASSERT_EQ(contents.size(), 2u << 20);
    EXPECT_TRUE(std::equal(written.begin(), written.end(), contents.begin() + 0x4000));
    // The image ends at 0x4000 + 3000 = 0x4BB8; this byte and the one just before the image still
    // being 0xFF shows that nothing spilled over either edge.
    EXPECT_EQ(static_cast<unsigned char>(contents[0x4000 + written.size()]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(contents[0x3FFF]), 0xFF);
#ifdef ARM7JTAG_CLI_EXE
    // Our CLI's simulated board on the same file reads the same bytes.
    const std::string mem = openocd_check::CommandOutput(std::string(ARM7JTAG_CLI_EXE) +
                                                         " --sim-opt flash=am29lv160db@0x01000000,file=" + file +
                                                         " attach mem 0x01004000 8 2>&1");
    char expected[64];
    // Without the casts a byte from 0x80 up would be sign-extended where char is signed and print
    // as ffffff80, not 80.
    std::snprintf(expected, sizeof expected, "01004000: %02x %02x %02x %02x %02x %02x %02x %02x",
                  static_cast<unsigned char>(written[0]), static_cast<unsigned char>(written[1]),
                  static_cast<unsigned char>(written[2]), static_cast<unsigned char>(written[3]),
                  static_cast<unsigned char>(written[4]), static_cast<unsigned char>(written[5]),
                  static_cast<unsigned char>(written[6]), static_cast<unsigned char>(written[7]));
    EXPECT_NE(mem.find(expected), std::string::npos) << expected << " in:\n" << mem;
#endif
    std::remove(file.c_str());
    std::remove(image.c_str());
}

}  // namespace
