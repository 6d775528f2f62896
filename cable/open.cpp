// Opening the parallel port: port access, the probe, the adapter's
// configuration value.
#include "cable/state.h"

#include "platform/platform.h"

namespace cable {

bool g_portAccessReady = false;
std::int32_t g_transport = kTransportNone;

bool TransportOpen() { return g_transport != kTransportNone; }

void OpenResetForTest(bool portAccessArranged) {
    g_portAccessReady = portAccessArranged;
    g_transport = kTransportNone;
}

namespace {

// On NT-family Windows the kernel device grants the process direct port
// access when it is opened; the grant outlives the handle.
constexpr char kPortAccessDevice[] = "\\\\.\\directio";
constexpr int kDeviceAttempts = 101;  // 100 retries: about one second
constexpr int kDeviceRetryMs = 10;
constexpr int kConfigSettleMs = 10;             // the adapter latches each step slowly
constexpr std::int32_t kConfigByteMask = 0xFF;  // the open hands over one byte

bool OpenPortAccessDevice() {
    for (int attempt = 1;; ++attempt) {
        platform::Handle device = platform::OpenDevice(kPortAccessDevice);
        if (device != nullptr) {
            platform::CloseDevice(device);
            return true;
        }
        if (attempt == kDeviceAttempts) return false;
        platform::SleepMs(kDeviceRetryMs);
    }
}

// Elsewhere the grant is per address range (Linux ioperm), so it is asked
// for at every open: lpt.ini may have moved the port since the last one.
bool ArrangePortAccess(int index) {
    if (platform::PortAccessNeedsDevice()) {
        if (g_portAccessReady) return true;
        if (!OpenPortAccessDevice()) return false;
    } else if (!platform::ArrangePortAccess(static_cast<std::uint16_t>(g_lptData[index]))) {
        return false;
    }
    g_portAccessReady = true;
    return true;
}

}  // namespace

OpenResult LptOpen(int index) {
    if (index < 0 || index >= kLptCount) return OpenResult::kCableBadParameter;
    const LptIniFound ini = ReadLptIni();
    // A cable lpt.ini names but no kind has, or a chain it cannot lay out:
    // none that this driver knows answers.
    if (ini.cableKind == kCableUnknown || ini.chainMalformed) {
        SelectLpt(kLptNone);
        return OpenResult::kCableNoAdapter;
    }
    SelectCable(ini.cableKind);
    if (!ArrangePortAccess(index)) return OpenResult::kCableNoPortAccess;
    // A port's data register reads back what was written to it; an empty
    // port does not. A plain cable is probed with its idle lines, so that
    // the probe asserts no reset line.
    const std::int32_t probe = ActiveCable().adapter ? kProbeByte : DataValue(0, 0, 0);
    LptOut(g_lptData[index], probe);
    if (LptIn(g_lptData[index]) == probe) {
        SelectLpt(index);
        return OpenResult::kCableOk;
    }
    SelectLpt(kLptNone);
    return OpenResult::kCableNoAdapter;
}

OpenResult OpenInterface(int kind, int index, std::int32_t configValue) {
    if (kind != kInterfaceLpt) return OpenResult::kCableBadParameter;
    const OpenResult result = LptOpen(index);
    if (result == OpenResult::kCableOk) {
        g_transport = kTransportLpt;
        if (ActiveCable().adapter)
            SetAdapterConfig(configValue & kConfigByteMask);
        else
            PulseTrst();  // a plain cable has no configuration; its nTRST, where wired, resets the TAPs
    }
    return result;
}

void SetAdapterConfig(std::int32_t value) {
    if (!LptSelected()) return;
    const std::int32_t config = value & kConfigValueMask;
    // Bit 7 stays clear while the control codes frame the value and is set
    // once the adapter has taken it.
    LptWriteData(config);
    platform::SleepMs(kConfigSettleMs);
    LptWriteControl(kCodeNeutral);
    platform::SleepMs(kConfigSettleMs);
    LptWriteControl(kCodeConfig);
    platform::SleepMs(kConfigSettleMs);
    LptWriteData(config | kDataConfigLatch);
}

}  // namespace cable
