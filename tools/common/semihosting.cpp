#include "tools/common/semihosting.h"

#include <cstring>
#include <ctime>

#include "base/byte_order.h"
#include "base/numbers.h"

namespace tools {

namespace {

constexpr std::uint32_t kFailWord = 0xFFFFFFFFu;  // -1 to the program
constexpr std::uint32_t kWordBytes = 4;

// The features file: a magic, then one byte of feature bits. The program
// passes its exit status (SYS_EXIT_EXTENDED) only when bit 0 is set, and may
// open ":tt" in append mode for stderr when bit 1 is.
constexpr std::uint8_t kFeatureExitExtended = 1u << 0;
constexpr std::uint8_t kFeatureStdoutStderr = 1u << 1;
// Both feature bits are set, so the last of the five bytes is 3.
constexpr std::uint8_t kFeaturesFile[] = {'S', 'H', 'F', 'B', kFeatureExitExtended | kFeatureStdoutStderr};

// SYS_WRITE0 prints a string up to its terminator; one this long without one
// is taken for a wild pointer.
constexpr std::uint32_t kMaxWrite0Bytes = 1u << 20;
// A power of two, so that Write0 can halve it down to a single byte.
constexpr std::uint32_t kScanChunk = 256;

constexpr std::uint32_t kCentisecondsPerSecond = 100;
constexpr std::uint32_t kTicksPerSecond = 1000000;  // SYS_ELAPSED counts microseconds

}  // namespace

// Both separators split the name whatever the host, so "a\..\b" is refused. Only a part that
// equals ".." counts: "a..b" passes.
bool CheckRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false;  // a drive letter
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

// memory and io are used by reference for every later call and must outlive this object; log may
// be null, which silences the messages.
Semihost::Semihost(SemihostMemory& memory, HostIo& io, const TargetRanges& ranges, std::FILE* log)
    : memory_(memory), io_(io), ranges_(ranges), log_(log) {}

std::uint32_t Semihost::Word(const std::uint8_t* b) const { return base::Load32(b, memory_.big_endian()); }

void Semihost::PutWord(std::uint8_t* b, std::uint32_t v) const { base::Store32(b, v, memory_.big_endian()); }

// Returns the program's -1 so that a handler can record the error, log it and leave in one
// statement.
std::uint32_t Semihost::Fail(int error, const char* call, const std::string& why) {
    errno_ = error;
    if (log_ != nullptr) std::fprintf(log_, "semihosting: %s: %s\n", call, why.c_str());
    return kFailWord;
}

// Any negative value is a failure. The host's error number is kept for SYS_ERRNO but, unlike in
// Fail, nothing is logged.
std::uint32_t Semihost::HostResult(const IoResult& r) {
    if (r.value < 0) {
        errno_ = r.error;
        return kFailWord;
    }
    return static_cast<std::uint32_t>(r.value);
}

// On false the error is already recorded as EFAULT and logged, so callers just return their
// failure value.
bool Semihost::CheckRange(std::uint32_t address, std::uint64_t length, const char* call) {
    if (ranges_.Contains(address, length)) return true;
    Fail(fio::kEfault, call,
         "the buffer at " + base::Hex32(address) + " of " + std::to_string(length) + " bytes is outside target memory");
    return false;
}

bool Semihost::CheckWritable(std::uint32_t address, std::uint64_t length, const char* call) {
    if (!CheckRange(address, length, call)) return false;
    if (!ranges_.TouchesReadOnly(address, length)) return true;
    Fail(fio::kEfault, call,
         "the buffer at " + base::Hex32(address) + " of " + std::to_string(length) + " bytes is in read-only memory");
    return false;
}

// Fetches count consecutive words at param. words is filled only on success; on false the error is
// already recorded.
bool Semihost::Params(std::uint32_t param, unsigned count, std::uint32_t* words, const char* call) {
    if (!CheckRange(param, std::uint64_t{count} * kWordBytes, call)) return false;
    std::vector<std::uint8_t> bytes;
    if (!memory_.Read(param, count * kWordBytes, &bytes)) {
        Fail(fio::kEfault, call, "cannot read the parameter block at " + base::Hex32(param));
        return false;
    }
    for (unsigned i = 0; i < count; ++i) words[i] = Word(&bytes[i * kWordBytes]);
    return true;
}

// length excludes the terminator, which is read as well and must be present. *path is filled only
// when every check has passed.
bool Semihost::Name(std::uint32_t address, std::uint32_t length, HostPath* path, const char* call) {
    if (length >= kMaxNameBytes) {
        Fail(fio::kEnametoolong, call,
             "a name of " + std::to_string(length) + " bytes (at most " + std::to_string(kMaxNameBytes - 1) + ")");
        return false;
    }
    if (!CheckRange(address, std::uint64_t{length} + 1, call)) return false;
    std::vector<std::uint8_t> bytes;
    if (!memory_.Read(address, length + 1, &bytes)) {
        Fail(fio::kEfault, call, "cannot read the name at " + base::Hex32(address));
        return false;
    }
    const void* nul = std::memchr(bytes.data(), 0, bytes.size());
    // The first zero must sit exactly at length. "ab", zero, "c" given as 4 bytes fails, and so
    // does a missing zero. Otherwise a host reading the name from target memory up to its
    // terminator could see different text from what the folder check saw.
    if (nul != &bytes[length]) {
        Fail(fio::kEinval, call,
             "the name at " + base::Hex32(address) + " does not end after its " + std::to_string(length) + " bytes");
        return false;
    }
    path->text.assign(bytes.begin(), bytes.begin() + length);
    path->address = address;
    path->bytes = length + 1;
    return true;
}

// Applied to names that go to the host's file system; Open answers the console and features names
// before reaching it.
bool Semihost::Confined(const HostPath& path, const char* call) {
    if (CheckRelativePath(path.text)) return true;
    Fail(fio::kEacces, call, "\"" + path.text + "\" leaves the semihosting folder");
    return false;
}

// The pointer leads into handles_ and is good only until that entry is erased.
Semihost::Handle* Semihost::Find(std::uint32_t handle, const char* call) {
    auto it = handles_.find(handle);
    if (it != handles_.end()) return &it->second;
    Fail(fio::kEbadf, call, "no open handle " + std::to_string(handle));
    return nullptr;
}

// param is usually the address of a parameter block, but not for every operation: SYS_WRITEC and
// SYS_WRITE0 take the address of the text, SYS_ELAPSED that of its result, and SYS_EXIT the reason
// itself.
SemihostResult Semihost::Perform(std::uint32_t op, std::uint32_t param) {
    SemihostResult r;
    switch (op) {
        case kSysOpen: r.r0 = Open(param); break;
        case kSysClose: r.r0 = Close(param); break;
        case kSysWriteC: r.r0 = WriteC(param); break;
        case kSysWrite0: r.r0 = Write0(param); break;
        case kSysWrite: r.r0 = Write(param); break;
        case kSysRead: r.r0 = Read(param); break;
        case kSysReadC: r.r0 = HostResult(io_.ReadConsoleChar()); break;
        case kSysIsError: {
            std::uint32_t w = 0;
            // The word is tested as a signed number: 0xFFFFFFFF gives 1, 0x7FFFFFFF gives 0. An
            // unreadable block gives -1.
            r.r0 = Params(param, 1, &w, "SYS_ISERROR") ? (static_cast<std::int32_t>(w) < 0 ? 1u : 0u) : kFailWord;
            break;
        }
        case kSysIsTty: r.r0 = IsTty(param); break;
        case kSysSeek: r.r0 = Seek(param); break;
        case kSysFlen: r.r0 = Flen(param); break;
        case kSysRemove: r.r0 = Remove(param); break;
        case kSysRename: r.r0 = Rename(param); break;
        case kSysClock: {
            auto elapsed = std::chrono::steady_clock::now() - start_;
            // Milliseconds since start_ divided by 10, rounded down: 1234 ms reads as 123. The
            // 32-bit result wraps after about 497 days.
            r.r0 = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count() /
                                              (1000 / kCentisecondsPerSecond));
            break;
        }
        case kSysTime: r.r0 = static_cast<std::uint32_t>(std::time(nullptr)); break;
        // Reading the error does not clear it, so a repeated call gets the same number.
        case kSysErrno: r.r0 = static_cast<std::uint32_t>(errno_); break;
        case kSysGetCmdline: r.r0 = GetCmdline(param); break;
        case kSysHeapInfo: r.r0 = HeapInfo(param); break;
        case kSysExit:
        case kSysExitExtended: return Exit(op, param);
        case kSysElapsed: r.r0 = Elapsed(param); break;
        case kSysTickFreq: r.r0 = kTicksPerSecond; break;
        case kSysTmpNam: r.r0 = Fail(fio::kEnosys, "SYS_TMPNAM", "not offered"); break;
        case kSysSystem: r.r0 = Fail(fio::kEnosys, "SYS_SYSTEM", "the program may not run host commands"); break;
        default: r.r0 = Fail(fio::kEnosys, "SYS_?", "unknown operation " + base::Hex32(op)); break;
    }
    return r;
}

// The block holds the name's address, the mode and the name's length, in that order.
std::uint32_t Semihost::Open(std::uint32_t param) {
    const char* call = "SYS_OPEN";
    std::uint32_t p[3];
    if (!Params(param, 3, p, call)) return kFailWord;
    const std::uint32_t mode = p[1];
    if (mode >= kOpenModes) return Fail(fio::kEinval, call, "open mode " + std::to_string(mode));
    HostPath path;
    if (!Name(p[0], p[2], &path, call)) return kFailWord;
    Handle h;
    if (path.text == kConsoleName) {
        static constexpr int kConsoleFd[] = {kHostStdin, kHostStdout, kHostStderr};
        // One name serves three streams by mode: 0 to 3 open stdin, 4 to 7 stdout, 8 to 11 stderr.
        // The mode check above keeps the index below 3.
        h.fd = kConsoleFd[OpenModeKind(mode)];
        h.console = true;
    } else if (path.text == kFeaturesName) {
        // Leaves only modes 0 and 1, plain reading.
        if (OpenModeKind(mode) != 0 || OpenModeUpdate(mode))
            return Fail(fio::kEacces, call, std::string(kFeaturesName) + " is read-only");
        h.kind = Handle::Kind::Features;
    } else {
        if (!Confined(path, call)) return kFailWord;
        IoResult opened = io_.Open(path, mode);
        if (opened.value < 0) {
            errno_ = opened.error;
            return kFailWord;
        }
        h.fd = static_cast<int>(opened.value);
    }
    // Reached only on success. Numbers count up and are not handed out again on close, so a stale
    // handle is refused by Find instead of reaching a newer file.
    const std::uint32_t number = nextHandle_++;
    handles_[number] = h;
    return number;
}

std::uint32_t Semihost::Close(std::uint32_t param) {
    std::uint32_t handle = 0;
    if (!Params(param, 1, &handle, "SYS_CLOSE")) return kFailWord;
    Handle* h = Find(handle, "SYS_CLOSE");
    if (h == nullptr) return kFailWord;
    // Copied because the erase below destroys the entry h points to. The handle is gone even if
    // the host's close then fails.
    Handle closing = *h;
    handles_.erase(handle);
    // Neither owns a host file. Closing a console stream would also cut off other ":tt" handles
    // and the calls that write to stdout directly.
    if (closing.kind == Handle::Kind::Features || closing.console) return 0;
    // The program expects plain 0 for success, so any other non-negative host value is folded into
    // it.
    return HostResult(io_.Close(closing.fd)) == kFailWord ? kFailWord : 0;
}

std::uint32_t Semihost::WriteC(std::uint32_t param) {
    if (!CheckRange(param, 1, "SYS_WRITEC")) return kFailWord;
    return HostResult(io_.Write(kHostStdout, param, 1)) == kFailWord ? kFailWord : 0;
}

// Finds the terminator chunk by chunk first, then sends the whole string to the host in one write.
std::uint32_t Semihost::Write0(std::uint32_t param) {
    const char* call = "SYS_WRITE0";
    std::uint32_t length = 0;
    for (;;) {
        if (length >= kMaxWrite0Bytes)
            return Fail(fio::kEinval, call, "no terminator within " + std::to_string(kMaxWrite0Bytes) + " bytes");
        // Near the end of a range the chunk is halved until it fits: with 100 bytes left it goes
        // 256, 128, 64, and the following rounds take 32 and 4. If even one byte does not fit, the
        // range check below reports it.
        std::uint32_t chunk = kScanChunk;
        // Scan no further than the memory the string is in.
        while (chunk > 1 && !ranges_.Contains(param + length, chunk)) chunk /= 2;
        if (!CheckRange(param + length, chunk, call)) return kFailWord;
        std::vector<std::uint8_t> bytes;
        if (!memory_.Read(param + length, chunk, &bytes))
            return Fail(fio::kEfault, call, "cannot read the string at " + base::Hex32(param));
        const void* nul = std::memchr(bytes.data(), 0, bytes.size());
        if (nul != nullptr) {
            // Adds the terminator's offset in this chunk to the chunks before it; the terminator
            // itself is not counted.
            length += static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(nul) - bytes.data());
            break;
        }
        length += chunk;
    }
    if (length == 0) return 0;
    return HostResult(io_.Write(kHostStdout, param, length)) == kFailWord ? kFailWord : 0;
}

// The result has three states: params false when the block could not be read, params true with a
// null h when the handle or the buffer is bad, and h set when both are good. The length survives
// in the second state because Write has to return it.
Semihost::BufferCall Semihost::ReadBufferCall(std::uint32_t param, const char* call) {
    BufferCall c;
    std::uint32_t p[3];
    if (!Params(param, 3, p, call)) return c;
    c.params = true;
    c.buffer = p[1];
    c.length = p[2];
    // The handle is looked up first, so when both are wrong the recorded error is EBADF, not
    // EFAULT.
    Handle* h = Find(p[0], call);
    if (h != nullptr && CheckRange(c.buffer, c.length, call)) c.h = h;
    return c;
}

// SYS_READ and SYS_WRITE return the bytes not moved: 100 asked and 60 moved gives 40, and 0 means
// complete. The callers choose the failure value, as the two calls differ in it.
std::uint32_t Semihost::Untransferred(const IoResult& r, std::uint32_t length, std::uint32_t failed) {
    if (r.value < 0) {
        errno_ = r.error;
        return failed;
    }
    return length - static_cast<std::uint32_t>(r.value);
}

std::uint32_t Semihost::Write(std::uint32_t param) {
    const char* call = "SYS_WRITE";
    const BufferCall c = ReadBufferCall(param, call);
    // Without the block there is no length to give back, so this case alone returns -1.
    if (!c.params) return kFailWord;
    if (c.h == nullptr) return c.length;  // nothing written
    if (c.h->kind == Handle::Kind::Features) {
        Fail(fio::kEbadf, call, std::string(kFeaturesName) + " is read-only");
        return c.length;
    }
    // An empty write stops here, after the handle and buffer checks, and does not reach the host.
    if (c.length == 0) return 0;
    return Untransferred(io_.Write(c.h->fd, c.buffer, c.length), c.length, c.length);
}

std::uint32_t Semihost::Read(std::uint32_t param) {
    const char* call = "SYS_READ";
    const BufferCall c = ReadBufferCall(param, call);
    if (c.h == nullptr) return kFailWord;
    // Nothing is taken from the file for memory that would not keep it.
    if (!CheckWritable(c.buffer, c.length, call)) return kFailWord;
    const std::uint32_t length = c.length;
    if (length == 0) return 0;
    Handle* h = c.h;
    if (h->kind == Handle::Kind::Features) {
        std::uint32_t left =
            h->pos < sizeof kFeaturesFile ? static_cast<std::uint32_t>(sizeof kFeaturesFile) - h->pos : 0;
        std::uint32_t n = length < left ? length : left;
        if (n != 0 && !memory_.Write(c.buffer, kFeaturesFile + h->pos, n))
            return Fail(fio::kEfault, call, "cannot write the buffer at " + base::Hex32(c.buffer));
        h->pos += n;
        return length - n;
    }
    return Untransferred(io_.Read(h->fd, c.buffer, length), length, kFailWord);
}

std::uint32_t Semihost::IsTty(std::uint32_t param) {
    std::uint32_t handle = 0;
    if (!Params(param, 1, &handle, "SYS_ISTTY")) return kFailWord;
    Handle* h = Find(handle, "SYS_ISTTY");
    if (h == nullptr) return kFailWord;
    // The features file has no host descriptor to ask about; console handles do, and go to the
    // host.
    if (h->kind == Handle::Kind::Features) return 0;
    return HostResult(io_.IsTty(h->fd));
}

std::uint32_t Semihost::Seek(std::uint32_t param) {
    std::uint32_t p[2];
    if (!Params(param, 2, p, "SYS_SEEK")) return kFailWord;
    Handle* h = Find(p[0], "SYS_SEEK");
    if (h == nullptr) return kFailWord;
    if (h->kind == Handle::Kind::Features) {
        // Position 5, just past the last byte, is allowed and makes the next read hit end of file;
        // 6 is refused.
        if (p[1] > sizeof kFeaturesFile)
            return Fail(fio::kEinval, "SYS_SEEK", "past the end of " + std::string(kFeaturesName));
        h->pos = p[1];
        return 0;
    }
    return HostResult(io_.Seek(h->fd, p[1])) == kFailWord ? kFailWord : 0;
}

std::uint32_t Semihost::Flen(std::uint32_t param) {
    std::uint32_t handle = 0;
    if (!Params(param, 1, &handle, "SYS_FLEN")) return kFailWord;
    Handle* h = Find(handle, "SYS_FLEN");
    if (h == nullptr) return kFailWord;
    // Answered from the array itself, so the length follows any change to its contents.
    if (h->kind == Handle::Kind::Features) return sizeof kFeaturesFile;
    return HostResult(io_.Length(h->fd));
}

std::uint32_t Semihost::Remove(std::uint32_t param) {
    const char* call = "SYS_REMOVE";
    std::uint32_t p[2];
    HostPath path;
    // The order matters: Name needs the words Params read, and Confined the text Name filled in.
    // The first failure stops the chain and sets the error.
    if (!Params(param, 2, p, call) || !Name(p[0], p[1], &path, call) || !Confined(path, call)) return kFailWord;
    return HostResult(io_.Remove(path)) == kFailWord ? kFailWord : 0;
}

std::uint32_t Semihost::Rename(std::uint32_t param) {
    const char* call = "SYS_RENAME";
    std::uint32_t p[4];
    HostPath from, to;
    // The block holds address and length of the old name, then of the new one. Both must pass the
    // folder check, or a rename could carry a file into or out of the folder.
    if (!Params(param, 4, p, call) || !Name(p[0], p[1], &from, call) || !Name(p[2], p[3], &to, call) ||
        !Confined(from, call) || !Confined(to, call))
        return kFailWord;
    return HostResult(io_.Rename(from, to)) == kFailWord ? kFailWord : 0;
}

std::uint32_t Semihost::GetCmdline(std::uint32_t param) {
    const char* call = "SYS_GET_CMDLINE";
    std::uint32_t p[2];
    if (!Params(param, 2, p, call)) return kFailWord;
    const std::uint64_t need = commandLine_.size() + 1;
    if (need > p[1]) return Fail(fio::kEinval, call, "the buffer of " + std::to_string(p[1]) + " bytes is too small");
    if (!CheckWritable(p[0], need, call) || !CheckWritable(param + kWordBytes, kWordBytes, call)) return kFailWord;
    std::vector<std::uint8_t> text(commandLine_.begin(), commandLine_.end());
    text.push_back(0);
    std::uint8_t length[kWordBytes];
    PutWord(length, static_cast<std::uint32_t>(commandLine_.size()));
    if (!memory_.Write(p[0], text.data(), static_cast<std::uint32_t>(text.size())) ||
        !memory_.Write(param + kWordBytes, length, kWordBytes))
        return Fail(fio::kEfault, call, "cannot write the command line");
    return 0;
}

// The block's four words: heap base and limit, stack base and limit, from
// the memory the tool knows (heap_info.h); zero where it knows nothing,
// which tells the start-up code to keep its own layout.
std::uint32_t Semihost::HeapInfo(std::uint32_t param) {
    const char* call = "SYS_HEAPINFO";
    std::uint32_t block = 0;
    if (!Params(param, 1, &block, call)) return kFailWord;
    constexpr std::uint32_t kBlockBytes = 4 * kWordBytes;
    if (!CheckWritable(block, kBlockBytes, call)) return kFailWord;
    HeapInfoWords w;
    if (auto known = program_ != nullptr ? program_->HeapInfo() : std::nullopt) {
        w = *known;
    } else if (!toldNoHeapInfo_ && log_ != nullptr) {
        toldNoHeapInfo_ = true;
        std::fprintf(log_,
                     "semihosting: SYS_HEAPINFO: no RAM is known for the program (name it with "
                     "--semihosting-memory BASE:SIZE), so it gets zeros and must link its own stack\n");
    }
    std::uint8_t b[kBlockBytes];
    PutWord(b, w.heapBase);
    PutWord(b + kWordBytes, w.heapLimit);
    PutWord(b + 2 * kWordBytes, w.stackBase);
    PutWord(b + 3 * kWordBytes, w.stackLimit);
    if (!memory_.Write(block, b, kBlockBytes)) return Fail(fio::kEfault, call, "cannot write the block");
    return 0;
}

std::uint32_t Semihost::Elapsed(std::uint32_t param) {
    const char* call = "SYS_ELAPSED";
    if (!CheckWritable(param, 2 * kWordBytes, call)) return kFailWord;
    const std::uint64_t ticks = static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start_).count());
    std::uint8_t b[2 * kWordBytes];
    PutWord(b, static_cast<std::uint32_t>(ticks));  // least significant word first
    PutWord(b + kWordBytes, static_cast<std::uint32_t>(ticks >> 32));
    if (!memory_.Write(param, b, sizeof b)) return Fail(fio::kEfault, call, "cannot write the tick count");
    return 0;
}

SemihostResult Semihost::Exit(std::uint32_t op, std::uint32_t param) {
    SemihostResult r;
    // For SYS_EXIT the reason is param itself and the code stays 0, so a normal exit reports
    // status 0.
    std::uint32_t reason = param, code = 0;
    if (op == kSysExitExtended) {
        std::uint32_t p[2];
        // Returns before exited is set: a call whose block cannot be read gets -1 and is not
        // treated as an exit.
        if (!Params(param, 2, p, "SYS_EXIT_EXTENDED")) {
            r.r0 = kFailWord;
            return r;
        }
        reason = p[0];
        code = p[1];
    }
    r.exited = true;
    // The program's code counts only with this reason; any other gives status 1, whatever code
    // came with it.
    if (reason == kAdpStoppedApplicationExit) {
        r.exitStatus = static_cast<int>(code);
    } else {
        r.exitStatus = 1;
        if (log_ != nullptr)
            std::fprintf(log_, "semihosting: the program stopped with reason %s\n", base::Hex32(reason).c_str());
    }
    return r;
}

}  // namespace tools
