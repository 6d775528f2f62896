// Command 19 and the cable status query through the library's exports: what
// a host reads back in the result record.
#include <cstring>
#include <string>

#include "arm7jtag/arm7jtag.h"
#include "open_fixture.h"
#include "engine/state.h"
#include "platform/platform.h"

namespace cabletest {
namespace {

struct Result {
    std::int32_t echo, status, length;
    std::string text;
};

Result Open(std::int32_t kind, const std::string& name, std::int32_t config = 0x7F) {
    std::uint8_t in[JTAG_IN_MAX_SIZE] = {};
    std::uint8_t out[JTAG_OUT_SIZE];
    std::memset(out, 0xAA, sizeof out);
    FillOpenRecord(in, kind, config, name);
    Dll_Jtag_Entry(in, out);
    auto get = [&](int at) {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(out[at + i]) << (8 * i);
        return static_cast<std::int32_t>(v);
    };
    return {get(JTAG_OUT_ECHO), get(JTAG_OUT_STATUS), get(JTAG_OUT_LENGTH),
            std::string(reinterpret_cast<const char*>(out + JTAG_OUT_AREA))};
}

class OpenDispatchTest : public OpenTest {};

struct DispatchCase {
    const char* name;
    std::int32_t kind;
    std::string port;
    bool adapter;  // LPT1's data register reads back
    bool grant;
    std::int32_t status;
    std::string text;
    std::int32_t session;
};

class OpenResultTest : public OpenDispatchTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(OpenResultTest, StatusAndMessage) {
    const DispatchCase& c = GetParam();
    if (!c.grant) {
        // Without the grant: on NT the device is missing (Wine), elsewhere
        // the port binding refuses.
        cable::CableResetForTest(false);
        if (platform::IsNtFamily()) {
            platform::Handle device = platform::OpenDevice("\\\\.\\directio");
            if (device != nullptr) {
                platform::CloseDevice(device);
                GTEST_SKIP() << "a port-access device is installed here";
            }
        }
        RecordPort::GrantPortAccess(false);
    }
    if (c.adapter) RecordPort::EchoWrites(kData);

    const Result r = Open(c.kind, c.port);

    EXPECT_EQ(r.echo, JTAG_CMD_OPEN);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.length, c.text.empty() ? 0 : static_cast<std::int32_t>(c.text.size()) + 1);
    EXPECT_EQ(engine::g_sessionState, c.session);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenResultTest,
    ::testing::Values(
        DispatchCase{"Opened", 1, "lpt1", true, true, 0, "", engine::SESSION_SYSDOWN},
        DispatchCase{"CapitalsOpened", 1, "LPT1", true, true, 0, "", engine::SESSION_SYSDOWN},
        DispatchCase{"NoAdapter", 1, "lpt2", true, true, 1,
                     "emulator not found, please check power and hardware connection", engine::SESSION_NONE},
        DispatchCase{"NoPortAccess", 1, "lpt1", true, false, 1, "LPT driver initialization failed",
                     engine::SESSION_NONE},
        DispatchCase{"UnknownName", 1, "lpt7", true, true, 1, "invalid parameters are used", engine::SESSION_NONE},
        DispatchCase{"SimulatorKind", 4, "lpt1", true, true, 1, "", engine::SESSION_NONE}),
    [](const auto& info) { return std::string(info.param.name); });

// A refused port access the platform can explain (Linux: the port's ppdev
// device) carries the explanation as a second text after the message, which
// stays the message of every refusal.
TEST_F(OpenDispatchTest, ARefusedDeviceIsExplainedAfterTheMessage) {
    if (platform::IsNtFamily()) GTEST_SKIP() << "on NT the grant is the directio device";
    struct Case {
        platform::PortAccessFault fault;
        const char* device;
        std::string advice;  // "" no second text
    } cases[] = {
        {platform::PortAccessFault::DeviceDenied, "/dev/parport0",
         "/dev/parport0: permission denied; add yourself to the lp group (adduser $USER lp) and log in again"},
        {platform::PortAccessFault::DeviceBusy, "/dev/parport1",
         "/dev/parport1: the port is in use by another program (a printer driver or another debugger); end it "
         "and try again"},
        {platform::PortAccessFault::DeviceFailed, "/dev/parport0",
         "/dev/parport0: the port's device could not be opened or claimed"},
        {platform::PortAccessFault::NoRawAccess, "",
         "no parallel-port device for the port at 0x378 (load ppdev: modprobe ppdev), and direct port access "
         "needs root"},
        {platform::PortAccessFault::None, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.advice);
        cable::CableResetForTest(false);
        RecordPort::RefusePortAccess(c.fault, c.device);
        std::uint8_t in[JTAG_IN_MAX_SIZE] = {};
        std::uint8_t out[JTAG_OUT_SIZE];
        std::memset(out, 0xAA, sizeof out);
        FillOpenRecord(in, 1, 0x7F, "lpt1");
        Dll_Jtag_Entry(in, out);
        const char* area = reinterpret_cast<const char*>(out + JTAG_OUT_AREA);
        const std::string message = area;
        EXPECT_EQ(message, "LPT driver initialization failed");
        EXPECT_EQ(out[JTAG_OUT_LENGTH], message.size() + 1);
        EXPECT_EQ(out[JTAG_OUT_STATUS], 1);
        // Without advice the rest of the area is as the reset left it.
        EXPECT_EQ(std::string(area + message.size() + 1), c.advice);
        EXPECT_EQ(engine::g_sessionState, engine::SESSION_NONE);
    }
}

TEST_F(OpenDispatchTest, StatusQueryReadsTheSenseLinesOnceAPortIsOpen) {
    EXPECT_EQ(getDbgStatus(1), -1);
    EXPECT_TRUE(RecordPort::Accesses().empty());
    RecordPort::EchoWrites(kData);
    ASSERT_EQ(Open(1, "lpt1").status, 0);
    RecordPort::QueueReads(kStatus, {0xBF, 0xFF});  // ACK low, paper-end high
    RecordPort::ClearRecord();
    EXPECT_EQ(getDbgStatus(7), 1);
    EXPECT_EQ(RecordPort::PortAccesses(), (std::vector<Access>{R(kStatus, 0xBF), R(kStatus, 0xFF)}));
    EXPECT_EQ(cable::g_cableLines, 1);
}

}  // namespace
}  // namespace cabletest
