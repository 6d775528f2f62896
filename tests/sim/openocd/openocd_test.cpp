// OpenOCD's own ARM7TDMI support drives the simulated target over
// remote-bitbang on loopback: an independent debugger that works on real
// silicon, so what it finds here checks the simulator's fidelity.
//
// Each row starts a fresh arm7sim-bitbang with a firmware image, runs
// OpenOCD in batch mode with the row's commands (bounded by timeout), and
// looks for the row's expected lines in OpenOCD's output.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "bitbang_server.h"
#include "command_output.h"
#include "firmware/known_values.h"
#include "sim/mem/image.h"
#include "tests/common/openocd_config.h"

namespace {

const std::string kFirmwareDir = A7_FIRMWARE_DIR;
const std::string kBitbang = ARM7SIM_BITBANG_EXE;
constexpr int kOpenocdSeconds = 40;
constexpr int kServerSeconds = 60;

std::string Hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

std::uint32_t Symbol(const std::string& elf, const std::string& name) {
    auto bytes = sim::ReadFileBytes(kFirmwareDir + "/" + elf);
    sim::ElfImage image;
    if (!bytes || sim::ParseElf(*bytes, image) != sim::ImageError::None) return 0xFFFFFFFF;
    return image.Symbol(name).value_or(0xFFFFFFFF);
}

std::string RunOpenocd(int port, bool big_endian, const std::string& commands) {
    // RAM for OpenOCD's on-target algorithms (the image checksum)
    const std::string config =
        openocd_config::OpenocdConfig(port, "disabled", openocd_config::WorkArea("0x80000"), big_endian);
    return openocd_check::RunOpenocdBatch(testing::TempDir() + "arm7sim_openocd_" + std::to_string(getpid()) + ".cfg",
                                          config, commands, kOpenocdSeconds);
}

struct Row {
    const char* name;
    const char* image;
    std::string commands;
    std::vector<std::string> expected;  // regular expressions, each must be found
    bool errors_expected = false;       // the row provokes an "Error:" line on purpose
    bool big_endian = false;            // board and OpenOCD target big-endian
    bool irq = false;                   // fit the periodic IRQ timer
    bool payload = false;               // the row loads PayloadPath() (written for it)
    const char* ram = nullptr;          // BASE:SIZE of the board's RAM, when not the default
};

// 64 KiB of a recognisable pattern for the download rows, in a file of this
// process's own.
constexpr std::size_t kPayloadBytes = 64 * 1024;
const std::string& PayloadPath() {
    static const std::string path = testing::TempDir() + "arm7sim_payload_" + std::to_string(getpid()) + ".bin";
    return path;
}
void WritePayload() {
    std::ofstream f(PayloadPath(), std::ios::binary);
    std::uint32_t x = 0x2545F491;
    for (std::size_t i = 0; i < kPayloadBytes; ++i) {
        x = x * 1664525u + 1013904223u;
        f.put(static_cast<char>(x >> 24));
    }
}

// The DCC printer's three messages as OpenOCD prints them (one after the
// other, no separator; they hold no regular-expression characters).
std::string DccMessages() {
    std::string all;
    for (const char* line : fw::kDccLines) all += line;
    return all;
}

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Restarts the program from its reset vector in Supervisor mode, ARM state.
const std::string kFromReset = "reg cpsr 0xd3; reg pc 0; ";

std::vector<Row> Rows() {
    const std::uint32_t spin = Symbol("regs_arm.elf", "spin");
    const std::uint32_t add4_arm = Symbol("call_loop_arm.elf", "add4");
    const std::uint32_t main_arm = Symbol("call_loop_arm.elf", "main");
    const std::uint32_t add4_thumb = Symbol("call_loop_thumb.elf", "add4") & ~1u;
    const std::string loop_pc = "pc \\(/32\\): 0x0000(" + Hex(spin).substr(6) + "|" + Hex(spin + 4).substr(6) + "|" +
                                Hex(spin + 8).substr(6) + ")";
    return {
        {"init finds the TAP and EmbeddedICE",
         "regs_arm.elf",
         "echo ok",
         {"tap/device found: 0x3f0f0f0f", "Embedded ICE version 1"}},
        {"halt stops in the spin loop", "regs_arm.elf", "halt; echo [reg pc]", {loop_pc}},
        {"registers hold the program's values",
         "regs_arm.elf",
         "halt; echo [reg r0]; echo [reg r7]; echo [reg r10]",
         {"r0 \\(/32\\): " + Hex(FW_REGS_ARM_VALUE(FW_BANK_USR, 0)),
          "r7 \\(/32\\): " + Hex(FW_REGS_ARM_VALUE(FW_BANK_USR, 7)),
          "r10 \\(/32\\): " + Hex(FW_REGS_ARM_VALUE(FW_BANK_USR, 10))}},
        {"arm reg shows the banked registers",
         "regs_arm.elf",
         "halt; arm reg",
         {"r8_fiq: " + Hex(FW_REGS_ARM_VALUE(FW_BANK_FIQ, 8)).substr(2),
          "sp_irq: " + Hex(FW_REGS_ARM_VALUE(FW_BANK_IRQ, 13)).substr(2),
          "lr_und: " + Hex(FW_REGS_ARM_VALUE(FW_BANK_UND, 14)).substr(2)}},
        {"a written register reads back",
         "regs_arm.elf",
         "halt; reg r5 0x12345678; resume; halt; echo AFTER; echo [reg r5]",
         {"AFTER\\s+r5 \\(/32\\): 0x12345678"}},
        {"mww then mdw",
         "regs_arm.elf",
         "halt; mww 0x8000 0xdeadbeef; mwh 0x8004 0x1234; mwb 0x8006 0x56; echo [mdw 0x8000 2]",
         {"0x00008000: deadbeef 00561234"}},
        {"load_image and verify_image",
         "regs_arm.elf",
         "halt; load_image " + kFirmwareDir + "/crc32.bin 0x40000 bin; echo [verify_image " + kFirmwareDir +
             "/crc32.bin 0x40000 bin]",
         {"verified [0-9]+ bytes"}},
        {"verify_image finds a changed byte",
         "regs_arm.elf",
         "halt; load_image " + kFirmwareDir + "/crc32.bin 0x40000 bin; mwb 0x40010 0x77; echo [verify_image " +
             kFirmwareDir + "/crc32.bin 0x40000 bin]",
         {"checksum mismatch", "address 0x00040010. Was 0x77"},
         true},
        {"hardware breakpoint in ARM code",
         "call_loop_arm.elf",
         "halt; " + kFromReset + "bp " + Hex(add4_arm) + " 4 hw; resume; wait_halt 2000; echo [reg pc]; echo [reg r3]",
         {"halted in ARM state due to breakpoint", "pc \\(/32\\): " + Hex(add4_arm),
          "r3 \\(/32\\): " + Hex(FW_CALL_LOOP_D)}},
        {"software breakpoint in ARM code",
         "call_loop_arm.elf",
         "halt; " + kFromReset + "bp " + Hex(add4_arm) + " 4; resume; wait_halt 2000; echo [reg pc]; rbp " +
             Hex(add4_arm) + "; echo [mdw " + Hex(add4_arm) + "]",
         {"halted in ARM state due to breakpoint", "pc \\(/32\\): " + Hex(add4_arm),
          Hex(add4_arm).substr(2) + ": (?!deeedeee)[0-9a-f]{8}"}},
        {"hardware breakpoint in Thumb code",
         "call_loop_thumb.elf",
         "halt; " + kFromReset + "bp " + Hex(add4_thumb) + " 2 hw; resume; wait_halt 2000; echo [reg pc]",
         {"halted in Thumb state due to breakpoint", "pc \\(/32\\): " + Hex(add4_thumb)}},
        {"software breakpoint in Thumb code",
         "call_loop_thumb.elf",
         "halt; " + kFromReset + "bp " + Hex(add4_thumb) + " 2; resume; wait_halt 2000; echo [reg pc]",
         {"halted in Thumb state due to breakpoint", "pc \\(/32\\): " + Hex(add4_thumb)}},
        {"step in Thumb code moves by a halfword",
         "call_loop_thumb.elf",
         "halt; " + kFromReset + "bp " + Hex(add4_thumb) + " 2 hw; resume; wait_halt 2000; rbp " + Hex(add4_thumb) +
             "; step; echo [reg pc]",
         {"halted in Thumb state due to single-step", "pc \\(/32\\): " + Hex(add4_thumb + 2)}},
        {"a write watchpoint stops after the store",
         "regs_arm.elf",
         "halt; wp " + Hex(fw::kCounterAddr) + " 4 w; resume; wait_halt 2000; echo [reg pc]",
         {"halted in ARM state due to watchpoint", "pc \\(/32\\): " + Hex(spin + 8)}},
        {"two hardware breakpoints use both units",
         "call_loop_arm.elf",
         "halt; " + kFromReset + "bp " + Hex(main_arm) + " 4 hw; bp " + Hex(add4_arm) +
             " 4 hw; resume; wait_halt 2000; echo [reg pc]; resume; wait_halt 2000; echo [reg pc]",
         {"pc \\(/32\\): " + Hex(main_arm) + "[\\s\\S]*pc \\(/32\\): " + Hex(add4_arm)}},
        {"a removed watchpoint stops nothing",
         "regs_arm.elf",
         "halt; wp " + Hex(fw::kCounterAddr) + " 4 w; rwp " + Hex(fw::kCounterAddr) +
             "; resume; sleep 20; halt; echo [reg pc]",
         {"halted in ARM state due to debug-request", loop_pc}},
        {"a big-endian board reads and writes in its byte order",
         "be_crc32.elf",
         "halt; mww 0x8000 0x11223344; echo [mdb 0x8000 4]; echo [mdh 0x8002 1]; echo [mdw 0 1]",
         {"0x00008000: 11 22 33 44", "0x00008002: 3344", "0x00000000: ea0000[0-9a-f]{2}"},
         false,
         true},
        {"interrupts are taken between halts",
         "irq_loop.elf",
         "sleep 50; halt; set a [read_memory " + Hex(fw::kCounterAddr) +
             " 32 1]; resume; sleep 50; halt; "
             "set b [read_memory " +
             Hex(fw::kCounterAddr) +
             " 32 1]; "
             "if {$b > $a} {echo \"IRQS COUNTED\"} else {echo \"IRQS STUCK $a $b\"}",
         {"IRQS COUNTED"},
         false,
         false,
         true},
        // The debug comms channel: OpenOCD's DCC download runs a handler on the
        // core that takes each word with MRC p14 as OpenOCD scans it into comms
        // data without a handshake; the core must keep up.
        {"load_image and verify_image of 64 KiB through DCC downloads",
         "regs_arm.elf",
         "halt; arm7_9 dcc_downloads enable; echo [load_image " + PayloadPath() + " 0x10000 bin]; echo [verify_image " +
             PayloadPath() + " 0x10000 bin]; echo [mdw 0x80000 1]",
         // the work area still holds OpenOCD's DCC handler: MRC p14, 0, r1, c0, c0
         {"downloaded 65536 bytes", "verified 65536 bytes", "0x00080000: ee101e10"},
         false,
         false,
         false,
         true},
        // OpenOCD polls comms control while the core runs and prints each
        // debug message of the printer (ARM, and Thumb through the ARM helpers).
        {"target_request debugmsgs prints the DCC printer's messages",
         "dcc_print_msgs.elf",
         "target_request debugmsgs enable; sleep 1500; halt; echo [reg pc]",
         {DccMessages(), "pc \\(/32\\): " + Hex(fw::kDoneAddr)}},
        {"target_request debugmsgs prints the Thumb DCC printer's messages",
         "dcc_print_msgs_thumb.elf",
         "target_request debugmsgs enable; sleep 1500; halt; echo [reg pc]",
         {DccMessages(), "pc \\(/32\\): " + Hex(fw::kDoneAddr)}},
        // A program stopped in user mode: OpenOCD leaves it for every bank
        // (debug state allows that from any mode) and comes back.
        {"arm reg shows every bank of a program stopped in user mode",
         "regs_user.elf",
         "halt; echo [arm reg]; echo [reg cpsr]; resume; halt; echo AFTER; echo [reg cpsr]; echo [reg]",
         {"r8_fiq: " + Hex(FW_REGS_ARM_VALUE(FW_BANK_FIQ, 8)).substr(2),
          "lr_fiq: " + Hex(FW_REGS_ARM_VALUE(FW_BANK_FIQ, 14)).substr(2),
          "sp_svc: " + Hex(FW_REGS_ARM_VALUE(FW_BANK_SVC, 13)).substr(2),
          "spsr_svc: " + Hex(FW_REGS_ARM_SPSR_SVC).substr(2),
          "sp_abt: " + Hex(FW_REGS_ARM_VALUE(FW_BANK_ABT, 13)).substr(2),
          "sp_irq: " + Hex(FW_REGS_ARM_VALUE(FW_BANK_IRQ, 13)).substr(2),
          "lr_und: " + Hex(FW_REGS_ARM_VALUE(FW_BANK_UND, 14)).substr(2),
          "spsr_und: " + Hex(FW_REGS_ARM_SPSR_UND).substr(2),
          "sp_usr: " + Hex(FW_REGS_ARM_VALUE(FW_BANK_USR, 13)).substr(2), "cpsr \\(/32\\): " + Hex(fw::kRegsUserCpsr),
          "AFTER\\s+cpsr \\(/32\\): " + Hex(fw::kRegsUserCpsr) +
              "[\\s\\S]*sp_usr \\(/32\\): " + Hex(FW_REGS_ARM_VALUE(FW_BANK_USR, 13))}},
        // Nothing at the exception vectors: every fetch aborts. OpenOCD's
        // halt by a breakpoint on any fetch is disregarded on silicon for a
        // fetch that aborts; its halt by DBGRQ stops the core at the
        // boundary after a prefetch-abort entry, in abort mode, with the
        // aborted vector fetch next.
        {"halt by breakpoint times out when every fetch aborts",
         "crc32.bin@0x40000000",
         "halt",
         {"timed out while waiting for target halted"},
         true,
         false,
         false,
         false,
         "0x40000000:0x8000"},
        {"halt by DBGRQ stops a core whose every fetch aborts",
         "crc32.bin@0x40000000",
         "arm7_9 dbgrq enable; halt; echo [reg pc]; echo [reg cpsr]",
         {"pc \\(/32\\): 0x0000000c", "cpsr \\(/32\\): 0x000000d7"},
         false,
         false,
         false,
         false,
         "0x40000000:0x8000"},
        {"step moves to the next instruction",
         "regs_arm.elf",
         "halt; reg pc " + Hex(spin) + "; step; echo [reg pc]; step; echo [reg pc]",
         {"pc \\(/32\\): " + Hex(spin + 4), "pc \\(/32\\): " + Hex(spin + 8)}},
    };
}

class OpenocdDrivesTheSimulator : public testing::TestWithParam<Row> {};

TEST_P(OpenocdDrivesTheSimulator, Row) {
    const Row& row = GetParam();
    if (row.payload) WritePayload();
    // Killed when the test row ends.
    std::vector<std::string> args = {"--port",   "0", "--once", "--timeout", std::to_string(kServerSeconds),
                                     "--endian", row.big_endian ? "big" : "little",
                                     "--irq",    row.irq ? "1" : "0",
                                     "--image",  kFirmwareDir + "/" + row.image};
    if (row.ram != nullptr) args.insert(args.end(), {"--ram", row.ram});
    openocd_check::BitbangServer server(kBitbang, args);
    ASSERT_GT(server.Port(), 0) << "arm7sim-bitbang did not start";
    const std::string out = RunOpenocd(server.Port(), row.big_endian, row.commands);
    for (const std::string& e : row.expected) {
        EXPECT_TRUE(std::regex_search(out, std::regex(e))) << "missing /" << e << "/ in:\n" << out;
    }
    if (!row.errors_expected) {
        EXPECT_EQ(out.find("Error:"), std::string::npos) << out;
    }
    if (row.payload) std::remove(PayloadPath().c_str());
}

std::string RowName(const testing::TestParamInfo<Row>& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p) {
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    }
    return n;
}

INSTANTIATE_TEST_SUITE_P(Table, OpenocdDrivesTheSimulator, testing::ValuesIn(Rows()), RowName);

}  // namespace
