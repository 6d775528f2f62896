// The tool's own semihosting files on the host: names resolved beneath the
// folder while another thread swaps a name between a file and a link to
// outside, files of 2 GiB and more, and the error numbers the program gets.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#endif

#include "tests/common/fresh_folder.h"
#include "tests/common/read_text.h"
#include "tools/common/errno_map.h"
#include "tools/common/host_files.h"

namespace {

using namespace tools;
namespace fs = std::filesystem;

// Target memory: 64 KiB from address 0.
class Ram : public SemihostMemory {
public:
    Ram() : bytes(0x10000, 0) {}
    bool Read(std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>* out) override {
        out->assign(bytes.begin() + address, bytes.begin() + address + length);
        return true;
    }
    bool Write(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) override {
        std::memcpy(&bytes[address], data, length);
        return true;
    }
    bool big_endian() const override { return false; }
    std::string Text(std::uint32_t address, std::size_t n) const {
        return std::string(bytes.begin() + address, bytes.begin() + address + static_cast<std::ptrdiff_t>(n));
    }
    std::vector<std::uint8_t> bytes;
};

fs::path Fresh(const std::string& name) { return testsupport::FreshFolder("root_dir_" + name); }

HostPath Name(const std::string& text) { return {text, 0, 0}; }

constexpr std::uint32_t kRead = 0, kWrite = 4, kAppend = 8, kUpdate = 2;

#if !defined(_WIN32)
struct Race {
    const char* name;
    RootDir::Resolution resolution;
};

class RootRace : public testing::TestWithParam<Race> {};

// A second thread swaps, again and again, a file of the folder with a link
// to a file outside (and a folder with a link to a folder outside), each
// swap one atomic exchange of two names. Every open by the swapped names
// either finds the file inside or is refused; nothing outside is read or
// changed.
TEST_P(RootRace, ANameSwappedWithALinkToOutsideNeverLeadsOut) {
    const fs::path base = Fresh(GetParam().name);
    const fs::path root = base / "root", outside = base / "outside";
    fs::create_directories(root / "dir");
    fs::create_directories(outside);
    std::ofstream(outside / "victim") << "secret";
    std::ofstream(root / "victim") << "inside";
    std::ofstream(root / "dir" / "victim") << "inside";
    fs::create_symlink(outside / "victim", root / "victim_link");
    fs::create_directory_symlink(outside, root / "dir_link");

    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        const std::string r = root.string();
        while (!stop.load()) {
            renameat2(AT_FDCWD, (r + "/victim").c_str(), AT_FDCWD, (r + "/victim_link").c_str(), RENAME_EXCHANGE);
            renameat2(AT_FDCWD, (r + "/dir").c_str(), AT_FDCWD, (r + "/dir_link").c_str(), RENAME_EXCHANGE);
            ++swaps;
        }
    });

    Ram ram;
    std::FILE* log = std::tmpfile();  // the refusals' lines
    HostFiles files(ram, root, stdout, log, stdin, GetParam().resolution);
    ASSERT_TRUE(files.ok());
    long opened = 0, refused = 0, leaks = 0;
    // At least this many rounds, and on (up to the most) until the swaps
    // have made both outcomes happen, however the threads were scheduled.
    constexpr int kRounds = 4000, kMostRounds = 400000;
    while (swaps.load() == 0) std::this_thread::yield();
    for (int i = 0; i < kMostRounds && (i < kRounds || opened == 0 || refused == 0); ++i) {
        for (const char* name : {"victim", "dir/victim"}) {
            for (std::uint32_t mode : {kRead, kAppend | kUpdate, kWrite}) {
                const IoResult fd = files.Open(Name(name), mode);
                if (fd.value < 0) {
                    EXPECT_EQ(fd.error, fio::kEacces) << name;
                    ++refused;
                    continue;
                }
                ++opened;
                const int h = static_cast<int>(fd.value);
                if (mode != kWrite) {
                    std::memset(ram.bytes.data(), 0, 16);
                    files.Seek(h, 0);
                    files.Read(h, 0, 6);
                    if (ram.Text(0, 6) == "secret") ++leaks;
                }
                files.Close(h);
            }
        }
    }
    stop = true;
    swapper.join();
    std::fclose(log);
    EXPECT_EQ(leaks, 0);
    EXPECT_EQ(testsupport::ReadText(outside / "victim"), "secret");
    EXPECT_EQ(fs::directory_iterator(outside)->path().filename(), "victim");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    // The race was run: both outcomes happened.
    EXPECT_GT(opened, 0) << swaps.load() << " swaps";
    EXPECT_GT(refused, 0) << swaps.load() << " swaps";
}

INSTANTIATE_TEST_SUITE_P(Resolutions, RootRace,
                         testing::Values(Race{"kernel", RootDir::Resolution::Kernel},
                                         Race{"walk", RootDir::Resolution::Walk}),
                         [](const testing::TestParamInfo<Race>& i) { return std::string(i.param.name); });

// A link that stays inside the folder: the kernel's resolution follows it,
// the walk refuses every link.
TEST(RootDirLinks, ALinkInsideIsFollowedByTheKernelsResolutionOnly) {
    const fs::path root = Fresh("inside_link");
    std::ofstream(root / "real.txt") << "real";
    fs::create_symlink("real.txt", root / "alias.txt");
    RootDir kernel(root, RootDir::Resolution::Kernel), walk(root, RootDir::Resolution::Walk);
    RootDir::Opened k = kernel.Open("alias.txt", kRead);
    ASSERT_NE(k.file, nullptr);
    std::fclose(k.file);
    RootDir::Opened w = walk.Open("alias.txt", kRead);
    EXPECT_EQ(w.file, nullptr);
    EXPECT_TRUE(w.outside);
    EXPECT_EQ(w.error, fio::kEacces);
}
#endif

// Files of 2 GiB and more (holes, taking no room): they open, positions
// past 2 GiB work, and a length the program's word cannot carry is
// EOVERFLOW, not a wrong number.
TEST(HostFilesLarge, FilesOf2GiBAndMoreOpenAndTheirLengthIsRefusedWhenItDoesNotFit) {
    const fs::path root = Fresh("large");
    Ram ram;
    HostFiles files(ram, root, stdout, stderr, stdin);
    struct Size {
        const char* name;
        std::uintmax_t bytes;
        std::int64_t length;  // what SYS_FLEN answers, -1: EOVERFLOW
    };
    for (const Size& s : {Size{"just_below.bin", 0x7FFFFFFFu, 0x7FFFFFFF}, Size{"two_gib.bin", 0x80000000u, -1},
                          Size{"three_gib.bin", 0xC0000000u, -1}}) {
        { std::ofstream(root / s.name); }
        fs::resize_file(root / s.name, s.bytes);
        const IoResult fd = files.Open(Name(s.name), kRead | kUpdate);
        ASSERT_GE(fd.value, 0) << s.name << " errno " << fd.error;
        const int h = static_cast<int>(fd.value);
        const IoResult length = files.Length(h);
        EXPECT_EQ(length.value, s.length) << s.name;
        if (s.length < 0) {
            EXPECT_EQ(length.error, fio::kEoverflow) << s.name;
        }
        // Write and read back past the first 2 GiB.
        if (s.bytes > 0x80000000u) {
            ram.Write(0x100, reinterpret_cast<const std::uint8_t*>("far!"), 4);
            EXPECT_EQ(files.Seek(h, 0xA0000000u).value, 0);
            EXPECT_EQ(files.Write(h, 0x100, 4).value, 4);
            EXPECT_EQ(files.Seek(h, 0xA0000000u).value, 0);
            EXPECT_EQ(files.Read(h, 0x200, 8).value, 8);
            EXPECT_EQ(ram.Text(0x200, 8), std::string("far!\0\0\0\0", 8));
        }
        EXPECT_EQ(files.Close(h).value, 0);
        fs::remove(root / s.name);
    }
}

// Folder operations the program may get wrong, each with its own number.
TEST(HostFilesErrors, FolderCallsAnswerTheirOwnErrorNumbers) {
    const fs::path root = Fresh("errors");
    fs::create_directories(root / "full");
    std::ofstream(root / "full" / "f") << "x";
    fs::create_directories(root / "empty");
    std::ofstream(root / "file") << "x";
    Ram ram;
    HostFiles files(ram, root, stdout, stderr, stdin);
    struct Case {
        const char* what;
        IoResult result;
        int error;
    };
    for (const Case& c : {
             Case{"remove .", files.Remove(Name(".")), fio::kEinval},
             Case{"remove a folder with a file", files.Remove(Name("full")), fio::kEnotempty},
             Case{"remove a missing file", files.Remove(Name("missing")), fio::kEnoent},
             Case{"remove below a file", files.Remove(Name("file/x")), fio::kEnotdir},
             Case{"open a folder", files.Open(Name("full"), kRead), fio::kEisdir},
             Case{"open a folder for writing", files.Open(Name("empty"), kWrite), fio::kEisdir},
             Case{"rename a file over a folder", files.Rename(Name("file"), Name("full")), fio::kEisdir},
             Case{"rename into a missing folder", files.Rename(Name("file"), Name("no/file")), fio::kEnoent},
         }) {
        EXPECT_EQ(c.result.value, -1) << c.what;
        EXPECT_EQ(c.result.error, c.error) << c.what;
    }
    EXPECT_EQ(files.Remove(Name("empty")).value, 0);
    EXPECT_FALSE(fs::exists(root / "empty"));
    EXPECT_EQ(files.Remove(Name("full/f")).value, 0);
    EXPECT_EQ(files.Remove(Name("full")).value, 0);
}

TEST(ErrnoMap, EveryHostErrorHasTheProgramsNumber) {
    struct Pair {
        int host, program;
    };
    for (const Pair& p : {Pair{ENOENT, 2}, Pair{EBUSY, 16}, Pair{EXDEV, 18}, Pair{EISDIR, 21}, Pair{ENOSPC, 28},
                          Pair{EROFS, 30}, Pair{ENOTEMPTY, 90}, Pair{ENAMETOOLONG, 91}, Pair{ELOOP, 92},
                          Pair{EOVERFLOW, 139}, Pair{EFBIG, 27}, Pair{EMFILE, 24}, Pair{EAGAIN, 11}})
        EXPECT_EQ(FileIoError(p.host), p.program) << std::strerror(p.host);
    // Nothing becomes the unknown number: what the table lacks is EIO.
    for (int e = 0; e < 200; ++e) EXPECT_NE(FileIoError(e), fio::kEunknown) << e;
    EXPECT_EQ(FileIoError(123456), fio::kEio);
}

}  // namespace
