// The single-instance guard seen from outside: copies of the library in
// other processes and in this one, through the six exports only.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/abi/host/library.h"
#include "tests/abi/host/process.h"

namespace {

const std::string kLibrary = abitest::NativePath(A7_LIBRARY);
const std::string kProbe = abitest::NativePath(A7_PROBE);
const std::string kWork = A7_WORK_DIR;

const char kRefusal[] = "the debugger is debuggering program by another zem instance, please close it and try again";
// The probe fills the result record with 0x5A bytes before each call.
constexpr std::int32_t kUntouched = 0x5A5A5A5A;

std::string Probe(const std::string& steps) { return abitest::RunToEnd(kProbe + " " + kLibrary + " " + steps); }

std::string EntryLine(std::int32_t echo, std::int32_t status, std::int32_t length, const std::string& text) {
    return "entry echo=" + std::to_string(echo) + " status=" + std::to_string(status) +
           " length=" + std::to_string(length) + " text=" + text + "\n";
}

const std::string kRefusedLine = EntryLine(kUntouched, -1, kUntouched, kRefusal);
const std::string kActiveNameLine = EntryLine(17, 0, 9, "Arm7tdmi");

std::string Marker(const char* name) { return (std::filesystem::path(kWork) / name).string(); }

void ExpectAnswersName(abitest::Library& lib) {
    abitest::Records r;
    r.Command(JTAG_KIND_NET, JTAG_CMD_NAME);
    lib.entry(r.in, r.out);
    EXPECT_EQ(r.Status(), 0);
    EXPECT_EQ(r.Text(), "Arm7tdmi");
}

TEST(InstanceGuard, CopyInAnotherProcessIsRefusedWhileThisOneKeepsAnswering) {
    abitest::Library lib(kLibrary);
    ASSERT_TRUE(lib.Complete());
    ExpectAnswersName(lib);

    EXPECT_EQ(Probe("entry 1 17 entry 4 86 entry 2 18 query 0 query 1 flags"),
              kRefusedLine + kRefusedLine + kRefusedLine + "query -1\nquery -1\nflags lasterror=1 process=0\n");

    ExpectAnswersName(lib);
    EXPECT_EQ(lib.query(1), -1);  // no port selected
}

TEST(InstanceGuard, CopyLoadedAfterTheActiveOneIsUnloadedBecomesActive) {
    {
        abitest::Library lib(kLibrary);
        ASSERT_TRUE(lib.Complete());
        ExpectAnswersName(lib);
    }
    EXPECT_EQ(Probe("entry 3 17"), kActiveNameLine);
    abitest::Library again(kLibrary);
    ASSERT_TRUE(again.Complete());
    ExpectAnswersName(again);
}

// The owner process ends by exiting, or dies without cleaning up: either way
// a copy started afterwards is the active instance.
class OwnerEnds : public ::testing::TestWithParam<bool> {};

TEST_P(OwnerEnds, LaterCopyBecomesActive) {
    const bool killed = GetParam();
    const std::string marker = Marker(killed ? "holder-killed.pid" : "holder-exits.pid");
    abitest::Holder holder(kProbe + " " + kLibrary + " hold " + abitest::NativePath(marker), marker);
    ASSERT_TRUE(holder.Running());

    EXPECT_EQ(Probe("entry 3 17"), kRefusedLine);
    {
        abitest::Library lib(kLibrary);  // this process too is refused
        ASSERT_TRUE(lib.Complete());
        EXPECT_EQ(lib.query(0), -1);
    }
    if (killed)
        holder.Kill();
    else
        holder.End();
    EXPECT_EQ(Probe("entry 3 17"), kActiveNameLine);
}

INSTANTIATE_TEST_SUITE_P(ExitOrKill, OwnerEnds, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Killed" : "Exited"; });

TEST(InstanceGuard, SecondLoadInThisProcessIsRefusedAndAnswersIdleFlags) {
    abitest::Library first(kLibrary);
    ASSERT_TRUE(first.Complete());

    // Another file is another load of the library, with data of its own.
    const std::filesystem::path copy =
        std::filesystem::path(kWork) / ("copy-" + std::filesystem::path(A7_LIBRARY).filename().string());
    std::filesystem::copy_file(A7_LIBRARY, copy, std::filesystem::copy_options::overwrite_existing);
    {
        abitest::Library second(abitest::NativePath(copy.string()));
        ASSERT_TRUE(second.Complete());

        abitest::Records r;
        std::memset(r.out, 0x5A, sizeof r.out);
        r.Command(JTAG_KIND_LPT, JTAG_CMD_VERSION);
        second.entry(r.in, r.out);
        EXPECT_EQ(r.Status(), -1);
        EXPECT_EQ(r.Echo(), kUntouched);
        EXPECT_EQ(r.Length(), kUntouched);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.Area())), kRefusal);
        // The area is not cleared: past the terminator the host's bytes stay.
        EXPECT_EQ(r.Area()[sizeof kRefusal], 0x5A);

        second.entry(r.in, nullptr);  // nothing to write to, nothing happens
        EXPECT_EQ(second.query(0), -1);
        EXPECT_EQ(second.query(1), -1);
        second.setBreak();
        EXPECT_EQ(second.lastError(), 1);
        EXPECT_EQ(second.process(), 0);
        second.clearLastError();
        EXPECT_EQ(second.lastError(), 1);

        ExpectAnswersName(first);
    }
    std::filesystem::remove(copy);
    ExpectAnswersName(first);
}

}  // namespace
