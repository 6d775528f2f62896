// a7_exit_host: a host program that leaves while the library is busy.
// Loads the library by path, opens LPT1, attaches, then does what its mode
// says and returns from main without waiting for anything:
//
//   a7_exit_host <library> read <ms>          starts a 1 MiB background read,
//                                              returns <ms> later
//   a7_exit_host <library> read-unload <ms>   the same, unloading the library
//                                              first (<ms> after the start)
//   a7_exit_host <library> thumb              runs a Thumb loop, has a read
//                                              refused, returns
//   a7_exit_host <library> thumb-unload       the same, unloading first
//
// Its exit code names the first step that went wrong, 0 when none did; a
// crash at exit shows as a signal or an exception code instead.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/abi/host/library.h"

namespace {

constexpr std::int32_t kReadBytes = 1 << 20;
// Static storage: the host's buffer stays valid through the host's own exit,
// so whatever happens to it is the library's doing.
std::uint8_t g_buffer[kReadBytes];

// ARM code at kLoopBase that enters a Thumb loop: ADD r0, pc, #1 (r0 =
// kLoopBase + 9), BX r0, then B . in Thumb at kLoopBase + 8.
constexpr std::uint32_t kLoopBase = 0x1000;
constexpr std::uint8_t kThumbLoopProgram[] = {
    0x01, 0x00, 0x8F, 0xE2,  // ADD r0, pc, #1
    0x10, 0xFF, 0x2F, 0xE1,  // BX r0
    0xFE, 0xE7, 0xFE, 0xE7,  // B . (Thumb), twice
};

struct Host {
    abitest::Library& lib;
    abitest::Records r;

    std::int32_t Send(std::int32_t code) {
        r.Command(JTAG_KIND_LPT, code);
        lib.entry(r.in, r.out);
        return r.Status();
    }
    void Put(std::size_t offset, std::int32_t v) { abitest::Records::Put(r.in, offset, v); }
    void PutPointer(std::size_t offset, const void* p) {
        Put(offset, static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(p)));
    }
    void Clear() { std::memset(r.in, 0, sizeof r.in); }
};

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <library> read|read-unload <ms> | thumb|thumb-unload\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[2];
    const int delay = argc > 3 ? std::atoi(argv[3]) : 0;
    abitest::Library lib(argv[1]);
    if (!lib.Loaded() || !lib.Complete()) return 3;
    Host h{lib, {}};
    std::memcpy(h.r.in + JTAG_OPEN_PORT_NAME, "lpt1", 5);
    if (h.Send(JTAG_CMD_OPEN) != 0) return 4;
    h.Clear();
    if (h.Send(JTAG_CMD_ATTACH) != 0) return 5;

    if (mode == "read" || mode == "read-unload") {
        h.Clear();
        h.PutPointer(JTAG_READ_DESTINATION, g_buffer);
        h.Put(JTAG_READ_ADDRESS, 0);
        h.Put(JTAG_READ_LENGTH, kReadBytes);
        if (h.Send(JTAG_CMD_READ_MEM) != 0) return 6;
        SleepMs(delay);
        if (lib.lastError() != JTAG_JOB_NONE) return 7;  // the job had to be still running
        if (mode == "read-unload") lib.Unload();
        return 0;
    }
    if (mode == "thumb" || mode == "thumb-unload") {
        h.Clear();
        h.Put(JTAG_WRITE_VERIFY, 0);
        h.Put(JTAG_WRITE_ADDRESS, static_cast<std::int32_t>(kLoopBase));
        h.PutPointer(JTAG_WRITE_SOURCE, kThumbLoopProgram);
        h.Put(JTAG_WRITE_LENGTH, sizeof kThumbLoopProgram);
        h.Put(JTAG_WRITE_WIDTH, JTAG_WIDTH_CONTIGUOUS);
        if (h.Send(JTAG_CMD_WRITE_MEM) != 0) return 8;
        h.Clear();
        std::memcpy(h.r.in + JTAG_SET_REG_NAME, "pc", 3);
        h.Put(JTAG_SET_REG_VALUE, static_cast<std::int32_t>(kLoopBase));
        if (h.Send(JTAG_CMD_SET_REG) != 0) return 9;
        h.Clear();
        if (h.Send(JTAG_CMD_RUN) != 0) return 10;
        SleepMs(5);
        h.Clear();
        h.PutPointer(JTAG_READ_DESTINATION, g_buffer);
        h.Put(JTAG_READ_LENGTH, 16);
        if (h.Send(JTAG_CMD_READ_MEM) == 0) return 11;  // refused while the core runs
        if ((lib.query(0) & JTAG_STATUS_THUMB) == 0) return 12;
        if (mode == "thumb-unload") lib.Unload();
        return 0;
    }
    return 2;
}
