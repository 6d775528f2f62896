// The port on Linux. The port's ppdev device (/dev/parportN) is the way,
// for members of its group: each register access is one ioctl. Without
// such a device the process asks for the raw grant of the port's three
// registers (ioperm, needs CAP_SYS_RAWIO) and uses the x86 port
// instructions, only inside a granted range: anywhere else they would fault
// the process, so an access outside both is dropped (a read answers 0xFF,
// an undriven port).
#include "platform/native/native_os.h"
#include "platform/native/ppdev.h"
#include "platform/native/raw_grant.h"
#include "platform/platform.h"

namespace platform {

namespace {

constexpr unsigned kPortRegisters = 3;  // data, status, control
constexpr int kMaxRawBases = 8;         // lpt.ini may move the ports between opens
constexpr unsigned kDeviceNameSize = 64;
constexpr std::uint8_t kUndrivenPort = 0xFF;

std::uint16_t g_rawBases[kMaxRawBases];
int g_rawBaseCount = 0;
PortAccessFault g_lastFault = PortAccessFault::None;
char g_faultDevice[kDeviceNameSize] = "";

void NoteRawGrant(std::uint16_t base) {
    for (int i = 0; i < g_rawBaseCount; ++i)
        if (g_rawBases[i] == base) return;
    if (g_rawBaseCount < kMaxRawBases) g_rawBases[g_rawBaseCount++] = base;
}

bool Refuse(PortAccessFault fault) {
    g_lastFault = fault;
    return false;
}

bool RawPortGranted(std::uint16_t port) {
    for (int i = 0; i < g_rawBaseCount; ++i)
        if (static_cast<unsigned>(port - g_rawBases[i]) < kPortRegisters) return true;
    return false;
}

}  // namespace

bool ArrangePortAccess(std::uint16_t base) {
    g_lastFault = PortAccessFault::None;
    switch (ppdev::ClaimPort(base, g_faultDevice, sizeof g_faultDevice)) {
        case ppdev::Claim::Claimed: return true;
        case ppdev::Claim::Denied: return Refuse(PortAccessFault::DeviceDenied);
        case ppdev::Claim::Busy: return Refuse(PortAccessFault::DeviceBusy);
        case ppdev::Claim::Failed: return Refuse(PortAccessFault::DeviceFailed);
        case ppdev::Claim::NoDevice: break;
    }
    if (!native_os::Ioperm(base, kPortRegisters)) return Refuse(PortAccessFault::NoRawAccess);
    NoteRawGrant(base);
    return true;
}

PortAccessFault LastPortAccessFault(const char** device) {
    *device = g_faultDevice;
    return g_lastFault;
}

void PortOut(std::uint16_t port, std::uint8_t value) {
    if (ppdev::AnyClaimed() && ppdev::Out(port, value)) return;
    if (RawPortGranted(port)) native_os::Outb(port, value);
}

std::uint8_t PortIn(std::uint16_t port) {
    std::uint8_t value = kUndrivenPort;
    if (ppdev::AnyClaimed() && ppdev::In(port, &value)) return value;
    if (RawPortGranted(port)) value = native_os::Inb(port);
    return value;
}

namespace native {

void NativePortResetForTest() {
    ppdev::ReleaseAll();
    g_rawBaseCount = 0;
    g_lastFault = PortAccessFault::None;
    g_faultDevice[0] = '\0';
}

}  // namespace native

}  // namespace platform
