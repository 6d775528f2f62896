// A recording binding of the native io half's system calls
// (platform/native/native_os.h) for tests: every device open, ioctl, close,
// raw grant and port instruction is kept in order, reads are answered per
// register, and failures can be scripted. Link a7_io_native_port with
// a7_native_os_record to run the real native half, ppdev branch and ioperm
// fallback, without a port and without root.
//
//   RecordNativeOs::Reset();
//   RecordNativeOs::SetProcRoot(dir);              // a fake /proc/sys/dev/parport
//   RecordNativeOs::DeviceBase("/dev/parport0", 0x378);
//   ... cable::LptOpen(0) ...
//   EXPECT_EQ(RecordNativeOs::Calls(), expected);
#pragma once

#include <cerrno>
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace record {

struct NativeCall {
    enum class Kind : std::uint8_t { Open, Close, Ioctl, Ioperm, Outb, Inb };
    Kind kind = Kind::Open;
    std::string path;           // Open
    int fd = -1;                // Open (the answer), Close, Ioctl
    unsigned long request = 0;  // Ioctl
    std::uint16_t port = 0;     // Ioperm (base), Outb, Inb
    std::uint8_t value = 0;     // Ioctl register byte in or out, Outb, Inb
    int result = 0;             // Open: fd or -errno; Ioctl: 0 or -errno; Ioperm: 0 or 1

    static NativeCall Of(Kind kind) {
        NativeCall c;
        c.kind = kind;
        return c;
    }
    bool operator==(const NativeCall&) const = default;
};

std::ostream& operator<<(std::ostream& os, const NativeCall& c);

// One register access in the port's own terms: what the ioperm path does
// with an instruction, and the ppdev path with an ioctl.
struct RegisterAccess {
    bool out;
    std::uint16_t port;
    std::uint8_t value;
    bool operator==(const RegisterAccess&) const = default;
};

std::ostream& operator<<(std::ostream& os, const RegisterAccess& a);

class RecordNativeOs {
public:
    // Forgets calls and scripts: no proc tree (no parport listed), every open
    // and ioctl succeeds, the raw grant is given, data and control registers
    // read back what was written to them, status reads answer 0xFF.
    static void Reset();
    static void ClearCalls();
    static std::vector<NativeCall> Calls();

    // The folder the native half takes for /proc/sys/dev/parport.
    static void SetProcRoot(const std::string& root);
    // Which port base the device file stands for (how ioctls map to
    // registers in RegisterAccesses and in the read answers).
    static void DeviceBase(const std::string& path, std::uint16_t base);

    // Opens of path fail with error (an errno value), the next times calls.
    static void FailOpen(const std::string& path, int error, int times = 1);
    // The next times ioctls of this request fail with error.
    static void FailIoctl(unsigned long request, int error, int times = 1);
    static void GrantRawAccess(bool grant);

    // Status register reads of the port at base answer these first, then
    // the constant.
    static void QueueStatus(std::uint16_t base, const std::vector<std::uint8_t>& values);
    static void ConstantStatus(std::uint16_t base, std::uint8_t value);

    // Every call is also handed to observer as it is recorded (null: none).
    // The observer may live outside the code under test, so it sees the calls
    // a library makes while it is being unloaded.
    static void Observe(void (*observer)(const NativeCall&));

    // Descriptors open now (opened and not closed).
    static int OpenDescriptors();

    // The register accesses the calls amount to, on either path.
    static std::vector<RegisterAccess> RegisterAccesses(const std::vector<NativeCall>& calls);
};

}  // namespace record
