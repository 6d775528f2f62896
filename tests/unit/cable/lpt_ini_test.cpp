// lpt.ini next to the host program (here: this test executable) sets the
// port table and the busy-wait count.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cable/lpt_ini.h"
#include "cable_fixture.h"
#include "ini_fixture.h"
#include "tests/common/set_env.h"
#include "platform/platform.h"

namespace cabletest {
namespace {

using namespace cable;

struct IniCase {
    const char* name;
    std::string contents;
    std::int32_t lpt1, lpt2, lpt3;
    std::int32_t delay;
    std::int32_t reads = kReadsDescribed;
    int cable = kCableAdapter;
};

class IniContentsTest : public LptIniTest, public ::testing::WithParamInterface<IniCase> {};

TEST_P(IniContentsTest, SetsPortTableAndDelay) {
    const IniCase& c = GetParam();
    Write(c.contents);
    const LptIniFound found = ReadLptIni();
    const std::int32_t data[3] = {c.lpt1, c.lpt2, c.lpt3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g_lptData[i], data[i]) << "LPT" << i + 1;
        EXPECT_EQ(g_lptStatus[i], data[i] + 1) << "LPT" << i + 1;
        EXPECT_EQ(g_lptControl[i], data[i] + 2) << "LPT" << i + 1;
    }
    EXPECT_EQ(g_ioDelay, c.delay);
    EXPECT_EQ(g_readProtocol, c.reads);
    EXPECT_EQ(found.cableKind, c.cable);
}

const std::string kLong255(255, 'x');
// A NUL hides the rest of its line; bytes above 0x7F are no key.
const char kBinaryBytes[] =
    "\x01\xff\x00"
    "lpt1=278\n\x80\x90"
    "delay=3\n\x00\x00\n";
const std::string kBinary(kBinaryBytes, sizeof kBinaryBytes - 1);

INSTANTIATE_TEST_SUITE_P(
    Files, IniContentsTest,
    ::testing::Values(
        IniCase{"Empty", "", 0x378, 0x3BC, 0x278, 0},
        IniCase{"PortAndDelay", "lpt1=278\ndelay=20\n", 0x278, 0x3BC, 0x278, 20},
        IniCase{"HexPrefix", "lpt2=0x2bc\n", 0x378, 0x2BC, 0x278, 0},
        IniCase{"UpperCaseHexDigits", "lpt3=3BC\n", 0x378, 0x3BC, 0x3BC, 0},
        IniCase{"NegativeDelayIsZero", "delay=-5\n", 0x378, 0x3BC, 0x278, 0},
        IniCase{"KeysAreCaseSensitive", "Delay=5\nLPT1=278\n", 0x378, 0x3BC, 0x278, 0},
        IniCase{"KeyMustBeginTheLine", " lpt1=278\n\tdelay=4\n", 0x378, 0x3BC, 0x278, 0},
        IniCase{"CommentLines", "# lpt1=278\n;delay=9\n// lpt2=100\n", 0x378, 0x3BC, 0x278, 0},
        IniCase{"PortNumberOutOfRange", "lpt4=3bc\nlpt0=3bc\nlpt-1=3bc\n", 0x378, 0x3BC, 0x278, 0},
        IniCase{"LaterLinesOverride", "lpt3=100\ndelay=1\nlpt3=200\ndelay=2\n", 0x378, 0x3BC, 0x200, 2},
        IniCase{"LineWithBothWordsIsAPortLine", "lpt1=278 delay=5\ndelay=3 lpt2=100\n", 0x278, 0x3BC, 0x278, 0},
        IniCase{"NoFinalNewline", "delay=7\nlpt1=2bc", 0x2BC, 0x3BC, 0x278, 7},
        IniCase{"CrLfLineEnds", "lpt1=278\r\ndelay=4\r\n", 0x278, 0x3BC, 0x278, 4},
        IniCase{"MalformedValues", "lpt1=\nlpt2=zz\nlpt=100\ndelay=\ndelay=abc\ndelay 5\n", 0x378, 0x3BC, 0x278, 0},
        IniCase{"HugeDelaySaturates", "delay=99999999999\n", 0x378, 0x3BC, 0x278, 2147483647},
        // 255 characters fill one read; the rest of the line is read as a
        // line of its own.
        IniCase{"LongLineSplitAt255", kLong255 + "lpt1=278\n", 0x278, 0x3BC, 0x278, 0},
        IniCase{"LongLineKeyCutInTwo", kLong255.substr(1) + "lpt1=278\n", 0x378, 0x3BC, 0x278, 0},
        IniCase{"VeryLongLine", std::string(5000, 'l') + "\ndelay=6\n", 0x378, 0x3BC, 0x278, 6},
        IniCase{"BinaryBytes", kBinary + "delay=8\n", 0x378, 0x3BC, 0x278, 8},
        IniCase{"FastReads", "reads=fast\n", 0x378, 0x3BC, 0x278, 0, kReadsFast},
        IniCase{"FastReadsWithTheRest", "lpt1=278\nreads=fast\r\ndelay=3\n", 0x278, 0x3BC, 0x278, 3, kReadsFast},
        IniCase{"NoReadsLineIsDescribed", "delay=2\n", 0x378, 0x3BC, 0x278, 2, kReadsDescribed},
        IniCase{"OtherReadsValuesAreDescribed", "reads=fast\nreads=plain\n", 0x378, 0x3BC, 0x278, 0, kReadsDescribed},
        IniCase{"MalformedReadsLines", "reads=fastest\nreads fast\nReads=fast\n reads=fast\nreads=\n", 0x378, 0x3BC,
                0x278, 0, kReadsDescribed},
        IniCase{"LastReadsLineCounts", "reads=plain\nreads=fast \n", 0x378, 0x3BC, 0x278, 0, kReadsFast},
        IniCase{"CableLine", "cable=wiggler\n", 0x378, 0x3BC, 0x278, 0, kReadsDescribed, 1},
        IniCase{"CableBesideTheOldKeys", "cable=dlc5\nlpt1=278\nreset_hold=5\ndelay=3\nreset_settle=9\nreads=fast\n",
                0x278, 0x3BC, 0x278, 3, kReadsFast, 3},
        IniCase{"UnknownCable", "cable=usb\n", 0x378, 0x3BC, 0x278, 0, kReadsDescribed, kCableUnknown},
        IniCase{"CableNameIsWholeAndCaseSensitive", "cable=wigglers\ncable=Wiggler\n", 0x378, 0x3BC, 0x278, 0,
                kReadsDescribed, kCableUnknown},
        IniCase{"AnOldKeyWordMakesAPortLine", "lpt1=278 cable=dlc5\n", 0x278, 0x3BC, 0x278, 0, kReadsDescribed,
                kCableAdapter},
        IniCase{"CableKeyMustBeginTheLine", " cable=wiggler\n#cable=dlc5\n", 0x378, 0x3BC, 0x278, 0, kReadsDescribed,
                kCableAdapter},
        IniCase{"LastCableLineCounts", "cable=wiggler\ncable=arm-jtag\r\n", 0x378, 0x3BC, 0x278, 0, kReadsDescribed,
                2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LptIniTest, MissingFileKeepsWhatAnEarlierReadSet) {
    static_cast<void>(ReadLptIni());
    EXPECT_EQ(g_lptData[0], 0x378);
    EXPECT_EQ(g_ioDelay, 0);
    Write("lpt1=278\ndelay=3\n");
    static_cast<void>(ReadLptIni());
    std::remove(path_.c_str());
    static_cast<void>(ReadLptIni());
    EXPECT_EQ(g_lptData[0], 0x278);
    EXPECT_EQ(g_ioDelay, 3);
}

// A host may name the file instead (the installed tools do): then the one
// beside the program is not read, and an empty value is no name.
TEST_F(LptIniTest, TheVariableNamesTheFileInsteadOfTheProgramsFolder) {
    const std::string named = path_ + ".named";
    {
        std::ofstream out(named);
        out << "lpt1=2bc\ndelay=5\ncable=wiggler\n";
    }
    Write("lpt1=278\n");
    testsupport::SetEnv(kLptIniVariable, named.c_str());
    EXPECT_EQ(ReadLptIni().cableKind, CableKindIndex("wiggler", 7));
    EXPECT_EQ(g_lptData[0], 0x2BC);
    EXPECT_EQ(g_ioDelay, 5);
    testsupport::SetEnv(kLptIniVariable, "");
    EXPECT_EQ(ReadLptIni().cableKind, kCableAdapter);
    EXPECT_EQ(g_lptData[0], 0x278);
    testsupport::SetEnv(kLptIniVariable, nullptr);
    std::remove(named.c_str());
}

TEST_F(LptIniTest, EveryOpenRereadsTheFileAndProbesTheAddressItNames) {
    Write("lpt1=278\n");
    RecordPort::EchoWrites(0x278);
    EXPECT_EQ(LptOpen(0), cable::OpenResult::kCableOk);
    Write("lpt1=2bc\n");
    RecordPort::ClearRecord();
    EXPECT_EQ(LptOpen(0), cable::OpenResult::kCableNoAdapter);  // nothing answers at 0x2BC
    EXPECT_EQ(RecordPort::PortAccesses(), (std::vector<Access>{W(0x2BC, 0x55), R(0x2BC, 0xFF)}));
}

TEST_F(LptIniTest, EveryOpenTakesTheReadProtocolFromTheFileAgain) {
    RecordPort::EchoWrites(0x378);
    Write("reads=fast\n");
    ASSERT_EQ(LptOpen(0), cable::OpenResult::kCableOk);
    EXPECT_EQ(g_readProtocol, kReadsFast);
    SetReadProtocol(kReadsDescribed);  // the host's command, for the session
    ASSERT_EQ(LptOpen(0), cable::OpenResult::kCableOk);
    EXPECT_EQ(g_readProtocol, kReadsFast);
    Write("delay=1\n");
    ASSERT_EQ(LptOpen(0), cable::OpenResult::kCableOk);
    EXPECT_EQ(g_readProtocol, kReadsDescribed);
}

#if !defined(_WIN32)
// The host program's path and its folder plus "lpt.ini" must fit 260
// characters with the terminator; otherwise the file is not read at all.
TEST(LptIniPath, HostPathLengths) {
    struct Case {
        std::size_t folder;  // characters up to and including the last '/'
        const char* program;
        bool read;
    };
    const Case cases[] = {
        {100, "lpt_ini_probe", true},
        {252, "c", true},   // 252 + "lpt.ini" + terminator = 260
        {253, "c", false},  // the program path fits, the file name does not
        {258, "c", false},
        {300, "lpt_ini_probe", false},  // the program path itself is too long
    };
    // The probe program (lpt_ini_probe.cpp) reads the file beside itself.
    std::ifstream self(A7_INI_PROBE, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(image.empty());
    const std::string root = "/tmp/cable-ini-" + std::to_string(getpid()) + "/";
    const std::string report = root + "report";
    for (const Case& c : cases) {
        std::string folder = root;
        mkdir(root.c_str(), 0755);
        while (folder.size() < c.folder) {
            const std::size_t left = c.folder - folder.size();
            const std::size_t name = left > 101 ? 100 : (left > 1 ? left - 1 : 1);
            folder += std::string(name, 'd') + "/";
            ASSERT_TRUE(mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST) << folder;
        }
        ASSERT_EQ(folder.size(), c.folder);
        const std::string program = folder + c.program;
        std::ofstream(program, std::ios::binary) << image;
        chmod(program.c_str(), 0755);
        std::ofstream(folder + "lpt.ini") << "lpt1=278\n";
        std::remove(report.c_str());

        // Started by a relative name; the kernel reports the full path.
        const std::string command = "cd '" + folder + "' && ./" + c.program + " '" + report + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << c.folder;
        std::ifstream in(report);
        std::string lpt1;
        in >> lpt1;
        EXPECT_EQ(lpt1, c.read ? "278" : "378") << "folder of " << c.folder << " characters";

        std::remove(program.c_str());
        std::remove((folder + "lpt.ini").c_str());
    }
    std::system(("rm -rf '" + root + "'").c_str());
}
#endif

}  // namespace
}  // namespace cabletest
