// The grant of port access. On Linux the port's ppdev device (/dev/parportN)
// is the way, for members of its group; without such a device the process
// asks for the raw grant of the port's three registers (ioperm, needs
// CAP_SYS_RAWIO). On Windows the grant comes with opening the directio
// device.
#include <cstdio>

#include "platform/native/native_os.h"
#include "platform/native/raw_grant.h"
#include "platform/platform.h"
#if !defined(_WIN32)
#include "platform/native/ppdev.h"
#endif

namespace platform {

namespace {

#if !defined(_WIN32)
constexpr unsigned kPortRegisters = 3;  // data, status, control
constexpr int kMaxRawBases = 8;         // lpt.ini may move the ports between opens
constexpr unsigned kDeviceNameSize = 64;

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
#endif

}  // namespace

#if defined(_WIN32)

bool ArrangePortAccess(std::uint16_t) { return true; }

PortAccessFault LastPortAccessFault(const char** device) {
    *device = "";
    return PortAccessFault::None;
}

namespace native {
bool RawPortGranted(std::uint16_t) { return true; }
void NativePortResetForTest() {}
}  // namespace native

#else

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

namespace native {
bool RawPortGranted(std::uint16_t port) {
    for (int i = 0; i < g_rawBaseCount; ++i)
        if (static_cast<unsigned>(port - g_rawBases[i]) < kPortRegisters) return true;
    return false;
}

void NativePortResetForTest() {
    ppdev::ReleaseAll();
    g_rawBaseCount = 0;
    g_lastFault = PortAccessFault::None;
    g_faultDevice[0] = '\0';
}
}  // namespace native

#endif

bool PortAccessNeedsDevice() { return IsNtFamily(); }

}  // namespace platform
