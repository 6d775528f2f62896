// Arbitrary bytes from a GDB peer: the packet framing, and every packet it
// yields handled by the bridge against the library and the simulated board
// in this process, as one connection would see them.
//
// The first byte of the input sets the size of the pieces the bytes arrive
// in (a stream read gives them in any split, low six bits) and whether the
// target is attached first (bit 7; without it every target command meets a
// library that has no session, which is fast to fuzz and must answer too).
// Each reply must frame and decode back to itself.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "arm7jtag/arm7jtag.h"
#include "tests/common/in_process_exports.h"
#include "tests/fuzz/harness/session_reset.h"
#include "tools/arm7jtag-gdbserver/gdb_server.h"
#include "tools/arm7jtag-gdbserver/gdb_target.h"
#include "tools/arm7jtag-gdbserver/rsp_framing.h"
#include "tools/common/jtag_client.h"

namespace {

void CheckRoundTrip(const std::string& reply, bool binary) {
    rsp::PacketDecoder decoder;
    std::vector<rsp::Event> events;
    const std::string framed = rsp::FramePacket(reply, binary);
    decoder.Feed(framed.data(), framed.size(), &events);
    if (events.size() != 1 || events[0].kind != rsp::EventKind::Packet || events[0].payload != reply) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RequireActiveInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const fuzz::SessionForInput session;
    tools::JtagClient client(testsupport::InProcessExports());
    constexpr std::uint8_t kAttachFirst = 0x80;
    if ((data[0] & kAttachFirst) != 0 && (!client.Open("lpt1", 0) || !client.Attach(false)))
        std::abort();  // the board always answers
    gdb::GdbTarget target(client);
    gdb::GdbServer server(target, gdb::ServerOptions{});

    const std::size_t piece = 1 + data[0] % 64;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t n = size - 1;
    rsp::PacketDecoder decoder;
    bool running = false;
    for (std::size_t at = 0; at < n; at += piece) {
        std::vector<rsp::Event> events;
        decoder.Feed(bytes + at, std::min(piece, n - at), &events);
        for (const rsp::Event& e : events) {
            if (e.kind == rsp::EventKind::Interrupt && running) {
                (void)target.Interrupt();
                running = false;
                continue;
            }
            if (e.kind != rsp::EventKind::Packet || running) continue;
            std::string reply;
            bool binary = false, resumed = false;
            server.Handle(e.payload, &reply, &binary, &resumed);
            if (resumed) {
                running = true;
                continue;
            }
            CheckRoundTrip(reply, binary);
        }
        if (running) {
            bool stopped = false;
            (void)target.Poll(&stopped);
            if (stopped) running = false;
        }
    }
    if (running) (void)target.Interrupt();
    return 0;
}
