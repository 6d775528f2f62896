// The command set as a host meets it: interface kinds, command codes, echo,
// status and text, and the reset rule of the result record, through the six
// exports of a loaded library with no interface opened.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <chrono>

#include "tests/abi/host/guarded.h"
#include "tests/abi/host/library.h"
#include "tests/abi/host/process.h"

namespace {

const std::string kLibrary = abitest::NativePath(A7_LIBRARY);

constexpr const char* kInvalid = "invalid parameters are used";
constexpr const char* kStatusError = "status error";

// Every test loads a fresh copy, so each starts from the state at load.
class Dispatch : public ::testing::Test {
protected:
    void SetUp() override {
        lib_ = std::make_unique<abitest::Library>(kLibrary);
        ASSERT_TRUE(lib_->Complete());
    }
    void TearDown() override { lib_.reset(); }

    std::unique_ptr<abitest::Library> lib_;
};

// What the reset rule leaves in every dispatched answer: nothing in the area
// past the reported length, and a text result's length counting its
// terminator.
void ExpectResetRule(const abitest::Records& r, bool textResult) {
    const std::int32_t length = r.Length();
    ASSERT_GE(length, 0);
    ASSERT_LE(length, JTAG_OUT_AREA_SIZE);
    for (std::int32_t i = length; i < JTAG_OUT_AREA_SIZE; ++i) {
        ASSERT_EQ(r.Area()[i], 0) << "area byte " << i << " past length " << length;
    }
    if (textResult && length > 0) {
        EXPECT_EQ(static_cast<std::size_t>(length), r.Text().size() + 1);
    }
    if (r.Status() == 1 && r.Text().empty()) {
        EXPECT_EQ(length, 0);
    }
}

struct Case {
    std::int32_t kind;
    std::int32_t code;
    std::int32_t echo;
    std::optional<std::int32_t> status;  // unset: the operation's own business
    std::optional<std::string> text;
    std::function<void(abitest::Records&)> params = nullptr;
};

void RegName(abitest::Records& r, std::size_t offset, const char* name) {
    std::memset(r.in + offset, 0, JTAG_REGNAME_SLOT);
    std::memcpy(r.in + offset, name, std::strlen(name));
}

std::uint8_t g_hostBuffer[256];

std::vector<Case> Cases() {
    std::vector<Case> cases;
    // Interface kinds other than the cable and the simulator: name and
    // version only; everything else leaves the reset record.
    for (std::int32_t kind : {0, 2, 3, 5, -1, 0x7FFFFFFF}) {
        cases.push_back({kind, 17, 17, 0, "Arm7tdmi"});
        cases.push_back({kind, 18, 0, 0, "V1.2"});
        for (std::int32_t code : {19, 33, 36, 86, 16, 87, 0}) cases.push_back({kind, code, 0, 1, ""});
    }
    for (std::int32_t kind : {JTAG_KIND_LPT, JTAG_KIND_SIM}) {
        cases.push_back({kind, 17, 17, 0, "Arm7tdmi"});
        cases.push_back({kind, 18, 0, 0, "V1.2"});
        // Outside 17..86, and the gaps of the table.
        for (std::int32_t code : {16, 87, 0, -1, 1000, 20, 32, 39, 48, 52, 64, 68, 80})
            cases.push_back({kind, code, 0, 1, kInvalid});
        // The echo column of every other row (results depend on the target).
        for (auto [code, echo] : std::initializer_list<std::pair<int, int>>{
                 {33, 0}, {34, 0}, {37, 0}, {38, 38}, {49, 49}, {50, 0}, {51, 0}, {67, 67}})
            cases.push_back({kind, code, echo, std::nullopt, std::nullopt});
        // Not halted (nothing opened): the core commands answer "status error".
        cases.push_back({kind, 36, 0, 1, kStatusError});
        cases.push_back({kind, 84, 82, 1, kStatusError, [](abitest::Records& r) {
                             abitest::Records::Put(
                                 r.in, JTAG_READ_DESTINATION,
                                 static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(g_hostBuffer)));
                             abitest::Records::Put(r.in, JTAG_READ_ADDRESS, 0);
                             abitest::Records::Put(r.in, JTAG_READ_LENGTH, 255);
                         }});
        cases.push_back({kind, 83, 81, 1, kStatusError, [](abitest::Records& r) {
                             abitest::Records::Put(r.in, JTAG_WRITE_VERIFY, 0);
                             abitest::Records::Put(r.in, JTAG_WRITE_ADDRESS, 0);
                             abitest::Records::Put(
                                 r.in, JTAG_WRITE_SOURCE,
                                 static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(g_hostBuffer)));
                             abitest::Records::Put(r.in, JTAG_WRITE_LENGTH, 16);
                             abitest::Records::Put(r.in, JTAG_WRITE_WIDTH, JTAG_WIDTH_CONTIGUOUS);
                         }});
        cases.push_back({kind, 65, 65, 1, kInvalid, [](abitest::Records& r) { RegName(r, JTAG_SET_REG_NAME, "r16"); }});
        cases.push_back({kind, 66, 66, 1, kInvalid, [](abitest::Records& r) {
                             abitest::Records::Put(r.in, JTAG_READ_REGS_SELECTOR, 0);
                             abitest::Records::Put(r.in, JTAG_READ_REGS_COUNT, JTAG_MAX_REG_NAMES + 1);
                         }});
        cases.push_back({kind, 86, 0, 0, "no memory configuration\r\n"});
        // The watchpoint units: leases need a halted core and good arguments;
        // the stop reason is always answered; halt in place and reset-halt
        // need an interface.
        auto watch = [](std::int32_t unit, std::int32_t length, std::int32_t watchKind) {
            return [=](abitest::Records& r) {
                abitest::Records::Put(r.in, JTAG_WATCH_UNIT, unit);
                abitest::Records::Put(r.in, JTAG_WATCH_ADDRESS, 0x1000);
                abitest::Records::Put(r.in, JTAG_WATCH_LENGTH, length);
                abitest::Records::Put(r.in, JTAG_WATCH_KIND, watchKind);
            };
        };
        cases.push_back({kind, JTAG_CMD_WATCH_SET, JTAG_CMD_WATCH_SET, 1, kStatusError, watch(1, 4, JTAG_WATCH_WRITE)});
        cases.push_back({kind, JTAG_CMD_WATCH_SET, JTAG_CMD_WATCH_SET, 1, kInvalid, watch(2, 4, JTAG_WATCH_WRITE)});
        cases.push_back({kind, JTAG_CMD_WATCH_SET, JTAG_CMD_WATCH_SET, 1, kInvalid, watch(1, 0, JTAG_WATCH_READ)});
        cases.push_back({kind, JTAG_CMD_WATCH_SET, JTAG_CMD_WATCH_SET, 1, kInvalid, watch(0, 4, 7)});
        cases.push_back({kind, JTAG_CMD_UNIT_CLEAR, JTAG_CMD_UNIT_CLEAR, 1, kStatusError,
                         [](abitest::Records& r) { abitest::Records::Put(r.in, JTAG_UNIT_CLEAR_UNIT, 1); }});
        cases.push_back({kind, JTAG_CMD_UNIT_BREAK, JTAG_CMD_UNIT_BREAK, 1, kInvalid,
                         [](abitest::Records& r) { abitest::Records::Put(r.in, JTAG_UNIT_BREAK_ADDRESS, 0x101); }});
        cases.push_back({kind, JTAG_CMD_STOP_REASON, JTAG_CMD_STOP_REASON, 0, std::nullopt});
        for (std::int32_t code : {JTAG_CMD_HALT_IN_PLACE, JTAG_CMD_RESET_HALT})
            cases.push_back({kind, code, code, 1, "emulator not found, please check power and hardware connection"});
        // The read protocol: 0 or 1 taken in any state, anything else refused.
        for (std::int32_t protocol : {0, 1})
            cases.push_back({kind, JTAG_CMD_READ_PROTOCOL, JTAG_CMD_READ_PROTOCOL, 0, std::nullopt,
                             [protocol](abitest::Records& r) { abitest::Records::Put(r.in, 16, protocol); }});
        for (std::int32_t protocol : {2, -1})
            cases.push_back({kind, JTAG_CMD_READ_PROTOCOL, JTAG_CMD_READ_PROTOCOL, 1, kInvalid,
                             [protocol](abitest::Records& r) { abitest::Records::Put(r.in, 16, protocol); }});
    }
    // Open: the simulator kind is refused without a message; a port name
    // that is none of lpt1..lpt3 is a bad parameter.
    cases.push_back({JTAG_KIND_SIM, 19, 19, 1, ""});
    cases.push_back({JTAG_KIND_LPT, 19, 19, 1, kInvalid, [](abitest::Records& r) {
                         std::memset(r.in + JTAG_OPEN_PORT_NAME, 0, 8);
                         std::memcpy(r.in + JTAG_OPEN_PORT_NAME, "lpt4", 4);
                     }});
    cases.push_back({JTAG_KIND_LPT, 19, 19, 1, kInvalid, [](abitest::Records& r) {
                         std::memset(r.in + JTAG_OPEN_PORT_NAME, 0, 8);
                         std::memcpy(r.in + JTAG_OPEN_PORT_NAME, "LPT", 3);
                     }});
    return cases;
}

TEST_F(Dispatch, KindsCommandsEchoAndResetRule) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " code " + std::to_string(c.code));
        abitest::Records r;
        // Parameters the command does not use may hold anything, and the
        // result record starts as the host left it.
        std::memset(r.in, 0xEE, sizeof r.in);
        std::memset(r.out, 0xA5, sizeof r.out);
        r.Command(c.kind, c.code);
        if (c.params) c.params(r);
        lib_->entry(r.in, r.out);

        EXPECT_EQ(r.Echo(), c.echo);
        if (c.status) {
            EXPECT_EQ(r.Status(), *c.status);
        }
        if (c.text) {
            EXPECT_EQ(r.Text(), *c.text);
        }
        ExpectResetRule(r, c.text.has_value());
    }
}

TEST_F(Dispatch, NullRecordPointersDoNoHarm) {
    abitest::Records r;
    r.Command(JTAG_KIND_LPT, JTAG_CMD_NAME);
    lib_->entry(r.in, nullptr);  // nothing to write to: nothing happens
    lib_->entry(r.in, r.out);    // and the library still answers
    EXPECT_EQ(r.Text(), "Arm7tdmi");

    std::memset(r.out, 0xA5, sizeof r.out);
    lib_->entry(nullptr, r.out);  // no command to decode: a bad parameter
    EXPECT_EQ(r.Status(), 1);
    EXPECT_EQ(r.Echo(), 0);
    EXPECT_EQ(r.Text(), kInvalid);
    ExpectResetRule(r, true);
}

TEST_F(Dispatch, TransferStatusValuesStartIdleAndClear) {
    EXPECT_EQ(lib_->lastError(), 1);
    EXPECT_EQ(lib_->process(), 0);
    lib_->setBreak();
    lib_->clearLastError();
    EXPECT_EQ(lib_->lastError(), 1);
    EXPECT_EQ(lib_->process(), 0);
}

TEST_F(Dispatch, CableLinesBeforeAnyOpenAreMinusOne) {
    EXPECT_EQ(lib_->query(1), -1);
    EXPECT_EQ(lib_->query(-7), -1);
}

// Records that end where readable memory ends: the library reads no byte of
// a text past its slot and writes no byte past the result area.
TEST_F(Dispatch, TextsAreReadWithinTheirSlotsAndResultsStayInTheArea) {
    abitest::GuardedBuffer out(JTAG_OUT_SIZE);
    ASSERT_TRUE(out.Ok());
    auto text = [&out] { return std::string(reinterpret_cast<const char*>(out.data() + JTAG_OUT_AREA)); };

    // Command 66, bank form: the keyword fills its 64 bytes without a
    // terminator and the record ends with it.
    abitest::GuardedBuffer bank(JTAG_READ_REGS_KEYWORD + JTAG_READ_REGS_KEYWORD_SLOT);
    ASSERT_TRUE(bank.Ok());
    std::memset(bank.data(), 'u', bank.size());
    abitest::Records::Put(bank.data(), JTAG_IN_KIND, JTAG_KIND_LPT);
    abitest::Records::Put(bank.data(), JTAG_IN_CODE, JTAG_CMD_READ_REGS);
    abitest::Records::Put(bank.data(), JTAG_READ_REGS_SELECTOR, JTAG_READ_REGS_BANK);
    lib_->entry(bank.data(), out.data());
    EXPECT_EQ(abitest::Records::Get(out.data(), JTAG_OUT_STATUS), 1);
    EXPECT_EQ(text(), kInvalid);

    // Command 66, list form: one name filling the last slot of the record.
    abitest::GuardedBuffer list(JTAG_READ_REGS_NAMES + JTAG_REGNAME_SLOT);
    ASSERT_TRUE(list.Ok());
    std::memset(list.data(), 'r', list.size());
    abitest::Records::Put(list.data(), JTAG_IN_KIND, JTAG_KIND_LPT);
    abitest::Records::Put(list.data(), JTAG_IN_CODE, JTAG_CMD_READ_REGS);
    abitest::Records::Put(list.data(), JTAG_READ_REGS_SELECTOR, 0);
    abitest::Records::Put(list.data(), JTAG_READ_REGS_COUNT, 1);
    lib_->entry(list.data(), out.data());
    EXPECT_EQ(text(), kInvalid);

    // Command 19 with a port name that runs to the end of the record.
    abitest::GuardedBuffer open(JTAG_OPEN_PORT_NAME + 4);
    ASSERT_TRUE(open.Ok());
    abitest::Records::Put(open.data(), JTAG_IN_KIND, JTAG_KIND_LPT);
    abitest::Records::Put(open.data(), JTAG_IN_CODE, JTAG_CMD_OPEN);
    abitest::Records::Put(open.data(), JTAG_OPEN_CONFIG, 0);
    std::memcpy(open.data() + JTAG_OPEN_PORT_NAME, "lpt5", 4);
    lib_->entry(open.data(), out.data());
    EXPECT_EQ(text(), kInvalid);
}

// The largest text answer: a listing of a full memory map, longer than the
// area, delivered into a result record that ends at the area's end.
TEST_F(Dispatch, ListingLongerThanTheAreaIsCutInsideIt) {
    abitest::GuardedBuffer out(JTAG_OUT_SIZE);
    ASSERT_TRUE(out.Ok());
    abitest::Records r;
    for (int i = 0; i < 50; ++i) {
        r.Command(JTAG_KIND_LPT, JTAG_CMD_ADD_REGION);
        std::memset(r.in + JTAG_ADD_REGION_ENTRY, 0, JTAG_REGION_SIZE);
        abitest::Records::Put(r.in, JTAG_ADD_REGION_ENTRY + JTAG_REGION_START, 0x100000 * (i + 1));
        abitest::Records::Put(r.in, JTAG_ADD_REGION_ENTRY + JTAG_REGION_LENGTH, 0x1000);
        abitest::Records::Put(r.in, JTAG_ADD_REGION_ENTRY + JTAG_REGION_PROPERTY, 2);
        lib_->entry(r.in, r.out);
        ASSERT_EQ(r.Status(), 0) << "region " << i;
    }
    r.Command(JTAG_KIND_LPT, JTAG_CMD_LIST_REGIONS);
    lib_->entry(r.in, out.data());
    const auto* area = out.data() + JTAG_OUT_AREA;
    const std::int32_t length = abitest::Records::Get(out.data(), JTAG_OUT_LENGTH);
    EXPECT_EQ(abitest::Records::Get(out.data(), JTAG_OUT_STATUS), 0);
    ASSERT_GT(length, 0);
    ASSERT_LE(length, JTAG_OUT_AREA_SIZE);
    EXPECT_EQ(area[length - 1], 0);  // terminated inside the area
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(area)) + 1, static_cast<std::size_t>(length));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(area), 44), "No    StartAddr     Length        Property\r\n");
}

}  // namespace

namespace {

void StartEmptyDownload(abitest::Library& lib, abitest::Records& r) {
    std::memset(r.in, 0, sizeof r.in);
    r.Command(JTAG_KIND_LPT, JTAG_CMD_DOWNLOAD);  // download length 0
    lib.entry(r.in, r.out);
}

// A download runs on the worker thread, which holds its own reference to
// the library: the host may unload the library while the thread still runs
// or just as it ends, and the process goes on unharmed.
TEST(BackgroundThread, LibraryMayBeUnloadedWhileItsWorkerRuns) {
    {
        abitest::Library lib(kLibrary);
        ASSERT_TRUE(lib.Complete());
        lib.clearLastError();
        abitest::Records r;
        StartEmptyDownload(lib, r);
        EXPECT_EQ(r.Status(), 0);
        EXPECT_EQ(r.Echo(), JTAG_CMD_DOWNLOAD);
        for (int i = 0; i < 5000 && lib.lastError() == 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(lib.lastError(), 0);  // an empty download succeeds
    }
    for (int round = 0; round < 20; ++round) {
        abitest::Library lib(kLibrary);
        ASSERT_TRUE(lib.Complete());
        abitest::Records r;
        StartEmptyDownload(lib, r);
        ASSERT_EQ(r.Status(), 0) << "round " << round;
    }  // unloaded at once, the worker perhaps still running
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    abitest::Library lib(kLibrary);
    ASSERT_TRUE(lib.Complete());
    EXPECT_EQ(lib.lastError(), 1);  // a fresh copy
    abitest::Records r;
    r.Command(JTAG_KIND_LPT, JTAG_CMD_NAME);
    lib.entry(r.in, r.out);
    EXPECT_EQ(r.Text(), "Arm7tdmi");
}

}  // namespace

namespace {

// With a port opened the library parks the target's TAP when it is
// unloaded; the simulated target behind the port is still alive then.
TEST(Unload, LibraryWithAnOpenPortUnloadsCleanlyAndLoadsAgain) {
    const std::string sim = abitest::NativePath(A7_SIM_LIBRARY);
    for (int round = 0; round < 2; ++round) {
        abitest::Library lib(sim);
        ASSERT_TRUE(lib.Complete());
        abitest::Records r;
        r.Command(JTAG_KIND_LPT, JTAG_CMD_OPEN);
        std::memcpy(r.in + JTAG_OPEN_PORT_NAME, "LPT1", 5);
        lib.entry(r.in, r.out);
        ASSERT_EQ(r.Status(), 0) << "round " << round;
        EXPECT_EQ(r.Echo(), JTAG_CMD_OPEN);
        EXPECT_EQ(lib.query(0) >> JTAG_STATUS_SESSION_SHIFT, 0x200);
        EXPECT_EQ(lib.query(1), 3);  // both sense lines healthy
    }
    abitest::Library lib(sim);
    ASSERT_TRUE(lib.Complete());
    EXPECT_EQ(lib.query(1), -1);  // a fresh copy: no port selected
}

}  // namespace

namespace {

// A host finds the six entry points by their plain C names, and nothing of
// the library's inside.
TEST(Exports, SixEntryPointsUnderTheirPlainNamesAndNothingElse) {
    for (const std::string& path : {kLibrary, abitest::NativePath(A7_SIM_LIBRARY)}) {
        SCOPED_TRACE(path);
        abitest::Library lib(path);
        ASSERT_TRUE(lib.Loaded());
        for (const char* name : {"Dll_Jtag_Entry", "getDbgStatus", "getJtagProcess", "setJtagProcessBreak",
                                 "jtagGetLastError", "jtagClearLastError"})
            EXPECT_NE(lib.Symbol(name), nullptr) << name;
        for (const char* name : {"_Dll_Jtag_Entry", "Dll_Jtag_Entry@8", "_getDbgStatus@4", "DllEntry",
                                 "_ZN4host8DllEntryEPvS0_", "g_jtagLastError"})
            EXPECT_EQ(lib.Symbol(name), nullptr) << name;
    }
}

}  // namespace
