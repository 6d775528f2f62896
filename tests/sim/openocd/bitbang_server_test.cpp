// arm7sim-bitbang as a program: clients that quit or vanish, and boards it
// must refuse to build (regions, files and ELF images too large or
// malformed), each refused with a message and exit status 2.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <regex>

#include "process.h"
#include "tests/common/elf_builder.h"

namespace {

const std::string kServer = ARM7SIM_BITBANG_EXE;
constexpr int kTimeoutMs = 60000;

// A remote-bitbang client on loopback.
class Client : public e2e::LoopbackClient {
public:
    bool Send(const std::string& bytes) {
        return send(fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    // Up to n bytes within timeoutMs; "" when the server closed or said nothing.
    std::string Read(std::size_t n, int timeoutMs) {
        std::string got;
        while (got.size() < n) {
            pollfd p{fd(), POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) break;
            char buf[4096];
            const ssize_t r = recv(fd(), buf, std::min(sizeof buf, n - got.size()), 0);
            if (r <= 0) break;
            got.append(buf, static_cast<std::size_t>(r));
        }
        return got;
    }
    // True when the server has closed this connection.
    bool ClosedByServer(int timeoutMs) {
        pollfd p{fd(), POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char c;
        return recv(fd(), &c, 1, 0) == 0;
    }
};

// The server on a free port; the port, or 0 when it did not start or did
// not say it listens on address.
int StartServer(e2e::BackgroundProcess& server, std::vector<std::string> args = {},
                const std::string& address = "127.0.0.1") {
    args.insert(args.begin(), {kServer, "--port", "0"});
    if (!server.Start(args, {})) return 0;
    std::smatch m;
    const std::string line = server.ReadLine(20000);
    if (!std::regex_search(
            line, m, std::regex("listening on " + std::regex_replace(address, std::regex("\\."), "\\.") + ":(\\d+)")))
        return 0;
    return std::stoi(m[1].str());
}

// TDO as the board answers a read ('0' or '1').
bool AnswersARead(int port, const char* address = "127.0.0.1") {
    Client c;
    if (!c.Connect(port, address) || !c.Send("R")) return false;
    const std::string reply = c.Read(1, 5000);
    return reply == "0" || reply == "1";
}

TEST(BitbangServer, QuitEndsTheConnectionNotTheServer) {
    e2e::BackgroundProcess server;
    const int port = StartServer(server);
    ASSERT_GT(port, 0) << server.ErrorOutput();
    for (int session = 0; session < 3; ++session) {
        // As OpenOCD ends every session: requests, then 'Q'.
        Client c;
        ASSERT_TRUE(c.Connect(port)) << "session " << session;
        ASSERT_TRUE(c.Send("0R4R0Q"));
        EXPECT_EQ(c.Read(2, 5000).size(), 2u) << "session " << session;
        EXPECT_TRUE(c.ClosedByServer(5000)) << "Q closes the connection";
    }
    EXPECT_TRUE(server.Running()) << server.ErrorOutput();
    EXPECT_TRUE(AnswersARead(port));
}

TEST(BitbangServer, OnceEndsTheServerWithTheFirstClient) {
    e2e::BackgroundProcess server;
    const int port = StartServer(server, {"--once"});
    ASSERT_GT(port, 0) << server.ErrorOutput();
    Client c;
    ASSERT_TRUE(c.Connect(port));
    ASSERT_TRUE(c.Send("RQ"));
    EXPECT_EQ(c.Read(1, 5000).size(), 1u);
    EXPECT_TRUE(e2e::EndsWith(server, 0, 10000));
}

TEST(BitbangServer, SurvivesAClientThatVanishesMidReply) {
    e2e::BackgroundProcess server;
    const int port = StartServer(server);
    ASSERT_GT(port, 0) << server.ErrorOutput();
    // More reads than one receive takes, and the client gone before the
    // answers: the later answers go to a closed socket.
    for (int k = 0; k < 5; ++k) {
        Client c;
        ASSERT_TRUE(c.Connect(port));
        ASSERT_TRUE(c.Send(std::string(16384, 'R')));
        c.Close();
        usleep(200 * 1000);
        ASSERT_TRUE(server.Running()) << "round " << k << ": " << server.ErrorOutput();
    }
    EXPECT_TRUE(AnswersARead(port)) << "the next client is served";
}

TEST(BitbangServer, AClientThatNeverReadsIsDroppedAndTheTimeLimitHolds) {
    e2e::BackgroundProcess server;
    const int port = StartServer(server, {"--timeout", "3"});
    ASSERT_GT(port, 0) << server.ErrorOutput();
    // Reads requested by the thousand, answers never read: the server's
    // sends find the window full. Bounded in bytes and in time.
    Client c;
    ASSERT_TRUE(c.Connect(port, "127.0.0.1", 4096));
    const std::size_t sent = e2e::SendWithoutReading(c.fd(), std::string(4096, 'R'), 64u << 20, 2000);
    EXPECT_GT(sent, 0u);
    EXPECT_TRUE(e2e::EndsWith(server, 2, 10000))
        << "a client that does not read must not keep the server past --timeout";
    EXPECT_NE(server.ErrorOutput().find("read none of its answers"), std::string::npos) << server.ErrorOutput();
}

TEST(BitbangServer, BindsTheAddressItIsGiven) {
    e2e::BackgroundProcess server;
    const int port = StartServer(server, {"--bind", "127.0.0.2"}, "127.0.0.2");
    ASSERT_GT(port, 0) << server.ErrorOutput();
    EXPECT_TRUE(AnswersARead(port, "127.0.0.2"));
    EXPECT_LT(e2e::ConnectLoopback(port, "127.0.0.1"), 0) << "listens on the address given alone";
    EXPECT_EQ(server.ErrorOutput().find("warning"), std::string::npos) << "a loopback address warns of nothing";
}

TEST(BitbangServer, RefusesABindAddressThatIsNone) {
    const e2e::ProcessResult r = e2e::RunProcess({kServer, "--port", "0", "--bind", "127.0.0"}, {}, kTimeoutMs);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("'127.0.0' is not an IPv4 address"), std::string::npos) << r.err;
}

struct Refusal {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(BitbangServer, RefusesBoardsItCannotBuild) {
    // 65,535 segments over the whole RAM: refused as overlapping after one
    // pass over the headers, not loaded byte by byte.
    testelf::ElfBuilder overlapping;
    overlapping.segments.assign(65535, testelf::SegmentDef{0, {}, 0x100000});
    overlapping.segments[0] = testelf::SegmentDef{0, {1, 2, 3, 4}, 0x100000 - 4};
    const std::string overlapElf = WriteFile("bb_overlap.elf", overlapping.Build());
    testelf::ElfBuilder headerless;  // no program headers: nothing says what to load
    const std::string headerlessElf = WriteFile("bb_headerless.elf", headerless.Build());
    const std::string huge = testing::TempDir() + "bb_huge.bin";
    ASSERT_TRUE(e2e::MakeSparseFile(huge, 5ull << 30));

    const Refusal cases[] = {
        {"RAM of 2 GiB", {"--ram", "0:0x80000000"}, "0x80000000"},
        {"ROM of 2 GiB", {"--rom", "0x80000000:0x80000000"}, "0x80000000"},
        {"overlapping segments", {"--image", overlapElf}, "overlap"},
        {"no program headers", {"--image", headerlessElf}, "program headers"},
        {"file over 4 GiB", {"--image", huge + "@0"}, "too large"},
        {"malformed option", {"--ram", "0:zz"}, "--ram"},
        {"ROM over the RAM", {"--rom", "0:0x100"}, "overlapping"},
        {"IRQ timer over the RAM", {"--ram", "0x0F000000:0x1000", "--irq", "1"}, "IRQ timer window"},
        {"flash over the RAM", {"--flash", "am29lv160db@0x80000"}, "flash region 0x00080000:0x00200000 overlaps"},
        {"unknown flash part", {"--flash", "am29f040@0"}, "--flash"},
        {"flash file of another size", {"--flash", "am29lv160db@0x01000000,file=" + overlapElf}, "bytes, the part"},
    };
    for (const Refusal& c : cases) {
        std::vector<std::string> argv = {kServer, "--port", "0", "--timeout", "20"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const e2e::ProcessResult r = e2e::RunProcess(argv, {}, kTimeoutMs);
        EXPECT_FALSE(r.timedOut) << c.name;
        EXPECT_EQ(r.exitCode, 2) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out.find("listening"), std::string::npos) << c.name << ": the board was served";
    }
    std::remove(huge.c_str());
}

#if !defined(__SANITIZE_ADDRESS__)
// A file the host cannot hold (here: the address space limited below its
// size) is refused like one that is too large, not by an abort.
TEST(BitbangServer, RefusesAnImageItHasNoMemoryFor) {
    const std::string big = testing::TempDir() + "bb_big.bin";
    ASSERT_TRUE(e2e::MakeSparseFile(big, 600ull << 20));
    const e2e::ProcessResult r = e2e::RunProcess(
        e2e::WithMemoryLimit({kServer, "--port", "0", "--timeout", "20", "--image", big + "@0"}, 400 << 10), {},
        kTimeoutMs);
    std::remove(big.c_str());
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("not enough memory"), std::string::npos) << r.err;
}
#endif

}  // namespace
