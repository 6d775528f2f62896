// arm7jtag-gdbserver spoken to directly, packet by packet: what gdb-multiarch
// in batch mode cannot do on cue (Ctrl-C while the target runs), no-ack
// mode, errors for bad requests, and the end of the server on detach.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <thread>

#include "firmware/known_values.h"
#include "gdb_bridge.h"
#include "process.h"
#include "rsp_client.h"
#include "sim_env.h"

namespace {

const std::string kFirmware = A7_FIRMWARE_DIR;
using e2egdb::RspClient;

// The server on a free port with args; the port, or 0.
int StartServer(e2e::BackgroundProcess& server, std::vector<std::string> args, const e2e::Env& env = e2e::SimBoard()) {
    const std::string port = e2egdb::StartBridge(server, std::move(args), nullptr, env);
    return port.empty() ? 0 : std::stoi(port);
}

// GDB's compare-sections checksum, computed here on its own.
std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : bytes) {
        crc ^= static_cast<std::uint32_t>(b) << 24;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// A server started for the test, and one GDB connected to it.
class RspServer : public testing::Test {
protected:
    bool Start(std::vector<std::string> args = {}, const e2e::Env& env = e2e::SimBoard()) {
        port_ = StartServer(server_, std::move(args), env);
        return port_ > 0 && gdb_.Connect(port_);
    }
    // A monitor command's console text (its O packets), "<failed>" unless OK ends it.
    std::string Monitor(const std::string& command) {
        std::string text;
        std::string reply = gdb_.Request("qRcmd," + rsp::ToHex(command));
        for (; !reply.empty() && reply[0] == 'O' && reply != "OK"; reply = gdb_.Reply())
            for (std::size_t i = 1; i + 1 < reply.size(); i += 2)
                text += static_cast<char>(std::stoi(reply.substr(i, 2), nullptr, 16));
        return reply == "OK" ? text : "<failed>";
    }
    e2e::BackgroundProcess server_;
    RspClient gdb_;
    int port_ = 0;
};

TEST_F(RspServer, SurvivesAGdbThatVanishesMidReplyAndRemovesItsBreakpoints) {
    ASSERT_TRUE(Start({"--persist"})) << server_.ErrorOutput();
    EXPECT_EQ(gdb_.Request("M1000,4:78563412"), "OK");
    EXPECT_EQ(gdb_.Request("Z0,1000,4"), "OK");
    // A long read, and gone before its answer.
    gdb_.SendRaw(rsp::FramePacket("m0,800"));
    gdb_.Close();
    EXPECT_EQ(server_.ReadLine(20000), "GDB disconnected") << server_.ErrorOutput();
    RspClient next;
    ASSERT_TRUE(next.Connect(port_)) << server_.ErrorOutput();
    EXPECT_EQ(next.Request("?"), "S05") << server_.ErrorOutput();
    EXPECT_EQ(next.Request("m1000,4"), "78563412") << "the breakpoint of the GDB that went is gone from memory";
    EXPECT_TRUE(server_.Running());
}

TEST(RspStall, AGdbThatNeverReadsIsDroppedAsOneThatHasGone) {
    e2e::BackgroundProcess server;
    const int port = StartServer(server, {});
    ASSERT_GT(port, 0) << server.ErrorOutput();
    RspClient stalled;
    ASSERT_TRUE(stalled.Connect(port, "127.0.0.1", 4096));
    // The register description requested over and over (answers of 4 KiB
    // that cost the bridge no target access), no answer read: the bridge's
    // sends soon find the window full. Bounded in bytes and in time.
    const std::size_t sent = e2e::SendWithoutReading(
        stalled.fd(), rsp::FramePacket("qXfer:features:read:target.xml:0,1000"), 4u << 20, 2000);
    EXPECT_GT(sent, 0u);
    EXPECT_TRUE(e2e::EndsWith(server, 0, 40000)) << "a GDB that does not read must not pin the bridge";
    EXPECT_NE(server.ErrorOutput().find("GDB read nothing for"), std::string::npos) << server.ErrorOutput();
}

TEST(RspBind, TheBridgeListensOnTheAddressItIsGiven) {
    e2e::BackgroundProcess server;
    ASSERT_TRUE(server.Start({e2egdb::kServer, "--sim", "--port", "0", "--bind", "127.0.0.2"}, e2e::SimBoard()));
    std::smatch m;
    const std::string line = server.ReadLine(e2egdb::kStartMs);
    ASSERT_TRUE(std::regex_search(line, m, std::regex("^listening on 127\\.0\\.0\\.2:(\\d+)$")))
        << line << server.ErrorOutput();
    const int port = std::stoi(m[1].str());
    EXPECT_LT(e2e::ConnectLoopback(port, "127.0.0.1"), 0) << "listens on the address given alone";
    RspClient gdb;
    ASSERT_TRUE(gdb.Connect(port, "127.0.0.2"));
    EXPECT_EQ(gdb.Request("?"), "S05");
    EXPECT_EQ(gdb.Request("D"), "OK");
    EXPECT_TRUE(e2e::EndsWith(server, 0, 20000));
    EXPECT_EQ(server.ErrorOutput().find("warning"), std::string::npos) << "a loopback address warns of nothing";
}

TEST_F(RspServer, ASecondGdbIsToldAtOnceThatTheServerIsBusy) {
    ASSERT_TRUE(Start()) << server_.ErrorOutput();
    EXPECT_EQ(gdb_.Request("M1000,4:78563412"), "OK");
    RspClient second;
    ASSERT_TRUE(second.Connect(port_));
    const std::string busy = second.Request("qSupported:swbreak+", 5000);
    EXPECT_EQ(busy.rfind("E.", 0), 0u) << busy;
    EXPECT_NE(busy.find("busy"), std::string::npos) << busy;
    EXPECT_EQ(second.Reply(3000), "<closed>");
    EXPECT_EQ(gdb_.Request("m1000,4"), "78563412") << "the first GDB is served on";
    EXPECT_TRUE(server_.WaitForError("another GDB connected", 5000)) << server_.ErrorOutput();
}

TEST_F(RspServer, ChecksumOfAHugeRangeIsStreamedAndCtrlCStopsIt) {
    e2e::Env board = e2e::SimBoard();
    board.push_back({"ARM7SIM_RAM", "0:0x4000000"});  // 64 MiB: minutes to read through the cable
    ASSERT_TRUE(Start({}, board)) << server_.ErrorOutput();
    RspClient& c = gdb_;
    const std::vector<std::uint8_t> bytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x22};
    EXPECT_EQ(c.Request("M2000,a:" + rsp::ToHex(bytes.data(), bytes.size())), "OK");
    char expect[16];
    std::snprintf(expect, sizeof expect, "C%08x", Crc32(bytes));
    EXPECT_EQ(c.Request("qCRC:2000,a"), expect);

    c.SendRaw(rsp::FramePacket("qCRC:0,3fffffc"));
    EXPECT_EQ(c.Reply(300), "<timeout>") << "the checksum takes its time";
    c.SendRaw(std::string(1, rsp::kInterrupt));
    EXPECT_EQ(c.Reply(10000), "E04") << server_.ErrorOutput();
    EXPECT_EQ(c.Request("m2000,4"), "12345678") << "served on after the interrupted checksum";
}

// The checksum on the target (the work area at the end of RAM, apart from
// the range): Ctrl-C stops the routine, and the program's registers and the
// work area are as before.
TEST_F(RspServer, ChecksumOnTheTargetIsStoppedByCtrlC) {
    e2e::Env board = e2e::SimBoard();
    board.push_back({"ARM7SIM_RAM", "0:0x4000000"});  // 64 MiB: seconds of the routine's run at 10 MHz
    ASSERT_TRUE(Start({}, board)) << server_.ErrorOutput();
    RspClient& c = gdb_;
    EXPECT_EQ(c.Request("Pf=00100000"), "OK");
    EXPECT_EQ(c.Request("M3fff800,8:0123456789abcdef"), "OK");
    const std::string registers = c.Request("g");
    const std::string area = c.Request("m3fff800,800");
    c.SendRaw(rsp::FramePacket("qCRC:0,3fff000"));
    EXPECT_EQ(c.Reply(300), "<timeout>") << "the routine takes its time";
    c.SendRaw(std::string(1, rsp::kInterrupt));
    EXPECT_EQ(c.Reply(5000), "E04") << server_.ErrorOutput();
    EXPECT_TRUE(server_.WaitForError("checksum on the target interrupted", 2000)) << server_.ErrorOutput();
    EXPECT_EQ(c.Request("?"), "S05") << "the core stopped";
    EXPECT_EQ(c.Request("g"), registers);
    EXPECT_EQ(c.Request("m3fff800,800"), area) << "the work area put back";
}

// GDB's checksums with a breakpoint in memory: over its pattern the sum is
// the program's words; from the end of RAM (past the work area) to the top
// of the address space the unmapped range is answered with an error, and
// the bridge serves on.
TEST_F(RspServer, ChecksumsOverABreakpointAndUpToTheTopOfTheAddressSpace) {
    ASSERT_TRUE(Start()) << server_.ErrorOutput();
    RspClient& c = gdb_;
    const std::vector<std::uint8_t> bytes = {0x78, 0x56, 0x34, 0x12, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(c.Request("M1000,8:" + rsp::ToHex(bytes.data(), bytes.size())), "OK");
    EXPECT_EQ(c.Request("Z0,1000,4"), "OK");
    char expect[16];
    std::snprintf(expect, sizeof expect, "C%08x", Crc32(bytes));
    EXPECT_EQ(c.Request("qCRC:1000,8"), expect);
    EXPECT_EQ(c.Request("qCRC:100000,fff00000"), "E01") << server_.ErrorOutput();
    EXPECT_EQ(c.Request("m1000,4"), "78563412") << server_.ErrorOutput();
}

TEST_F(RspServer, UnknownResumeActionIsRefusedAndTheTargetStaysStopped) {
    ASSERT_TRUE(Start()) << server_.ErrorOutput();
    RspClient& c = gdb_;
    EXPECT_EQ(c.Request("Pf=00100000"), "OK");
    for (const char* packet : {"vCont;x", "vCont;r1000,2000", "vCont;c;q", "vCont;t"}) {
        EXPECT_EQ(c.Request(packet, 3000), "E02") << packet;
        // A running target would answer nothing but Ctrl-C.
        EXPECT_EQ(c.Request("pf", 3000), "00100000") << packet << ": the target ran";
    }
}

// Two hardware units: a second Z1 goes on unit 1 (no software breakpoint
// holds it), a third is refused, and the breakpoints still stop the core
// after a monitor reset (whose release turned the units off). Memory holds
// zeros: the core runs through it from 0.
TEST_F(RspServer, TwoHardwareBreakpointsStaySetThroughAReset) {
    ASSERT_TRUE(Start()) << server_.ErrorOutput();
    RspClient& c = gdb_;
    EXPECT_EQ(c.Request("Z1,100,4"), "OK");
    EXPECT_EQ(c.Request("Z1,200,4"), "OK") << "on unit 1";
    EXPECT_EQ(c.Request("Z1,300,4"), "E01") << "both units are in use";
    EXPECT_EQ(c.Request("Z2,1000,4"), "E01") << "no unit left for a watchpoint";
    EXPECT_EQ(c.Request("Z1,100,4"), "OK") << "the same breakpoint again";
    std::string out = c.Request("qRcmd," + rsp::ToHex("reset"));
    EXPECT_EQ(out[0], 'O') << out;
    EXPECT_EQ(c.Reply(), "OK");
    EXPECT_EQ(c.Request("c", 20000), "S05");
    EXPECT_EQ(c.Request("pf"), "00010000") << "stopped at 0x100";
}

// The catch of an undefined instruction whose vector is in ROM holds unit 1
// (unit 0 is busy when it is set). Whatever GDB does next, the core running
// from 0 through the ROM's zeros stops at the vector with SIGILL: before
// the software breakpoint at 0x3000, the Z1 at 0x2000, or the store at
// 0x1000 that hits the watchpoint.
struct UnitCatchCase {
    const char* name;
    // A packet and its reply, or "monitor ..." and a piece of its text.
    std::vector<std::pair<std::string, std::string>> steps;
};

const UnitCatchCase kUnitCatchCases[] = {
    {"MovesToUnit0ForASoftwareBreakpoint",
     {{"Z1,2000,4", "OK"},
      {"monitor catch undef", "(unit 1)"},
      {"z1,2000,4", "OK"},
      {"Z0,3000,4", "OK"}}},
    {"StaysThroughAReset", {{"Z1,2000,4", "OK"}, {"monitor catch undef", "(unit 1)"}, {"monitor reset", "reset"}}},
    {"IsPutBackAfterAStepOnUnit1",
     {{"M1000,4:000080e5", "OK"},  // str r0, [r0]
      {"P0=00100000", "OK"},
      {"Z0,3000,4", "OK"},
      {"Z2,1000,4", "OK"},  // on unit 0: unit 1 serves the pattern
      {"z0,3000,4", "OK"},
      {"monitor catch undef", "(unit 1)"},
      {"Pf=08000000", "OK"},
      {"s", "S05"},
      {"pf", "0c000000"},
      {"Pf=00000000", "OK"}}},
};

class RspUnitCatch : public RspServer, public testing::WithParamInterface<UnitCatchCase> {};

TEST_P(RspUnitCatch, TheVectorStillStopsTheCore) {
    ASSERT_TRUE(Start({}, {{"ARM7SIM_INI", "/dev/null"}, {"ARM7SIM_RAM", "0x1000:0x100000"}, {"ARM7SIM_ROM", "0:0x1000"}}))
        << server_.ErrorOutput();
    for (const auto& [step, expected] : GetParam().steps) {
        if (step.rfind("monitor ", 0) == 0) {
            const std::string text = Monitor(step.substr(8));
            EXPECT_NE(text.find(expected), std::string::npos) << step << ": " << text;
        } else {
            EXPECT_EQ(gdb_.Request(step), expected) << step;
        }
    }
    EXPECT_EQ(gdb_.Request("c"), "S04");
    EXPECT_EQ(gdb_.Request("pf"), "04000000");
}

INSTANTIATE_TEST_SUITE_P(Cases, RspUnitCatch, testing::ValuesIn(kUnitCatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RspServer, KillIsAnsweredThenTheTargetIsReleased) {
    ASSERT_TRUE(Start()) << server_.ErrorOutput();
    RspClient& c = gdb_;
    EXPECT_EQ(c.Request("?"), "S05");
    EXPECT_EQ(c.Request("vKill;1"), "OK");
    EXPECT_TRUE(e2e::EndsWith(server_, 0, 10000));
    EXPECT_NE(server_.Output().find("GDB killed the session"), std::string::npos) << server_.Output();
}

// The target released by "monitor sysdown" runs already: a detach after it
// is answered OK (nothing to resume), and the server ends as after any detach.
TEST_F(RspServer, DetachAfterSystemDownIsAnsweredOk) {
    ASSERT_TRUE(Start()) << server_.ErrorOutput();
    RspClient& c = gdb_;
    EXPECT_EQ(c.Request("?"), "S05");
    EXPECT_NE(Monitor("sysdown"), "<failed>");
    // The core runs: no state to tell.
    const std::string status = Monitor("status");
    EXPECT_NE(status.find(": sys down"), std::string::npos) << status;
    EXPECT_EQ(status.find("Thumb"), std::string::npos) << status;
    EXPECT_EQ(status.find("ARM"), std::string::npos) << status;
    EXPECT_EQ(c.Request("D"), "OK");
    EXPECT_TRUE(e2e::EndsWith(server_, 0, 10000));
    EXPECT_NE(server_.Output().find("GDB detached"), std::string::npos) << server_.Output();
}

TEST(RspSession, InterruptNoAckErrorsAndDetach) {
    e2e::BackgroundProcess server;
    // A spinning program is not needed: after attach the core runs whatever
    // memory holds once resumed, and Ctrl-C must stop it wherever it is.
    const int port = StartServer(server, {"--on-detach", "halt"});
    ASSERT_NE(port, 0) << server.ErrorOutput();
    RspClient c;
    ASSERT_TRUE(c.Connect(port));

    std::string features = c.Request("qSupported:swbreak+;hwbreak+");
    EXPECT_NE(features.find("qXfer:features:read+"), std::string::npos) << features;
    EXPECT_NE(features.find("QStartNoAckMode+"), std::string::npos);
    EXPECT_GE(c.acks(), 1) << "the server acknowledges packets until no-ack mode";
    EXPECT_EQ(c.Request("QStartNoAckMode"), "OK");
    c.set_no_ack();
    int acksBefore = c.acks();

    EXPECT_EQ(c.Request("?"), "S05");
    std::string xml = c.Request("qXfer:features:read:target.xml:0,fff");
    EXPECT_EQ(xml.substr(0, 1), "l") << "the whole description fits one reply";
    EXPECT_NE(xml.find("org.gnu.gdb.arm.core"), std::string::npos);
    EXPECT_EQ(c.Request("g").size(), 168u * 2);
    // Attach leaves the PC at 0.
    EXPECT_EQ(c.Request("pf"), "00000000");
    EXPECT_EQ(c.Request("M1000,4:78563412"), "OK");
    EXPECT_EQ(c.Request("m1000,4"), "78563412");
    EXPECT_EQ(c.Request("m1001,2"), "5634") << "an unaligned read cuts the bytes out of whole words";
    EXPECT_EQ(c.Request("mzz,4"), "E02");
    EXPECT_EQ(c.Request("m1000"), "E02");
    EXPECT_EQ(c.Request("Z0,1001,4"), "E01") << "misaligned ARM breakpoint";
    EXPECT_EQ(c.Request("Z2,1000,4"), "OK") << "a watchpoint on unit 1";
    EXPECT_EQ(c.Request("Z3,2000,4"), "E01") << "one watchpoint at a time";
    EXPECT_EQ(c.Request("z2,1000,4"), "OK");
    EXPECT_EQ(c.Request("Z5,1000,4"), "") << "no such packet";
    EXPECT_EQ(c.Request("Pf=00100000"), "OK");
    EXPECT_EQ(c.Request("pf"), "00100000");
    EXPECT_EQ(c.Request("vCont?"), "vCont;c;C;s;S;t");

    // Run, then Ctrl-C: the stop reply says SIGINT.
    c.SendRaw(rsp::FramePacket("vCont;c"));
    EXPECT_EQ(c.Reply(300), "<timeout>") << "no stop reply while the target runs";
    c.SendRaw(std::string(1, rsp::kInterrupt));
    EXPECT_EQ(c.Reply(), "S02");
    std::string pc = c.Request("pf");
    EXPECT_NE(pc, "00100000") << "the core ran";
    EXPECT_EQ(c.acks(), acksBefore) << "no acknowledgements in no-ack mode";

    std::string out = c.Request("qRcmd," + rsp::ToHex("status"));
    std::vector<std::uint8_t> text;
    ASSERT_EQ(out[0], 'O') << out;
    ASSERT_TRUE(rsp::FromHex(out.substr(1), &text));
    EXPECT_NE(std::string(text.begin(), text.end()).find("halted"), std::string::npos);
    EXPECT_EQ(c.Reply(), "OK");

    out = c.Request("qRcmd," + rsp::ToHex("reset"));
    ASSERT_TRUE(rsp::FromHex(out.substr(1), &text));
    EXPECT_NE(std::string(text.begin(), text.end()).find("target reset"), std::string::npos);
    EXPECT_EQ(c.Reply(), "OK");
    EXPECT_EQ(c.Request("pf"), "00000000") << "reset attaches again with the PC at 0";

    EXPECT_EQ(c.Request("D"), "OK");
    EXPECT_TRUE(e2e::EndsWith(server, 0, 10000));
}

}  // namespace
