// The recording binding of platform/native/native_os.h.
#include "platform/record/native_os/record_native_os.h"

#include <linux/ppdev.h>
#include <sys/ioctl.h>

#include <map>
#include <set>

#include "platform/native/native_os.h"

namespace record {

namespace {

// Stands in for the system calls of the native port half. The binding functions answer from one
// shared State and hand the finished call to Keep, which logs it and tells the observer; the
// RecordNativeOs methods script that State beforehand and read the log back. ppdev ioctls and raw
// port instructions meet in the same register tables, keyed by port address, so a byte written on
// one path can be read on the other. No lock guards the State, so calls must not overlap.
constexpr std::uint8_t kUndrivenPort = 0xFF;
constexpr int kFirstFd = 100;
constexpr unsigned kStatusOffset = 1;
constexpr unsigned kControlOffset = 2;

// error is a positive errno value that Open and Ioctl negate into their result. A spent entry
// stays in its map with times at 0 and then has no effect.
struct Failure {
    int error;
    int times;
};

struct State {
    std::vector<NativeCall> calls;
    std::string procRoot = "/nonexistent-parport-root";
    std::map<std::string, std::uint16_t> deviceBase;
    std::map<std::string, Failure> openFailures;
    std::map<unsigned long, Failure> ioctlFailures;
    bool rawGrant = true;
    std::map<std::uint16_t, std::uint8_t> written;  // last byte written per register address
    // Both status maps are keyed by the address of the status register itself, base + 1, not by
    // the base.
    std::map<std::uint16_t, std::deque<std::uint8_t>> statusQueue;
    std::map<std::uint16_t, std::uint8_t> statusConstant;
    // Entries outlive Close. Ioctl checks the open set first, so the path of a closed descriptor
    // is not used to answer it.
    std::map<int, std::string> fdPath;
    std::set<int> open;
    int nextFd = kFirstFd;
    void (*observer)(const NativeCall&) = nullptr;
};

State& S() {
    static State* state = new State;  // never destroyed: exit handlers still call in
    return *state;
}

// Call this last, once result and value are filled in, because log and observer both take the call
// as it stands. It is logged before the observer runs, so an observer that asks for Calls() finds
// it there.
void Keep(const NativeCall& c) {
    S().calls.push_back(c);
    if (S().observer != nullptr) S().observer(c);
}

// Uses up one scripted failure. With times = 2 the first two calls return true and set error, the
// third returns false and leaves error alone.
bool TakeFailure(Failure* f, int* error) {
    if (f->times <= 0) return false;
    --f->times;
    *error = f->error;
    return true;
}

// A descriptor whose path has no scripted base counts as base 0, so all such devices share the
// registers at 0, 1 and 2.
std::uint16_t BaseOf(int fd) {
    auto p = S().fdPath.find(fd);
    if (p == S().fdPath.end()) return 0;
    auto b = S().deviceBase.find(p->second);
    return b == S().deviceBase.end() ? 0 : b->second;
}

// Status reads take the queue first, then the constant, then 0xFF; they ignore what was written to
// that address. Other registers return the last byte written, or 0xFF before any write.
std::uint8_t ReadRegister(std::uint16_t port, bool status) {
    if (status) {
        // The lookup creates an empty queue if there was none, and from then on Inb also treats
        // this port as a status register.
        auto& q = S().statusQueue[port];
        if (!q.empty()) {
            const std::uint8_t v = q.front();
            q.pop_front();
            return v;
        }
        auto c = S().statusConstant.find(port);
        return c == S().statusConstant.end() ? kUndrivenPort : c->second;
    }
    auto w = S().written.find(port);
    return w == S().written.end() ? kUndrivenPort : w->second;
}

// The register an ioctl of ppdev touches: its offset from the base, whether
// it writes, or -1 for the ioctls that touch none.
int RegisterOffset(unsigned long request, bool* out) {
    *out = request == PPWDATA || request == PPWCONTROL;
    if (request == PPWDATA || request == PPRDATA) return 0;
    if (request == PPRSTATUS) return kStatusOffset;
    if (request == PPWCONTROL || request == PPRCONTROL) return kControlOffset;
    // Claim, release and exclusive requests end here; Ioctl then succeeds without dereferencing
    // value, so a null pointer is fine for them.
    return -1;
}

const char* RequestName(unsigned long request) {
    switch (request) {
        case PPCLAIM: return "PPCLAIM";
        case PPRELEASE: return "PPRELEASE";
        case PPEXCL: return "PPEXCL";
        case PPWDATA: return "PPWDATA";
        case PPRDATA: return "PPRDATA";
        case PPRSTATUS: return "PPRSTATUS";
        case PPWCONTROL: return "PPWCONTROL";
        case PPRCONTROL: return "PPRCONTROL";
        default: return "ioctl?";
    }
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const NativeCall& c) {
    using K = NativeCall::Kind;
    switch (c.kind) {
        case K::Open: return os << "open(" << c.path << ") = " << c.result;
        case K::Close: return os << "close(" << c.fd << ")";
        case K::Ioctl:
            // The int cast prints the byte as a number, since a uint8_t would be written as a
            // character. Hex is sticky on a stream, hence the std::dec before the result.
            return os << RequestName(c.request) << "(" << c.fd << ", 0x" << std::hex << int(c.value) << std::dec
                      << ") = " << c.result;
        case K::Ioperm: return os << "ioperm(0x" << std::hex << c.port << std::dec << ") = " << c.result;
        case K::Outb: return os << "outb(0x" << std::hex << c.port << ", 0x" << int(c.value) << std::dec << ")";
        case K::Inb: return os << "inb(0x" << std::hex << c.port << ") = 0x" << int(c.value) << std::dec;
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, const RegisterAccess& a) {
    return os << (a.out ? "out(0x" : "in(0x") << std::hex << a.port << ", 0x" << int(a.value) << std::dec << ")";
}

// Replacing the whole State also removes the observer and starts descriptors at 100 again. A
// descriptor opened before the reset gets EBADF until a new open hands out its number.
void RecordNativeOs::Reset() {
    State& s = S();
    s = State{};
}

void RecordNativeOs::ClearCalls() { S().calls.clear(); }
std::vector<NativeCall> RecordNativeOs::Calls() { return S().calls; }
void RecordNativeOs::SetProcRoot(const std::string& root) { S().procRoot = root; }
void RecordNativeOs::DeviceBase(const std::string& path, std::uint16_t base) { S().deviceBase[path] = base; }
// A second script for the same path replaces the first, including what was left of its count.
void RecordNativeOs::FailOpen(const std::string& path, int error, int times) {
    S().openFailures[path] = {error, times};
}
void RecordNativeOs::FailIoctl(unsigned long request, int error, int times) {
    S().ioctlFailures[request] = {error, times};
}
void RecordNativeOs::GrantRawAccess(bool grant) { S().rawGrant = grant; }
void RecordNativeOs::QueueStatus(std::uint16_t base, const std::vector<std::uint8_t>& values) {
    // The sum is an int, so it is cast back to the key type: base 0x378 gives the queue at 0x379.
    auto& q = S().statusQueue[static_cast<std::uint16_t>(base + kStatusOffset)];
    q.insert(q.end(), values.begin(), values.end());
}
void RecordNativeOs::ConstantStatus(std::uint16_t base, std::uint8_t value) {
    S().statusConstant[static_cast<std::uint16_t>(base + kStatusOffset)] = value;
}
void RecordNativeOs::Observe(void (*observer)(const NativeCall&)) { S().observer = observer; }
int RecordNativeOs::OpenDescriptors() { return static_cast<int>(S().open.size()); }

// Replays the opens in calls to learn which path a descriptor stands for, then turns ioctls into
// port addresses with the bases scripted now. The list must therefore still hold the opens, and
// this must run before Reset; ioctls that can't be mapped are dropped.
std::vector<RegisterAccess> RecordNativeOs::RegisterAccesses(const std::vector<NativeCall>& calls) {
    std::vector<RegisterAccess> out;
    std::map<int, std::string> paths;
    for (const NativeCall& c : calls) {
        switch (c.kind) {
            case NativeCall::Kind::Open:
                if (c.result >= 0) paths[c.result] = c.path;
                break;
            case NativeCall::Kind::Ioctl: {
                bool write = false;
                const int offset = RegisterOffset(c.request, &write);
                auto base = S().deviceBase.find(paths[c.fd]);
                // Failed ioctls never reached a register, so they are left out, as are requests
                // without a register offset.
                if (offset >= 0 && c.result == 0 && base != S().deviceBase.end())
                    out.push_back({write, static_cast<std::uint16_t>(base->second + offset), c.value});
                break;
            }
            case NativeCall::Kind::Outb: out.push_back({true, c.port, c.value}); break;
            case NativeCall::Kind::Inb: out.push_back({false, c.port, c.value}); break;
            default: break;
        }
    }
    return out;
}

}  // namespace record

// ---- the binding ---------------------------------------------------------------

namespace platform::native_os {

using record::NativeCall;
using record::S;

int Open(const char* path) {
    NativeCall c = NativeCall::Of(NativeCall::Kind::Open);
    c.path = path;
    int error = 0;
    auto f = S().openFailures.find(path);
    if (f != S().openFailures.end() && record::TakeFailure(&f->second, &error)) {
        c.result = -error;
    } else {
        // Only a successful open uses up a number, and Close does not give it back, so a
        // descriptor in the log names one open until Reset.
        c.result = S().nextFd++;
        S().open.insert(c.result);
        S().fdPath[c.result] = path;
    }
    record::Keep(c);
    return c.result;
}

void Close(int fd) {
    NativeCall c = NativeCall::Of(NativeCall::Kind::Close);
    c.fd = fd;
    S().open.erase(fd);
    record::Keep(c);
}

int Ioctl(int fd, unsigned long request, std::uint8_t* value) {
    NativeCall c = NativeCall::Of(NativeCall::Kind::Ioctl);
    c.fd = fd;
    c.request = request;
    int error = 0;
    auto f = S().ioctlFailures.find(request);
    // A descriptor that is not open is refused before the failure script is consulted, so such a
    // call does not use up a scripted failure.
    if (S().open.count(fd) == 0) {
        c.result = -EBADF;
    } else if (f != S().ioctlFailures.end() && record::TakeFailure(&f->second, &error)) {
        c.result = -error;
    } else {
        bool write = false;
        const int offset = record::RegisterOffset(request, &write);
        if (offset >= 0) {
            // With base 0x378, PPRSTATUS reads 0x379 and PPWCONTROL writes 0x37A.
            const auto port = static_cast<std::uint16_t>(record::BaseOf(fd) + offset);
            if (write)
                S().written[port] = *value;
            else
                *value = record::ReadRegister(port, offset == static_cast<int>(record::kStatusOffset));
            c.value = *value;
        }
    }
    record::Keep(c);
    return c.result;
}

// The answer is only logged and returned. Outb and Inb do not check the grant, so port
// instructions made after a refusal are still recorded.
bool Ioperm(std::uint16_t base, unsigned) {
    NativeCall c = NativeCall::Of(NativeCall::Kind::Ioperm);
    c.port = base;
    c.result = S().rawGrant ? 1 : 0;
    record::Keep(c);
    return S().rawGrant;
}

void Outb(std::uint16_t port, std::uint8_t value) {
    NativeCall c = NativeCall::Of(NativeCall::Kind::Outb);
    c.port = port;
    c.value = value;
    S().written[port] = value;
    record::Keep(c);
}

std::uint8_t Inb(std::uint16_t port) {
    NativeCall c = NativeCall::Of(NativeCall::Kind::Inb);
    c.port = port;
    // The status register is the one at an odd offset of a base the test
    // scripted; everything else reads back.
    const bool status = S().statusQueue.count(port) != 0 || S().statusConstant.count(port) != 0;
    c.value = record::ReadRegister(port, status);
    record::Keep(c);
    return c.value;
}

// The pointer leads into the State's own string, so it holds only until the next SetProcRoot or
// Reset.
const char* ParportProcRoot() { return S().procRoot.c_str(); }
const char* ParportDevicePrefix() { return "/dev/parport"; }

}  // namespace platform::native_os
