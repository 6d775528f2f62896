// The C client for hosts, driven as a host drives it, against the simulated
// board in this process: the board's memory, core and EmbeddedICE show what
// each call did; bad input is answered by the client without a command, and
// the library's refusals come back with its own status and message.
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "arm7jtag/client.h"
#include "firmware/known_values.h"
#include "host_session.h"

namespace {

using simtest::Board;
using simtest::Pattern;
using simtest::Peek;

const std::string kFirmwareDir = A7_FIRMWARE_DIR;

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

// Records the percentages a job reported; stops the job once it has seen
// stopAfter reports (0: never). With lateStop the first report asks for the
// stop only after the library's worker has ended the job: a user's Ctrl-C
// that comes too late.
struct Progress {
    std::vector<int> seen;
    int stopAfter = 0;
    const arm7jtag_exports* lateStop = nullptr;
    static int Report(void* user, int percent) {
        auto* p = static_cast<Progress*>(user);
        p->seen.push_back(percent);
        if (p->lateStop != nullptr) {
            for (int i = 0; i < 20000 && p->lateStop->last_error() == JTAG_JOB_NONE; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 1;
        }
        return p->stopAfter > 0 && static_cast<int>(p->seen.size()) >= p->stopAfter;
    }
};

class Client : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::ResetLibraryForTest();
        platform::simbind::RecreateSimTarget({});
        const arm7jtag_exports exports = arm7jtag_linked_exports();
        arm7jtag_client_init(&c_, &exports);
        arm7jtag_set_progress(&c_, Progress::Report, &progress_);
    }
    void OpenAttach() {
        ASSERT_EQ(arm7jtag_open(&c_, "lpt1", 0), JTAG_RESULT_OK) << arm7jtag_message(&c_);
        ASSERT_EQ(arm7jtag_attach(&c_, 0), JTAG_RESULT_OK) << arm7jtag_message(&c_);
        ASSERT_EQ(arm7jtag_session(&c_), JTAG_SESSION_ATTACHED);
    }
    arm7jtag_client c_{};
    Progress progress_;
};

// The main job of a host: download with verify (a background job with
// progress), a breakpoint on the end marker, run, wait, the result block.
TEST_F(Client, DownloadRunWaitReadsTheProgramsResult) {
    ASSERT_NO_FATAL_FAILURE(OpenAttach());
    const std::vector<std::uint8_t> image = ReadFile(kFirmwareDir + "/run_fib.bin");
    ASSERT_GE(image.size(), std::size_t{JTAG_BACKGROUND_BYTES});
    ASSERT_EQ(
        arm7jtag_download(&c_, FW_RAM_BASE, FW_RAM_BASE, image.data(), static_cast<std::uint32_t>(image.size()), 1),
        JTAG_RESULT_OK)
        << arm7jtag_message(&c_);
    EXPECT_EQ(c_.job_code, JTAG_JOB_OK);
    EXPECT_EQ(Peek(FW_RAM_BASE, image.size()), image);
    ASSERT_FALSE(progress_.seen.empty());
    EXPECT_EQ(progress_.seen.back(), 100);

    std::uint32_t replaced = 0;
    ASSERT_EQ(arm7jtag_set_breakpoint(&c_, FW_DONE_ADDR, &replaced), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    EXPECT_EQ(replaced, Le32(image, FW_DONE_ADDR));
    ASSERT_EQ(arm7jtag_run(&c_), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    std::uint32_t pc = 0;
    ASSERT_EQ(arm7jtag_wait(&c_, 10000, &pc), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    EXPECT_EQ(pc, std::uint32_t{FW_DONE_ADDR});
    EXPECT_EQ(arm7jtag_session(&c_), JTAG_SESSION_STOPPED);

    std::uint32_t result[FW_FIB_WORDS + 1] = {};
    ASSERT_EQ(arm7jtag_read_memory(&c_, FW_RESULT_ADDR, result, sizeof result), JTAG_RESULT_OK)
        << arm7jtag_message(&c_);
    std::uint32_t sum = 0;
    for (unsigned i = 0; i < FW_FIB_WORDS; ++i) {
        EXPECT_EQ(result[i], fw::Fib(i)) << i;
        sum += fw::Fib(i);
    }
    EXPECT_EQ(result[FW_FIB_WORDS], sum);
    ASSERT_EQ(arm7jtag_clear_breakpoint(&c_, FW_DONE_ADDR, replaced), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    EXPECT_EQ(Peek(FW_DONE_ADDR, 4),
              std::vector<std::uint8_t>(image.begin() + FW_DONE_ADDR, image.begin() + FW_DONE_ADDR + 4));
}

// Registers by name and by bank land in the core's own registers.
TEST_F(Client, RegistersByNameAndBank) {
    ASSERT_NO_FATAL_FAILURE(OpenAttach());
    ASSERT_EQ(arm7jtag_write_register(&c_, "r3", 0x1234ABCDu), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    ASSERT_EQ(arm7jtag_write_register(&c_, "r13_svc", 0x3000u), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    EXPECT_EQ(Board().Core().BankedReg(sim::Mode::Supervisor, 13), 0x3000u);

    const char* names[] = {"r3", "r13_svc"};
    std::uint32_t values[2] = {};
    ASSERT_EQ(arm7jtag_read_registers(&c_, names, 2, values), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    EXPECT_EQ(values[0], 0x1234ABCDu);
    EXPECT_EQ(values[1], 0x3000u);

    std::uint32_t bank[JTAG_OUT_AREA_SIZE / 4] = {};
    int count = 0;
    ASSERT_EQ(arm7jtag_read_bank(&c_, "usr", bank, JTAG_OUT_AREA_SIZE / 4, &count), JTAG_RESULT_OK)
        << arm7jtag_message(&c_);
    ASSERT_EQ(count, 17);  // r0-r15, cpsr
    EXPECT_EQ(bank[3], 0x1234ABCDu);
    EXPECT_EQ(bank[16], Board().Core().Cpsr());
    // A bank larger than the host's room is refused whole.
    EXPECT_EQ(arm7jtag_read_bank(&c_, "usr", bank, 4, &count), ARM7JTAG_CLIENT_BAD_ARGUMENT);
}

// Writes below and above the background size, with verify; a large read
// through the worker with progress; a read the progress callback stops.
TEST_F(Client, MemoryAtOnceAndInTheBackground) {
    ASSERT_NO_FATAL_FAILURE(OpenAttach());
    for (std::uint32_t length : {16u, 4096u}) {
        SCOPED_TRACE(length);
        const std::vector<std::uint8_t> bytes = Pattern(length, length);
        progress_.seen.clear();
        ASSERT_EQ(arm7jtag_write_memory(&c_, 0x40000, bytes.data(), length, 1), JTAG_RESULT_OK)
            << arm7jtag_message(&c_);
        EXPECT_EQ(Peek(0x40000, length), bytes);
        EXPECT_EQ(progress_.seen.empty(), length < JTAG_BACKGROUND_BYTES);
        std::vector<std::uint8_t> back(length);
        ASSERT_EQ(arm7jtag_read_memory(&c_, 0x40000, back.data(), length), JTAG_RESULT_OK) << arm7jtag_message(&c_);
        EXPECT_EQ(back, bytes);
    }
    progress_.stopAfter = 1;
    std::vector<std::uint8_t> big(0x40000);
    EXPECT_EQ(arm7jtag_read_memory(&c_, 0, big.data(), static_cast<std::uint32_t>(big.size())),
              ARM7JTAG_CLIENT_INTERRUPTED);
    EXPECT_STREQ(arm7jtag_message(&c_), "read interrupted");
    // The next transfer works.
    progress_.stopAfter = 0;
    std::uint32_t word = 0;
    EXPECT_EQ(arm7jtag_read_memory(&c_, 0x40000, &word, 4), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    // A stop asked for after the job has ended stops nothing: the write is done.
    const std::vector<std::uint8_t> late = Pattern(0x4000, 7);
    progress_.lateStop = &c_.exports;
    EXPECT_EQ(arm7jtag_write_memory(&c_, 0x40000, late.data(), static_cast<std::uint32_t>(late.size()), 1),
              JTAG_RESULT_OK)
        << arm7jtag_message(&c_);
    EXPECT_EQ(Peek(0x40000, late.size()), late);
}

// The comms channel: a word for the target waits in comms data (R set) and
// a second one is not written while the target has not taken the first.
TEST_F(Client, CommsChannelWriteWaitsForTheTarget) {
    ASSERT_NO_FATAL_FAILURE(OpenAttach());
    int written = -1;
    ASSERT_EQ(arm7jtag_dcc_write(&c_, 0x5EED0001u, &written), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    EXPECT_EQ(written, 1);
    EXPECT_NE(Board().Ice().ReadRegister(sim::kIceCommsCtrl, {}) & sim::kCommsR, 0u);
    ASSERT_EQ(arm7jtag_dcc_write(&c_, 0x5EED0002u, &written), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    EXPECT_EQ(written, 0);
    std::uint32_t words[4] = {};
    int count = -1;
    ASSERT_EQ(arm7jtag_dcc_read(&c_, words, 4, &count), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    EXPECT_EQ(count, 0);  // the target has sent nothing
}

// The hardware unit and the memory map, and the stop of a running core.
TEST_F(Client, HardwareBreakpointStopsTheRunningCore) {
    ASSERT_NO_FATAL_FAILURE(OpenAttach());
    const std::vector<std::uint8_t> image = ReadFile(kFirmwareDir + "/run_fib.bin");
    ASSERT_EQ(arm7jtag_write_memory(&c_, 0, image.data(), static_cast<std::uint32_t>(image.size()), 0), JTAG_RESULT_OK)
        << arm7jtag_message(&c_);
    ASSERT_EQ(arm7jtag_write_register(&c_, "pc", 0), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    ASSERT_EQ(arm7jtag_set_hw_breakpoint(&c_, FW_DONE_ADDR), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    ASSERT_EQ(arm7jtag_run(&c_), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    std::uint32_t pc = 0;
    ASSERT_EQ(arm7jtag_wait(&c_, 10000, &pc), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    EXPECT_EQ(pc, std::uint32_t{FW_DONE_ADDR});
    EXPECT_EQ(arm7jtag_clear_hw_breakpoint(&c_), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    EXPECT_EQ(Peek(FW_RESULT_ADDR + 4 * 10, 4), (std::vector<std::uint8_t>{55, 0, 0, 0}));  // F(10)

    ASSERT_EQ(arm7jtag_add_region(&c_, 0x80000, 0x1000, JTAG_REGION_READ_ONLY), JTAG_RESULT_OK)
        << arm7jtag_message(&c_);
    char listing[JTAG_OUT_AREA_SIZE] = {};
    ASSERT_EQ(arm7jtag_list_regions(&c_, listing, sizeof listing), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    EXPECT_NE(std::string(listing).find("-R"), std::string::npos) << listing;
}

// A command the client has no call for goes through as its raw record: the
// short fast write lands in the board's memory, and a refusal of the
// library comes back with its status and text.
TEST_F(Client, AnyOtherCommandAsItsRecord) {
    ASSERT_NO_FATAL_FAILURE(OpenAttach());
    const std::vector<std::uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<std::uint8_t> record(JTAG_IN_MAX_SIZE), result(JTAG_OUT_SIZE);
    const auto put = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) record[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    put(JTAG_IN_KIND, JTAG_KIND_LPT);
    put(JTAG_IN_CODE, JTAG_CMD_WRITE_SHORT_FAST);
    put(JTAG_WRITE_ADDRESS, FW_RAM_BASE + 0x100);
    put(JTAG_WRITE_SOURCE, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(data.data())));
    put(JTAG_WRITE_LENGTH, static_cast<std::uint32_t>(data.size()));
    put(JTAG_WRITE_WIDTH, JTAG_WIDTH_CONTIGUOUS);
    ASSERT_EQ(arm7jtag_command(&c_, record.data(), result.data(), "short write"), JTAG_RESULT_OK)
        << arm7jtag_message(&c_);
    EXPECT_EQ(Le32(result, JTAG_OUT_STATUS), std::uint32_t{JTAG_RESULT_OK});
    EXPECT_EQ(Peek(FW_RAM_BASE + 0x100, data.size()), data);
    EXPECT_STREQ(arm7jtag_message(&c_), "");

    std::fill(record.begin(), record.end(), 0);
    put(JTAG_IN_KIND, JTAG_KIND_LPT);
    put(JTAG_IN_CODE, JTAG_CMD_UNIT_CLEAR);
    put(JTAG_UNIT_CLEAR_UNIT, 7);  // the core has units 0 and 1
    const int refused = arm7jtag_command(&c_, record.data(), result.data(), "unit clear");
    EXPECT_NE(refused, JTAG_RESULT_OK);
    EXPECT_EQ(static_cast<int>(Le32(result, JTAG_OUT_STATUS)), refused);
    EXPECT_STRNE(arm7jtag_message(&c_), "");
}

// Bad input answered by the client (nothing sent) and the library's own
// refusals passed on with its status and message.
struct Refusal {
    const char* what;
    int (*call)(arm7jtag_client*);
    int result;
    const char* message;  // exact, or "" for any non-empty text
};

const Refusal kRefusals[] = {
    {"port name too long", [](arm7jtag_client* c) { return arm7jtag_open(c, std::string(80, 'x').c_str(), 0); },
     ARM7JTAG_CLIENT_BAD_ARGUMENT, ""},
    {"no register names",
     [](arm7jtag_client* c) {
         std::uint32_t v;
         return arm7jtag_read_registers(c, nullptr, 0, &v);
     },
     ARM7JTAG_CLIENT_BAD_ARGUMENT, ""},
    {"register name too long",
     [](arm7jtag_client* c) { return arm7jtag_write_register(c, std::string(70, 'r').c_str(), 1); },
     ARM7JTAG_CLIENT_BAD_ARGUMENT, ""},
    {"comms read of no words",
     [](arm7jtag_client* c) {
         std::uint32_t w;
         return arm7jtag_dcc_read(c, &w, 0, nullptr);
     },
     ARM7JTAG_CLIENT_BAD_ARGUMENT, ""},
    {"unknown register",
     [](arm7jtag_client* c) {
         std::uint32_t v;
         return arm7jtag_read_register(c, "r99", &v);
     },
     JTAG_RESULT_FAILED, ""},
    {"unknown port", [](arm7jtag_client* c) { return arm7jtag_open(c, "lpt9", 0); }, JTAG_RESULT_FAILED, ""},
    {"read protocol 7", [](arm7jtag_client* c) { return arm7jtag_read_protocol(c, 7, nullptr); }, JTAG_RESULT_FAILED,
     "invalid parameters are used"},
    {"wait while halted", [](arm7jtag_client* c) { return arm7jtag_wait(c, 0, nullptr); }, JTAG_RESULT_FAILED, ""},
};

TEST_F(Client, BadInputAndRefusals) {
    ASSERT_NO_FATAL_FAILURE(OpenAttach());
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.what);
        const std::uint32_t r3 = Board().Core().Reg(3);
        EXPECT_EQ(r.call(&c_), r.result);
        if (*r.message != '\0')
            EXPECT_STREQ(arm7jtag_message(&c_), r.message);
        else
            EXPECT_STRNE(arm7jtag_message(&c_), "");
        EXPECT_EQ(Board().Core().Reg(3), r3);
    }
}

// Outside a session the library answers "status error", and the client
// passes it on.
TEST_F(Client, CommandsBeforeTheOpenGetTheLibrarysRefusal) {
    EXPECT_EQ(arm7jtag_run(&c_), JTAG_RESULT_FAILED);
    EXPECT_STREQ(arm7jtag_message(&c_), "status error");
    char name[64] = {};
    EXPECT_EQ(arm7jtag_name(&c_, name, sizeof name), JTAG_RESULT_OK) << arm7jtag_message(&c_);
    EXPECT_STREQ(name, "Arm7tdmi");
    EXPECT_EQ(arm7jtag_message(&c_)[0], '\0');
}

}  // namespace
