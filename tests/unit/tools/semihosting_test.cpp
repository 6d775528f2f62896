// Semihosting calls against a small fake target memory and a recording
// host: what the program gets back (r0, errno, its memory), what reaches the
// host, and that a bad pointer, length, name or operation never does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/common/set_env.h"
#include "tools/common/board_description.h"
#include "tools/common/host_files.h"
#include "tools/common/semihosting.h"

namespace {

using namespace tools;

constexpr std::uint32_t kBase = 0x1000;
constexpr std::uint32_t kSize = 0x1000;
constexpr std::uint32_t kEnd = kBase + kSize;
constexpr std::uint32_t kFail = 0xFFFFFFFFu;

class FakeMemory : public SemihostMemory {
public:
    explicit FakeMemory(bool big = false) : bytes(kSize, 0xEE), big_(big) {}
    bool Read(std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>* out) override {
        EXPECT_TRUE(address >= kBase && address + length <= kEnd) << "read outside memory";
        out->assign(bytes.begin() + (address - kBase), bytes.begin() + (address - kBase + length));
        return true;
    }
    bool Write(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) override {
        EXPECT_TRUE(address >= kBase && address + length <= kEnd) << "write outside memory";
        std::memcpy(&bytes[address - kBase], data, length);
        return true;
    }
    bool big_endian() const override { return big_; }

    void Put(std::uint32_t address, const std::vector<std::uint32_t>& words) {
        for (std::size_t i = 0; i < words.size(); ++i)
            for (int b = 0; b < 4; ++b)
                bytes[address - kBase + 4 * i + static_cast<std::size_t>(b)] =
                    static_cast<std::uint8_t>(words[i] >> (big_ ? 24 - 8 * b : 8 * b));
    }
    void PutText(std::uint32_t address, const std::string& text) {
        std::memcpy(&bytes[address - kBase], text.data(), text.size());
    }
    std::string Text(std::uint32_t address, std::size_t n) const {
        return std::string(bytes.begin() + (address - kBase), bytes.begin() + (address - kBase + n));
    }

    std::vector<std::uint8_t> bytes;

private:
    bool big_;
};

// Records every host call; opens succeed with fd 10, 11, ...
class RecordingIo : public HostIo {
public:
    IoResult Open(const HostPath& path, std::uint32_t mode) override {
        calls.push_back("open " + path.text + " " + std::to_string(mode));
        return IoResult::Ok(nextFd++);
    }
    IoResult Close(int fd) override { return Log("close " + std::to_string(fd), 0); }
    IoResult Write(int fd, std::uint32_t a, std::uint32_t n) override {
        return Log("write " + std::to_string(fd) + " " + std::to_string(a) + " " + std::to_string(n), n);
    }
    IoResult Read(int fd, std::uint32_t a, std::uint32_t n) override {
        return Log("read " + std::to_string(fd) + " " + std::to_string(a) + " " + std::to_string(n), n / 2);
    }
    IoResult ReadConsoleChar() override { return Log("readc", 'x'); }
    IoResult IsTty(int fd) override { return Log("istty " + std::to_string(fd), fd < 3 ? 1 : 0); }
    IoResult Seek(int fd, std::uint32_t p) override {
        return Log("seek " + std::to_string(fd) + " " + std::to_string(p), 0);
    }
    IoResult Length(int fd) override { return Log("flen " + std::to_string(fd), 1234); }
    IoResult Remove(const HostPath& p) override { return Log("remove " + p.text, 0); }
    IoResult Rename(const HostPath& a, const HostPath& b) override { return Log("rename " + a.text + " " + b.text, 0); }

    std::vector<std::string> calls;
    int nextFd = 10;

private:
    IoResult Log(const std::string& c, std::int64_t v) {
        calls.push_back(c);
        return IoResult::Ok(v);
    }
};

class SemihostTest : public testing::Test {
protected:
    SemihostTest() : log_(std::tmpfile()) { ranges_.Add(kBase, kSize); }
    ~SemihostTest() override { std::fclose(log_); }

    std::uint32_t Call(std::uint32_t op, std::uint32_t param) { return sh_.Perform(op, param).r0; }
    std::uint32_t Errno() { return Call(kSysErrno, 0); }
    std::string Log() {
        std::rewind(log_);
        std::string s;
        for (int c; (c = std::fgetc(log_)) != EOF;) s += static_cast<char>(c);
        return s;
    }
    // Opens name (put at 0x1800) with mode; the handle.
    std::uint32_t Open(const std::string& name, std::uint32_t mode) {
        mem_.PutText(0x1800, name + '\0');
        mem_.Put(0x1100, {0x1800, mode, static_cast<std::uint32_t>(name.size())});
        return Call(kSysOpen, 0x1100);
    }

    FakeMemory mem_;
    RecordingIo io_;
    TargetRanges ranges_;
    std::FILE* log_;
    Semihost sh_{mem_, io_, ranges_, log_};
};

// Every refused call: the result the program sees, its errno, the log line,
// and nothing reaching the host.
struct BadCall {
    const char* name;
    std::function<void(FakeMemory&)> setup;
    std::uint32_t op, param;
    std::uint32_t r0;
    int error;
    const char* logged;
};

class SemihostBadInput : public SemihostTest, public testing::WithParamInterface<BadCall> {};

TEST_P(SemihostBadInput, GetsAnErrorAndTouchesNothingOnTheHost) {
    const BadCall& c = GetParam();
    c.setup(mem_);
    std::vector<std::uint8_t> before = mem_.bytes;
    EXPECT_EQ(Call(c.op, c.param), c.r0);
    EXPECT_EQ(Errno(), static_cast<std::uint32_t>(c.error));
    EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    EXPECT_TRUE(io_.calls.empty()) << io_.calls[0];
    EXPECT_EQ(mem_.bytes, before);
}

void Nothing(FakeMemory&) {}

// The call's parameter block at 0x1100.
std::function<void(FakeMemory&)> Block(std::vector<std::uint32_t> words) {
    return [words](FakeMemory& m) { m.Put(0x1100, words); };
}
// A name (and the bytes after it) at 0x1800, the parameter block at 0x1100.
std::function<void(FakeMemory&)> NameAndBlock(std::string text, std::vector<std::uint32_t> words) {
    return [text, words](FakeMemory& m) {
        m.PutText(0x1800, text);
        m.Put(0x1100, words);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Calls, SemihostBadInput,
    testing::Values(
        BadCall{"BlockOutsideMemory", Nothing, kSysWrite, 0x40000, kFail, fio::kEfault, "outside target memory"},
        BadCall{"BlockAcrossTheEnd", Nothing, kSysRead, kEnd - 8, kFail, fio::kEfault, "outside target memory"},
        BadCall{"WriteToAHandleNeverOpened", Block({1, kEnd - 0x10, 0x100}), kSysWrite, 0x1100, 0x100, fio::kEbadf,
                "no open handle"},
        BadCall{"ReadFromAHandleNeverOpened", Block({1, 0xFFFFFFF0u, 0x20}), kSysRead, 0x1100, kFail, fio::kEbadf,
                "no open handle"},
        BadCall{"UnknownOperation", Nothing, 0x99, 0x1100, kFail, fio::kEnosys, "unknown operation 0x00000099"},
        BadCall{"HostCommand", Nothing, kSysSystem, 0x1100, kFail, fio::kEnosys, "SYS_SYSTEM"},
        BadCall{"NameWithoutTerminator", NameAndBlock("abcdefghijkl", {0x1800, 0, 10}), kSysOpen, 0x1100, kFail,
                fio::kEinval, "does not end after its 10 bytes"},
        BadCall{"NameShorterThanItsLength", NameAndBlock(std::string("ab\0cd\0", 6), {0x1800, 0, 5}), kSysOpen, 0x1100,
                kFail, fio::kEinval, "does not end"},
        BadCall{"NameOf4KiB", Block({0x1010, 0, 4096}), kSysOpen, 0x1100, kFail, fio::kEnametoolong,
                "a name of 4096 bytes"},
        BadCall{"NamePastTheEnd", Block({kEnd - 4, 0, 4}), kSysOpen, 0x1100, kFail, fio::kEfault,
                "outside target memory"},
        BadCall{"BadOpenMode", NameAndBlock(std::string("f\0", 2), {0x1800, 12, 1}), kSysOpen, 0x1100, kFail,
                fio::kEinval, "open mode 12"},
        BadCall{"ParentFolder", NameAndBlock(std::string("a/../../x\0", 10), {0x1800, 4, 9}), kSysOpen, 0x1100, kFail,
                fio::kEacces, "leaves the semihosting folder"},
        BadCall{"AbsoluteName", NameAndBlock(std::string("/etc/passwd\0", 12), {0x1800, 0, 11}), kSysOpen, 0x1100,
                kFail, fio::kEacces, "leaves the semihosting folder"},
        BadCall{"DriveLetter", NameAndBlock(std::string("C:\\x\0", 5), {0x1800, 0, 4}), kSysOpen, 0x1100, kFail,
                fio::kEacces, "leaves the semihosting folder"},
        BadCall{"RemoveOutside", NameAndBlock(std::string("..\\x\0", 5), {0x1800, 4}), kSysRemove, 0x1100, kFail,
                fio::kEacces, "leaves the semihosting folder"},
        BadCall{"CloseUnknownHandle", Block({77}), kSysClose, 0x1100, kFail, fio::kEbadf, "no open handle 77"},
        BadCall{"Write0WithoutTerminator", [](FakeMemory& m) { std::memset(m.bytes.data() + 0xF00, 'a', 0x100); },
                kSysWrite0, kEnd - 0x100, kFail, fio::kEfault, "outside target memory"},
        BadCall{"WriteCOutside", Nothing, kSysWriteC, kEnd, kFail, fio::kEfault, "outside target memory"},
        BadCall{"HeapInfoBlockOutside", Block({kEnd - 8}), kSysHeapInfo, 0x1100, kFail, fio::kEfault,
                "outside target memory"},
        BadCall{"CommandLineBufferTooSmall", Block({0x1800, 0}), kSysGetCmdline, 0x1100, kFail, fio::kEinval,
                "too small"}),
    [](const testing::TestParamInfo<BadCall>& i) { return std::string(i.param.name); });

TEST_F(SemihostTest, ABufferBeyondMemoryOnAnOpenHandleIsNotWrittenOrRead) {
    std::uint32_t h = Open("data.bin", 4);
    ASSERT_NE(h, kFail);
    io_.calls.clear();
    mem_.Put(0x1100, {h, kEnd - 0x10, 0x100});
    EXPECT_EQ(Call(kSysWrite, 0x1100), 0x100u);  // not one byte written
    EXPECT_EQ(Call(kSysRead, 0x1100), kFail);
    EXPECT_EQ(Errno(), static_cast<std::uint32_t>(fio::kEfault));
    EXPECT_TRUE(io_.calls.empty());
    EXPECT_NE(Log().find("of 256 bytes is outside target memory"), std::string::npos);
}

TEST_F(SemihostTest, ConsoleAndFilesReachTheHostWithTheProgramsBuffers) {
    const std::uint32_t in = Open(":tt", 0), out = Open(":tt", 4), err = Open(":tt", 8);
    const std::uint32_t file = Open("dir/data.bin", 6);
    EXPECT_EQ(io_.calls, std::vector<std::string>{"open dir/data.bin 6"});
    io_.calls.clear();

    mem_.Put(0x1100, {out, 0x1400, 12});
    EXPECT_EQ(Call(kSysWrite, 0x1100), 0u);
    mem_.Put(0x1100, {err, 0x1400, 3});
    EXPECT_EQ(Call(kSysWrite, 0x1100), 0u);
    mem_.Put(0x1100, {file, 0x1500, 40});
    EXPECT_EQ(Call(kSysRead, 0x1100), 20u);  // the host gave half: 20 not read
    mem_.Put(0x1100, {in});
    EXPECT_EQ(Call(kSysIsTty, 0x1100), 1u);
    mem_.Put(0x1100, {file, 99});
    EXPECT_EQ(Call(kSysSeek, 0x1100), 0u);
    mem_.Put(0x1100, {file});
    EXPECT_EQ(Call(kSysFlen, 0x1100), 1234u);
    EXPECT_EQ(Call(kSysClose, 0x1100), 0u);
    mem_.Put(0x1100, {out});
    EXPECT_EQ(Call(kSysClose, 0x1100), 0u);  // the console stays open on the host
    mem_.PutText(0x1600, std::string("hi\n\0", 4));
    EXPECT_EQ(Call(kSysWrite0, 0x1600), 0u);
    EXPECT_EQ(Call(kSysWriteC, 0x1601), 0u);
    EXPECT_EQ(Call(kSysReadC, 0), static_cast<std::uint32_t>('x'));
    EXPECT_EQ(io_.calls,
              (std::vector<std::string>{"write 1 5120 12", "write 2 5120 3", "read 10 5376 40", "istty 0", "seek 10 99",
                                        "flen 10", "close 10", "write 1 5632 3", "write 1 5633 1", "readc"}));
}

TEST_F(SemihostTest, TheFeaturesFileAnnouncesTheExtendedExitAndIsReadOnly) {
    std::uint32_t h = Open(":semihosting-features", 0);
    ASSERT_NE(h, kFail);
    mem_.Put(0x1100, {h});
    EXPECT_EQ(Call(kSysFlen, 0x1100), 5u);
    mem_.Put(0x1100, {h, 0x1400, 8});
    EXPECT_EQ(Call(kSysRead, 0x1100), 3u);  // 5 of 8 bytes
    EXPECT_EQ(mem_.Text(0x1400, 5), std::string("SHFB\x03", 5));
    EXPECT_EQ(Call(kSysRead, 0x1100), 8u);  // at its end
    mem_.Put(0x1100, {h, 4});
    EXPECT_EQ(Call(kSysSeek, 0x1100), 0u);
    mem_.Put(0x1100, {h, 0x1410, 1});
    EXPECT_EQ(Call(kSysRead, 0x1100), 0u);
    EXPECT_EQ(mem_.bytes[0x410], 0x03);
    EXPECT_EQ(Open(":semihosting-features", 4), kFail);
    EXPECT_EQ(Errno(), static_cast<std::uint32_t>(fio::kEacces));
    EXPECT_TRUE(io_.calls.empty());
}

TEST_F(SemihostTest, ExitPassesTheStatusOnlyWhenTheProgramGivesOne) {
    SemihostResult r = sh_.Perform(kSysExit, kAdpStoppedApplicationExit);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitStatus, 0);
    r = sh_.Perform(kSysExit, 0x20023);  // a run-time error
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitStatus, 1);
    mem_.Put(0x1100, {kAdpStoppedApplicationExit, 42});
    r = sh_.Perform(kSysExitExtended, 0x1100);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitStatus, 42);
    r = sh_.Perform(kSysExitExtended, kEnd);  // its block outside memory: refused, the program goes on
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.r0, kFail);
}

TEST_F(SemihostTest, HeapInfoAndCommandLineAreWrittenIntoTheProgramsMemory) {
    mem_.Put(0x1100, {0x1200});
    EXPECT_EQ(Call(kSysHeapInfo, 0x1100), 0u);
    EXPECT_EQ(mem_.Text(0x1200, 16), std::string(16, '\0'));
    EXPECT_EQ(mem_.bytes[0x210], 0xEE);  // nothing beyond the block
    sh_.set_command_line("prog arg");
    mem_.Put(0x1100, {0x1300, 64});
    EXPECT_EQ(Call(kSysGetCmdline, 0x1100), 0u);
    EXPECT_EQ(mem_.Text(0x1300, 9), std::string("prog arg\0", 9));
    EXPECT_EQ(mem_.bytes[0x104], 8);  // the length word now holds the text's length
}

// Without memory the tool knows, the block is zeros and the log says once
// that the program must link its own stack; with it, the four words are
// the layout's, in the target's byte order.
TEST_F(SemihostTest, HeapInfoAnswersFromTheKnownMemory) {
    mem_.Put(0x1100, {0x1200});
    EXPECT_EQ(Call(kSysHeapInfo, 0x1100), 0u);
    EXPECT_EQ(Call(kSysHeapInfo, 0x1100), 0u);
    const std::string said = "SYS_HEAPINFO: no RAM is known for the program";
    ASSERT_NE(Log().find(said), std::string::npos) << Log();
    EXPECT_EQ(Log().find(said, Log().find(said) + 1), std::string::npos) << "said twice:\n" << Log();

    ProgramMemory program(ranges_);
    program.set_stack_size(0x400);
    program.NoteLoaded(0x1000, 0x123);
    sh_.set_program_memory(&program);
    EXPECT_EQ(Call(kSysHeapInfo, 0x1100), 0u);
    FakeMemory expected;
    expected.Put(0x1200, {0x1128, 0x1C00, 0x2000, 0x1C00});
    EXPECT_EQ(mem_.Text(0x1200, 16), expected.Text(0x1200, 16));
}

// A buffer in read-only memory (ROM) is refused before the host reads
// anything: the file stays where it was, the program gets EFAULT.
TEST_F(SemihostTest, AReadIntoReadOnlyMemoryIsRefusedBeforeTheFileIsRead) {
    ranges_.Add(0x1C00, 0x100, true);
    const std::uint32_t h = Open("data.bin", 0);
    ASSERT_NE(h, kFail);
    io_.calls.clear();
    for (std::uint32_t buffer : {0x1C00u, 0x1BF0u, 0x1CFCu}) {
        mem_.Put(0x1100, {h, buffer, 0x20});
        std::vector<std::uint8_t> before = mem_.bytes;
        EXPECT_EQ(Call(kSysRead, 0x1100), kFail) << std::hex << buffer;
        EXPECT_EQ(Errno(), static_cast<std::uint32_t>(fio::kEfault));
        EXPECT_EQ(mem_.bytes, before);
    }
    EXPECT_TRUE(io_.calls.empty()) << io_.calls[0];
    EXPECT_NE(Log().find("is in read-only memory"), std::string::npos) << Log();
    mem_.Put(0x1100, {h, 0x1B00, 0x20});  // just below: read as before
    EXPECT_EQ(Call(kSysRead, 0x1100), 0x10u);
    EXPECT_EQ(io_.calls, std::vector<std::string>{"read 10 6912 32"});
}

// The board description's memory: its RAM the program's, its flash (and
// ROM) read-only. A read into flash is refused as into ROM (the bus does not
// program flash), a write from it (a string in flash) reaches the host, and
// SYS_HEAPINFO places the stack at the top of the described RAM.
TEST_F(SemihostTest, TheBoardDescriptionsFlashIsReadOnlyAndItsRamHoldsTheStack) {
    const std::string file = testing::TempDir() + "semihost_board_flash.ini";
    std::ofstream(file) << "ram=0x1000:0xC00\nflash=am29lv160db@0x1C00\nrom=0x40000000:0x1000\n";
    BoardDescription board;
    ASSERT_TRUE(BoardDescription::FromFile(file, &board));
    std::remove(file.c_str());
    ranges_ = BoardRanges(board);
    const std::uint32_t h = Open("data.bin", 0);
    ASSERT_NE(h, kFail);
    struct Case {
        std::uint32_t op, buffer;
        std::uint32_t r0;  // what the program gets
        const char* host;  // the host call, or nothing
    };
    const Case cases[] = {
        {kSysRead, 0x1C00, kFail, nullptr},           // the flash's first byte
        {kSysRead, 0x1BF0, kFail, nullptr},           // from RAM into flash
        {kSysRead, 0x40000000, kFail, nullptr},       // ROM
        {kSysRead, 0x1A00, 0x10, "read 10 6656 32"},  // RAM
        {kSysWrite, 0x1C00, 0, "write 10 7168 32"},   // from flash
    };
    for (const Case& c : cases) {
        io_.calls.clear();
        mem_.Put(0x1100, {h, c.buffer, 0x20});
        EXPECT_EQ(Call(c.op, 0x1100), c.r0) << std::hex << c.buffer;
        if (c.host == nullptr) {
            EXPECT_EQ(Errno(), static_cast<std::uint32_t>(fio::kEfault)) << std::hex << c.buffer;
            EXPECT_TRUE(io_.calls.empty()) << io_.calls[0];
        } else {
            EXPECT_EQ(io_.calls, std::vector<std::string>{c.host});
        }
    }
    ProgramMemory program(ranges_);
    program.set_stack_size(0x400);
    program.NoteLoaded(0x1000, 0x123);
    sh_.set_program_memory(&program);
    FakeMemory expected;
    expected.Put(0x1200, {0x1128, 0x1800, 0x1C00, 0x1800});
    mem_.Put(0x1100, {0x1200});
    EXPECT_EQ(Call(kSysHeapInfo, 0x1100), 0u);
    EXPECT_EQ(mem_.Text(0x1200, 16), expected.Text(0x1200, 16));
}

TEST(SemihostBigEndian, ParameterBlocksAreReadInTheTargetsByteOrder) {
    FakeMemory mem(true);
    RecordingIo io;
    TargetRanges ranges;
    ranges.Add(kBase, kSize);
    Semihost sh(mem, io, ranges, nullptr);
    mem.PutText(0x1800, std::string("log.txt\0", 8));
    mem.Put(0x1100, {0x1800, 8, 7});
    std::uint32_t h = sh.Perform(kSysOpen, 0x1100).r0;
    mem.Put(0x1100, {h, 0x1400, 0x123});
    EXPECT_EQ(sh.Perform(kSysWrite, 0x1100).r0, 0u);
    EXPECT_EQ(io.calls, (std::vector<std::string>{"open log.txt 8", "write 10 5120 291"}));
}

TEST(SemihostPaths, OnlyNamesInsideTheFolderPassTheLexicalCheck) {
    for (const char* ok : {"a", "a/b.txt", "a\\b", "a..b", "...", "./x", "x/./y"})
        EXPECT_TRUE(CheckRelativePath(ok)) << ok;
    for (const char* bad : {"", "/a", "\\a", "C:x", "c:\\x", "..", "../a", "a/..", "a/../../b", "a\\..\\b"})
        EXPECT_FALSE(CheckRelativePath(bad)) << bad;
}

// The simulated board's memory as the board reads its ini file: keys in
// any case, a line with a comment after its value skipped as malformed.
TEST(SemihostRanges, TheSimulatedBoardsMemoryIsReadAsTheBoardReadsIt) {
    const std::string ini = testing::TempDir() + "semihost_ranges_board.ini";
    std::ofstream(ini) << "RAM = 0x20000000:0x1000\n"
                       << "rom=0x30000000:0x100 # boot ROM\n";
    testsupport::SetEnv("ARM7SIM_INI", ini.c_str());
    testsupport::SetEnv("ARM7SIM_RAM", nullptr);
    testsupport::SetEnv("ARM7SIM_ROM", nullptr);
    const TargetRanges r = SimBoardRanges();
    testsupport::SetEnv("ARM7SIM_INI", nullptr);
    std::remove(ini.c_str());
    EXPECT_TRUE(r.Contains(0x20000000, 0x1000));
    EXPECT_FALSE(r.Contains(0, 4)) << "the default RAM is not on this board";
    EXPECT_FALSE(r.Contains(0x30000000, 4)) << "the board skips the ROM line";
}

// The tool's own files: a folder on the host, links out of it refused.
class HostFilesTest : public testing::Test {
protected:
    HostFilesTest() {
        base_ = std::filesystem::path(testing::TempDir()) / "host_files_test";
        std::filesystem::remove_all(base_);
        std::filesystem::create_directories(base_ / "root");
        std::filesystem::create_directories(base_ / "outside");
    }
    std::filesystem::path base_;
    FakeMemory mem_;
};

TEST_F(HostFilesTest, WritesAndReadsBackThroughTargetMemory) {
    HostFiles files(mem_, base_ / "root", stdout, stderr, stdin);
    ASSERT_TRUE(files.ok());
    mem_.PutText(0x1400, "payload!");
    IoResult fd = files.Open({"f.bin", 0, 0}, 6);  // w+b
    ASSERT_GE(fd.value, 3);
    EXPECT_EQ(files.Write(static_cast<int>(fd.value), 0x1400, 8).value, 8);
    EXPECT_EQ(files.Length(static_cast<int>(fd.value)).value, 8);
    EXPECT_EQ(files.Seek(static_cast<int>(fd.value), 3).value, 0);
    EXPECT_EQ(files.Read(static_cast<int>(fd.value), 0x1600, 16).value, 5);
    EXPECT_EQ(mem_.Text(0x1600, 5), "load!");
    EXPECT_EQ(files.Close(static_cast<int>(fd.value)).value, 0);
    EXPECT_EQ(files.Close(static_cast<int>(fd.value)).error, fio::kEbadf);
    EXPECT_EQ(files.Open({"missing", 0, 0}, 0).error, fio::kEnoent);
    EXPECT_EQ(files.Rename({"f.bin", 0, 0}, {"g.bin", 0, 0}).value, 0);
    EXPECT_TRUE(std::filesystem::exists(base_ / "root" / "g.bin"));
    EXPECT_EQ(files.Remove({"g.bin", 0, 0}).value, 0);
    EXPECT_FALSE(std::filesystem::exists(base_ / "root" / "g.bin"));
}

TEST_F(HostFilesTest, LinksLeadingOutOfTheFolderAreRefused) {
#if defined(_WIN32)
    GTEST_SKIP() << "symbolic links need privileges on Windows";
#else
    std::filesystem::create_directory_symlink(base_ / "outside", base_ / "root" / "out");
    std::filesystem::create_symlink(base_ / "outside" / "new.txt", base_ / "root" / "dangling");
    std::ofstream(base_ / "outside" / "secret.txt") << "secret";
    HostFiles files(mem_, base_ / "root", stdout, stderr, stdin);
    for (const char* name : {"out/secret.txt", "out/new.txt", "dangling"}) {
        for (std::uint32_t mode : {0u, 4u, 8u}) {
            IoResult r = files.Open({name, 0, 0}, mode);
            EXPECT_EQ(r.value, -1) << name << " mode " << mode;
            EXPECT_EQ(r.error, fio::kEacces) << name;
        }
    }
    EXPECT_EQ(files.Remove({"out/secret.txt", 0, 0}).error, fio::kEacces);
    EXPECT_EQ(files.Rename({"out/secret.txt", 0, 0}, {"x", 0, 0}).error, fio::kEacces);
    EXPECT_EQ(files.Rename({"x", 0, 0}, {"out/secret.txt", 0, 0}).error, fio::kEacces);
    // A link is renamed itself, inside the folder, and still leads nowhere.
    EXPECT_EQ(files.Rename({"dangling", 0, 0}, {"x", 0, 0}).value, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(base_ / "root" / "x"));
    EXPECT_EQ(files.Open({"x", 0, 0}, 4).error, fio::kEacces);
    EXPECT_FALSE(std::filesystem::exists(base_ / "outside" / "new.txt"));
    EXPECT_TRUE(std::filesystem::exists(base_ / "outside" / "secret.txt"));
#endif
}

}  // namespace
