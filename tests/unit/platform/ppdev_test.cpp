// The native io half on Linux, with its system calls answered by the
// recorder: the parallel port through ppdev (/dev/parportN, picked by the
// kernel's base-addr listing), the ioperm fallback, and what a refused
// device tells the host.
#include <gtest/gtest.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cable/state.h"
#include "platform/native/ppdev.h"
#include "platform/native/raw_grant.h"
#include "platform/platform.h"
#include "platform/record/native_os/record_native_os.h"

namespace {

namespace fs = std::filesystem;
using record::NativeCall;
using record::RecordNativeOs;
using record::RegisterAccess;
using K = NativeCall::Kind;

constexpr std::uint16_t kLpt1 = 0x378;
constexpr std::uint16_t kLpt3 = 0x278;
constexpr char kDevice0[] = "/dev/parport0";
constexpr char kDevice1[] = "/dev/parport1";
constexpr int kFirstFd = 100;  // the recorder's first descriptor

// A /proc/sys/dev/parport of our own: one folder per port with base-addr
// (base and ECP base in decimal, as the kernel writes them) and
// devices/active (who holds the port).
class ProcTree {
public:
    ProcTree() {
        root_ = fs::temp_directory_path() / ("a7-parport-" + std::to_string(getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~ProcTree() { fs::remove_all(root_); }
    void Port(int n, const std::string& baseAddr, const std::string& active = "none") {
        const fs::path dir = root_ / ("parport" + std::to_string(n));
        fs::create_directories(dir / "devices");
        std::ofstream(dir / "base-addr") << baseAddr;
        std::ofstream(dir / "devices" / "active") << active << "\n";
    }
    void Entry(const std::string& name) { fs::create_directories(root_ / name); }
    std::string root() const { return root_.string(); }

private:
    fs::path root_;
};

NativeCall Open(const std::string& path, int result) {
    NativeCall c = NativeCall::Of(K::Open);
    c.path = path;
    c.result = result;
    return c;
}
NativeCall Io(int fd, unsigned long request, std::uint8_t value = 0, int result = 0) {
    NativeCall c = NativeCall::Of(K::Ioctl);
    c.fd = fd;
    c.request = request;
    c.value = value;
    c.result = result;
    return c;
}
NativeCall Close(int fd) {
    NativeCall c = NativeCall::Of(K::Close);
    c.fd = fd;
    return c;
}
NativeCall Ioperm(std::uint16_t base, bool granted) {
    NativeCall c = NativeCall::Of(K::Ioperm);
    c.port = base;
    c.result = granted ? 1 : 0;
    return c;
}

class Ppdev : public ::testing::Test {
protected:
    void SetUp() override {
        platform::native::NativePortResetForTest();
        RecordNativeOs::Reset();
        RecordNativeOs::SetProcRoot(proc.root());
        RecordNativeOs::DeviceBase(kDevice0, kLpt1);
        RecordNativeOs::DeviceBase(kDevice1, kLpt3);
        cable::CableResetForTest();
    }
    void TearDown() override { platform::native::NativePortResetForTest(); }

    // LPT1 listed by the kernel as parport0, LPT3 as parport1.
    void TwoPorts(const std::string& active0 = "none") {
        proc.Port(0, "888\t1912\n", active0);
        proc.Port(1, "632\t-1\n");
    }

    platform::PortAccessFault Fault(std::string* device) {
        const char* name = nullptr;
        const platform::PortAccessFault f = platform::LastPortAccessFault(&name);
        *device = name;
        return f;
    }

    ProcTree proc;
};

// ---- which device is the port ------------------------------------------------

TEST_F(Ppdev, TheKernelsBaseAddressPicksTheDevice) {
    TwoPorts();
    proc.Entry("default");           // the kernel's defaults folder, not a port
    proc.Port(7, "not a number\n");  // unreadable entries are passed over
    proc.Port(4, "");
    struct Case {
        std::uint16_t base;
        int parport;
    } cases[] = {{kLpt1, 0}, {kLpt3, 1}, {0x3BC, platform::ppdev::kNoParport}, {1912, platform::ppdev::kNoParport}};
    for (const Case& c : cases)
        EXPECT_EQ(platform::ppdev::FindParport(proc.root().c_str(), c.base), c.parport) << std::hex << c.base;
    EXPECT_EQ(platform::ppdev::FindParport("/nonexistent/parport", kLpt1), platform::ppdev::kNoParport);
}

// lpt.ini beside this program moves LPT1 to 0x278, the kernel's parport1:
// the open claims that device and probes through it.
TEST_F(Ppdev, LptIniMovingLpt1MovesItToTheOtherDevice) {
    TwoPorts();
    char program[4096] = {};
    ASSERT_TRUE(platform::HostProgramPath(program, sizeof program));
    const fs::path ini = fs::path(program).parent_path() / "lpt.ini";
    std::ofstream(ini) << "lpt1=278\n";
    const int opened = cable::LptOpen(0);
    fs::remove(ini);
    ASSERT_EQ(opened, cable::kCableOk);
    EXPECT_EQ(cable::g_lptData[0], kLpt3);
    const std::vector<NativeCall> expected = {
        Open(kDevice1, kFirstFd),
        Io(kFirstFd, PPEXCL),
        Io(kFirstFd, PPCLAIM),
        Io(kFirstFd, PPWDATA, cable::kProbeByte),
        Io(kFirstFd, PPRDATA, cable::kProbeByte),
    };
    EXPECT_EQ(RecordNativeOs::Calls(), expected);
}

// ---- the open: claim, probe ---------------------------------------------------

TEST_F(Ppdev, OpenClaimsTheDeviceExclusivelyAndProbesThroughIt) {
    TwoPorts();
    ASSERT_EQ(cable::LptOpen(0), cable::kCableOk);
    const int fd = kFirstFd;
    const std::vector<NativeCall> expected = {
        Open(kDevice0, fd),
        Io(fd, PPEXCL),
        Io(fd, PPCLAIM),
        Io(fd, PPWDATA, cable::kProbeByte),  // the probe byte to the data register
        Io(fd, PPRDATA, cable::kProbeByte),  // and read back
    };
    EXPECT_EQ(RecordNativeOs::Calls(), expected);
    EXPECT_EQ(cable::g_lptIndex, 0);

    // A second open reuses the claim: no new device, the probe again.
    RecordNativeOs::ClearCalls();
    ASSERT_EQ(cable::LptOpen(0), cable::kCableOk);
    const std::vector<NativeCall> again = {Io(fd, PPWDATA, cable::kProbeByte), Io(fd, PPRDATA, cable::kProbeByte)};
    EXPECT_EQ(RecordNativeOs::Calls(), again);
    EXPECT_EQ(RecordNativeOs::OpenDescriptors(), 1);
}

TEST_F(Ppdev, ExclusiveRefusedBecauseOfThePrinterDriverTheClaimIsShared) {
    TwoPorts();
    // lp is registered on the port but holds it not: no exclusive claim.
    RecordNativeOs::FailIoctl(PPCLAIM, ENXIO, 1);
    ASSERT_EQ(cable::LptOpen(0), cable::kCableOk);
    const std::vector<NativeCall> expected = {
        Open(kDevice0, kFirstFd),
        Io(kFirstFd, PPEXCL),
        Io(kFirstFd, PPCLAIM, 0, -ENXIO),
        Close(kFirstFd),
        Open(kDevice0, kFirstFd + 1),
        Io(kFirstFd + 1, PPCLAIM),
        Io(kFirstFd + 1, PPWDATA, cable::kProbeByte),
        Io(kFirstFd + 1, PPRDATA, cable::kProbeByte),
    };
    EXPECT_EQ(RecordNativeOs::Calls(), expected);
    EXPECT_EQ(RecordNativeOs::OpenDescriptors(), 1);
}

// ---- refusals: -21, nothing touched, a reason for the user -------------------

struct RefusalCase {
    const char* name;
    const char* active;  // holder of parport0 as the kernel lists it
    int openError;       // errno of the device open, 0 none
    int claimFailures;   // PPCLAIM refused this many times with claimError
    int claimError;
    platform::PortAccessFault fault;
};

class Refusal : public Ppdev, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, OpenFailsWithMinus21AndSaysWhy) {
    const RefusalCase& c = GetParam();
    TwoPorts(c.active);
    // LPT3 was open before: a refused open leaves it selected.
    ASSERT_EQ(cable::LptOpen(2), cable::kCableOk);
    RecordNativeOs::ClearCalls();
    if (c.openError != 0) RecordNativeOs::FailOpen(kDevice0, c.openError, 2);
    if (c.claimFailures > 0) RecordNativeOs::FailIoctl(PPCLAIM, c.claimError, c.claimFailures);

    EXPECT_EQ(cable::OpenInterface(cable::kInterfaceLpt, 0, 0x7F), cable::kCableNoPortAccess);
    std::string device;
    EXPECT_EQ(Fault(&device), c.fault);
    EXPECT_EQ(device, kDevice0);
    EXPECT_EQ(cable::g_lptIndex, 2);
    // Neither a register of the port nor the raw grant was touched, and no
    // descriptor of parport0 is left open (LPT3's stays).
    for (const NativeCall& call : RecordNativeOs::Calls()) {
        EXPECT_NE(call.kind, K::Ioperm) << call;
        EXPECT_NE(call.kind, K::Outb) << call;
        EXPECT_NE(call.kind, K::Inb) << call;
        if (call.kind == K::Ioctl) {
            EXPECT_TRUE(call.request == PPEXCL || call.request == PPCLAIM) << call;
        }
    }
    EXPECT_EQ(RecordNativeOs::OpenDescriptors(), 1);
    // The next open asks again (and, the obstacle gone, gets the port).
    RecordNativeOs::FailOpen(kDevice0, 0, 0);
    RecordNativeOs::FailIoctl(PPCLAIM, 0, 0);
    proc.Port(0, "888\n", "none");
    EXPECT_EQ(cable::LptOpen(0), cable::kCableOk);
    EXPECT_EQ(Fault(&device), platform::PortAccessFault::None);
}

INSTANTIATE_TEST_SUITE_P(Devices, Refusal,
                         ::testing::Values(
                             // Not in the device's group.
                             RefusalCase{"Permission", "none", EACCES, 0, 0, platform::PortAccessFault::DeviceDenied},
                             // Held by another program that shares: the shared claim would wait.
                             RefusalCase{"HeldShared", "ppdev0", 0, 1, ENXIO, platform::PortAccessFault::DeviceBusy},
                             // Held exclusively by another program: no registration at all.
                             RefusalCase{"HeldExclusively", "none", 0, 2, ENXIO, platform::PortAccessFault::DeviceBusy},
                             RefusalCase{"OpenBusy", "none", EBUSY, 0, 0, platform::PortAccessFault::DeviceBusy},
                             RefusalCase{"ClaimFails", "none", 0, 1, EIO, platform::PortAccessFault::DeviceFailed}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- without a device: the raw grant, as before ------------------------------

TEST_F(Ppdev, WithoutADeviceTheRawGrantIsAskedFor) {
    struct Case {
        const char* name;
        bool listed;     // the kernel lists the port
        bool ppdevFile;  // and ppdev's device file is there
        bool grant;
        int result;
        platform::PortAccessFault fault;
    } cases[] = {
        {"NoParportDriver", false, false, true, cable::kCableOk, platform::PortAccessFault::None},
        {"NoRights", false, false, false, cable::kCableNoPortAccess, platform::PortAccessFault::NoRawAccess},
        {"NoPpdevModule", true, false, true, cable::kCableOk, platform::PortAccessFault::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.listed) TwoPorts();
        if (!c.ppdevFile) RecordNativeOs::FailOpen(kDevice0, ENOENT);
        RecordNativeOs::GrantRawAccess(c.grant);
        EXPECT_EQ(cable::LptOpen(0), c.result);
        std::string device;
        EXPECT_EQ(Fault(&device), c.fault);
        std::vector<NativeCall> tail;
        for (const NativeCall& call : RecordNativeOs::Calls())
            if (call.kind != K::Open) tail.push_back(call);
        std::vector<NativeCall> expected = {Ioperm(kLpt1, c.grant)};
        if (c.grant) {
            NativeCall out = NativeCall::Of(K::Outb);
            out.port = kLpt1;
            out.value = cable::kProbeByte;
            NativeCall in = NativeCall::Of(K::Inb);
            in.port = kLpt1;
            in.value = cable::kProbeByte;
            expected.push_back(out);
            expected.push_back(in);
        }
        EXPECT_EQ(tail, expected);
    }
}

// ---- equal in meaning: the same cable operations on either path --------------

// Open with the adapter's configuration, the cable sense lines, a TAP reset
// and a 33-bit data scan with TDO captured; status reads answer a pattern.
struct PathRun {
    std::vector<NativeCall> calls;
    std::uint32_t captured[2] = {0, 0};
    std::int32_t lines = 0;
};

PathRun Operations(bool ppdev, ProcTree& proc) {
    platform::native::NativePortResetForTest();
    RecordNativeOs::Reset();
    RecordNativeOs::SetProcRoot(proc.root());
    RecordNativeOs::DeviceBase(kDevice0, kLpt1);
    if (!ppdev) RecordNativeOs::FailOpen(kDevice0, ENOENT, 1000);
    cable::CableResetForTest();
    std::vector<std::uint8_t> status;
    for (int i = 0; i < 200; ++i) status.push_back((i * 37) % 3 == 0 ? 0x80 : 0x00);
    RecordNativeOs::QueueStatus(kLpt1, status);
    RecordNativeOs::ConstantStatus(kLpt1, 0x00);
    PathRun run;
    EXPECT_EQ(cable::OpenInterface(cable::kInterfaceLpt, 0, 0x2A), cable::kCableOk);
    run.lines = cable::GetCableLines();
    cable::TapReset(true);
    const std::uint32_t in[2] = {0x8765'4321u, 0x1u};
    cable::BitBangPath().ScanDR(33, in, run.captured, true);
    run.calls = RecordNativeOs::Calls();
    return run;
}

TEST_F(Ppdev, EveryAccessIsOneIoctlOfTheSameMeaningAsThePortInstruction) {
    TwoPorts();
    const PathRun viaPpdev = Operations(true, proc);
    const PathRun viaPorts = Operations(false, proc);

    const std::vector<RegisterAccess> ppdevMeaning = RecordNativeOs::RegisterAccesses(viaPpdev.calls);
    EXPECT_EQ(ppdevMeaning, RecordNativeOs::RegisterAccesses(viaPorts.calls));
    EXPECT_GT(ppdevMeaning.size(), 120u);  // the open, the lines, the reset, the scan
    EXPECT_EQ(viaPpdev.captured[0], viaPorts.captured[0]);
    EXPECT_EQ(viaPpdev.captured[1], viaPorts.captured[1]);
    EXPECT_NE(viaPpdev.captured[0] | viaPpdev.captured[1], 0u);  // TDO came through PPRSTATUS
    EXPECT_EQ(viaPpdev.lines, viaPorts.lines);

    // The ppdev path: after the claim only register ioctls on the one
    // descriptor, and never a port instruction.
    int registerIoctls = 0;
    for (const NativeCall& c : viaPpdev.calls) {
        EXPECT_NE(c.kind, K::Outb);
        EXPECT_NE(c.kind, K::Inb);
        EXPECT_NE(c.kind, K::Ioperm);
        if (c.kind == K::Ioctl && c.request != PPEXCL && c.request != PPCLAIM) {
            EXPECT_EQ(c.fd, kFirstFd);
            ++registerIoctls;
        }
    }
    EXPECT_EQ(registerIoctls, static_cast<int>(ppdevMeaning.size()));
}

TEST_F(Ppdev, A33BitSlowScanIsThreeIoctlsPerBit) {
    TwoPorts();
    ASSERT_EQ(cable::LptOpen(0), cable::kCableOk);
    cable::TapReset(true);
    RecordNativeOs::ClearCalls();
    const std::uint32_t in[2] = {0xFFFF'0000u, 0x1u};
    std::uint32_t out[2] = {0, 0};
    cable::BitBangPath().ScanDR(33, in, out, true);
    const std::vector<NativeCall> calls = RecordNativeOs::Calls();
    // The cost model of the bit-bang cable: 3 moves in, 32 bits at 3
    // accesses, the last bit at 4, 2 moves out, 4 accesses per move.
    ASSERT_EQ(calls.size(), 4u * 3 + 3u * 32 + 4u + 4u * 2);
    // Each TCK period: data write (TCK low), status read (TDO), data write
    // (TCK high); TDI is data bit 6.
    std::vector<int> tdi;
    for (std::size_t i = 0; i + 2 < calls.size(); ++i) {
        if (calls[i].request == PPWDATA && calls[i + 1].request == PPRSTATUS && calls[i + 2].request == PPWDATA &&
            (calls[i + 2].value & 0x01) && !(calls[i].value & 0x01))
            tdi.push_back((calls[i].value & 0x40) ? 1 : 0);
    }
    std::vector<int> shifted;
    for (int b = 0; b < 33; ++b) shifted.push_back((in[b / 32] >> (b % 32)) & 1);
    // The bits shifted are among the TCK periods in order, after the moves
    // into Shift-DR (TDI low there).
    ASSERT_GE(tdi.size(), 33u);
    EXPECT_EQ(std::vector<int>(tdi.begin() + 3, tdi.begin() + 36), shifted);
    for (const NativeCall& c : calls) {
        EXPECT_EQ(c.kind, K::Ioctl) << c;
        EXPECT_TRUE(c.request == PPWDATA || c.request == PPRSTATUS) << c;
    }
}

// ---- the claim's end ---------------------------------------------------------

TEST_F(Ppdev, ReleaseGivesTheClaimBackAndLaterAccessesAreDropped) {
    TwoPorts();
    ASSERT_EQ(cable::LptOpen(0), cable::kCableOk);
    RecordNativeOs::ClearCalls();
    platform::ppdev::ReleaseAll();
    const std::vector<NativeCall> expected = {Io(kFirstFd, PPRELEASE), Close(kFirstFd)};
    EXPECT_EQ(RecordNativeOs::Calls(), expected);
    EXPECT_EQ(RecordNativeOs::OpenDescriptors(), 0);
    RecordNativeOs::ClearCalls();
    platform::PortOut(kLpt1, 0x12);
    EXPECT_EQ(platform::PortIn(kLpt1 + 1), 0xFF);
    EXPECT_TRUE(RecordNativeOs::Calls().empty());
}

TEST_F(Ppdev, TheClaimIsGivenBackAtProcessExit) {
    // A fresh process: the release must be registered by this claim, after
    // the check below.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TwoPorts();
    EXPECT_EXIT(
        {
            // Registered before the claim, so it runs after the release.
            std::atexit([] {
                const std::vector<NativeCall> calls = RecordNativeOs::Calls();
                const bool released =
                    calls.size() >= 2 && calls[calls.size() - 2].request == PPRELEASE && calls.back().kind == K::Close;
                std::_Exit(released && RecordNativeOs::OpenDescriptors() == 0 ? 0 : 1);
            });
            if (cable::LptOpen(0) != cable::kCableOk) std::_Exit(2);
            std::exit(3);
        },
        ::testing::ExitedWithCode(0), "");
}

std::vector<NativeCall> g_observed;

TEST_F(Ppdev, TheClaimIsGivenBackWhenTheLibraryIsUnloaded) {
    TwoPorts();
    g_observed.clear();
    void* module = dlopen(A7_UNLOAD_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using OpenFn = int (*)(const char*, void (*)(const NativeCall&));
    auto open = reinterpret_cast<OpenFn>(dlsym(module, "OpenLpt1"));
    ASSERT_NE(open, nullptr);
    ASSERT_EQ(open(proc.root().c_str(), [](const NativeCall& c) { g_observed.push_back(c); }), 0);
    ASSERT_FALSE(g_observed.empty());
    const int fd = g_observed.front().result;
    EXPECT_EQ(g_observed[2], Io(fd, PPCLAIM));
    const std::size_t beforeUnload = g_observed.size();
    dlclose(module);
    const std::vector<NativeCall> atUnload(g_observed.begin() + static_cast<std::ptrdiff_t>(beforeUnload),
                                           g_observed.end());
    EXPECT_EQ(atUnload, (std::vector<NativeCall>{Io(fd, PPRELEASE), Close(fd)}));
}

}  // namespace
