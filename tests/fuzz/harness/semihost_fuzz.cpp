// Arbitrary semihosting calls from a program: its memory and the calls it
// makes come from the input, and the host side keeps files in memory. No
// call may touch target memory outside the program's range (the fake memory
// aborts on such an access), whatever the pointers, lengths and names.
//
// Input: a 16-bit count n, then n bytes of the program's memory (at
// kBase, the rest zero), then calls of 6 bytes each: the operation (low six
// bits; bit 7 set: the parameter is the raw 32-bit value, else an address
// near the memory, from 0x40 below it to 0x40 beyond it).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/fuzz/harness/fuzz_input.h"
#include "tools/common/semihosting.h"

namespace {

using namespace tools;

constexpr std::uint32_t kBase = 0x1000;
constexpr std::uint32_t kSize = 0x1000;
constexpr std::uint32_t kNear = 0x40;
constexpr int kMaxCalls = 64;

class FuzzMemory : public SemihostMemory {
public:
    FuzzMemory() : bytes(kSize, 0) {}
    bool Read(std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>* out) override {
        Check(address, length);
        out->assign(bytes.begin() + (address - kBase), bytes.begin() + (address - kBase + length));
        return true;
    }
    bool Write(std::uint32_t address, const std::uint8_t* data, std::uint32_t length) override {
        Check(address, length);
        std::memcpy(&bytes[address - kBase], data, length);
        return true;
    }
    bool big_endian() const override { return false; }
    std::vector<std::uint8_t> bytes;

private:
    static void Check(std::uint32_t address, std::uint32_t length) {
        if (address < kBase || std::uint64_t{address} + length > kBase + kSize) std::abort();
    }
};

// Files in memory; the console swallows what it gets.
class MemoryHost : public HostIo {
public:
    explicit MemoryHost(SemihostMemory& memory) : memory_(memory) {}
    IoResult Open(const HostPath& path, std::uint32_t mode) override {
        if (!CheckRelativePath(path.text) || mode >= kOpenModes) std::abort();  // checked before
        if (OpenModeKind(mode) == 0 && files_.count(path.text) == 0) return IoResult::Fail(fio::kEnoent);
        if (OpenModeKind(mode) == 1) files_[path.text].clear();
        open_[next_] = {path.text, 0};
        return IoResult::Ok(next_++);
    }
    IoResult Close(int fd) override { return open_.erase(fd) ? IoResult::Ok(0) : IoResult::Fail(fio::kEbadf); }
    IoResult Write(int fd, std::uint32_t address, std::uint32_t length) override {
        std::vector<std::uint8_t> data;
        if (!memory_.Read(address, length, &data)) return IoResult::Fail(fio::kEfault);
        if (fd <= kHostStderr) return IoResult::Ok(length);
        auto it = open_.find(fd);
        if (it == open_.end()) return IoResult::Fail(fio::kEbadf);
        std::vector<std::uint8_t>& f = files_[it->second.name];
        if (f.size() < it->second.pos + length) f.resize(it->second.pos + length);
        std::memcpy(f.data() + it->second.pos, data.data(), length);
        it->second.pos += length;
        return IoResult::Ok(length);
    }
    IoResult Read(int fd, std::uint32_t address, std::uint32_t length) override {
        auto it = open_.find(fd);
        if (it == open_.end()) return IoResult::Fail(fio::kEbadf);
        const std::vector<std::uint8_t>& f = files_[it->second.name];
        std::uint32_t n = it->second.pos < f.size() ? static_cast<std::uint32_t>(f.size() - it->second.pos) : 0;
        if (n > length) n = length;
        if (n != 0 && !memory_.Write(address, f.data() + it->second.pos, n)) return IoResult::Fail(fio::kEfault);
        it->second.pos += n;
        return IoResult::Ok(n);
    }
    IoResult ReadConsoleChar() override { return IoResult::Fail(fio::kEnosys); }
    IoResult IsTty(int fd) override { return IoResult::Ok(fd <= kHostStderr ? 1 : 0); }
    IoResult Seek(int fd, std::uint32_t position) override {
        auto it = open_.find(fd);
        if (it == open_.end()) return IoResult::Fail(fio::kEbadf);
        it->second.pos = position;
        return IoResult::Ok(0);
    }
    IoResult Length(int fd) override {
        auto it = open_.find(fd);
        if (it == open_.end()) return IoResult::Fail(fio::kEbadf);
        return IoResult::Ok(static_cast<std::int64_t>(files_[it->second.name].size()));
    }
    IoResult Remove(const HostPath& path) override {
        return files_.erase(path.text) ? IoResult::Ok(0) : IoResult::Fail(fio::kEnoent);
    }
    IoResult Rename(const HostPath& from, const HostPath& to) override {
        auto it = files_.find(from.text);
        if (it == files_.end()) return IoResult::Fail(fio::kEnoent);
        std::vector<std::uint8_t> data = it->second;
        files_.erase(it);
        files_[to.text] = std::move(data);
        return IoResult::Ok(0);
    }

private:
    struct OpenFile {
        std::string name;
        std::uint32_t pos;
    };
    SemihostMemory& memory_;
    std::map<std::string, std::vector<std::uint8_t>> files_;
    std::map<int, OpenFile> open_;
    int next_ = kHostStderr + 1;
};

}  // namespace

// Nothing to set up: no library is loaded.
extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    FuzzMemory memory;
    const std::size_t n = in.Half() % (kSize + 1);
    in.Bytes(memory.bytes.data(), n);
    MemoryHost host(memory);
    TargetRanges ranges;
    ranges.Add(kBase, kSize);
    Semihost semihost(memory, host, ranges, nullptr);
    semihost.set_command_line("fuzz");
    for (int i = 0; i < kMaxCalls && !in.Empty(); ++i) {
        const std::uint8_t op = in.Byte();
        std::uint32_t param = 0;
        if (op & 0x80) {
            param = static_cast<std::uint32_t>(in.Half()) | static_cast<std::uint32_t>(in.Half()) << 16;
        } else {
            param = kBase - kNear + in.Half() % (kSize + 2 * kNear);
            in.Half();
        }
        SemihostResult r = semihost.Perform(op & 0x3F, param);
        if (r.exited) break;
    }
    return 0;
}
