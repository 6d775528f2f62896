// Puts the whole library and the simulated board back to their state at
// load, so every fuzz input starts from the same place: the interface not
// yet opened, a board with a small RAM at 0 and nothing else.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "arm7jtag/arm7jtag.h"

#include "cable/cable.h"
#include "engine/engine.h"
#include "engine/memory.h"
#include "host/host.h"
#include "platform/sim/sim_binding.h"
#include "tests/common/library_reset.h"

namespace fuzz {

// Small enough that re-creating the board per input costs little, large
// enough for every transfer a step may ask for.
inline constexpr std::uint32_t kFuzzRamBytes = 64 * 1024;
// The board's boot code: an idle loop at the reset vector (B .), where a
// board's boot ROM would park the core. While the core idles there the
// driver's waits pass in constant time (a repeat the simulator books at
// once), instead of running the core through empty memory cycle by cycle.
inline const std::vector<std::uint8_t> kIdleLoopAtReset = {0xFE, 0xFF, 0xFF, 0xEA};

inline void ResetLibraryAndBoard() {
    testsupport::ResetLibraryForTest();
    platform::simbind::BindingConfig binding;
    binding.target.ram_base = 0;
    binding.target.ram_size = kFuzzRamBytes;
    platform::simbind::RecreateSimTarget(binding);
    platform::simbind::SimTarget().LoadBytes(0, kIdleLoopAtReset);
}

// Held for the whole of one input, so that the input ends where the next
// begins: the library and the board put back as at load. The reset runs as
// the input ends, not as the next begins, so that whatever an input
// allocated is freed within that input: libFuzzer re-runs every input whose
// allocations and frees do not balance under the leak checker, a full heap
// scan each time. The first input's comes from RequireActiveInstance.
class SessionForInput {
public:
    SessionForInput() = default;
    ~SessionForInput() { ResetLibraryAndBoard(); }
    SessionForInput(const SessionForInput&) = delete;
    SessionForInput& operator=(const SessionForInput&) = delete;
};

// A second process of the same program (libFuzzer's -fork and -jobs modes)
// meets the first one's instance guard and is refused every command; that
// would read as a fault in every input. Give each fuzzing process its own
// ARM7JTAG_OBJECT_SCOPE instead.
inline void RequireActiveInstance() {
    unsigned char in[JTAG_IN_MAX_SIZE] = {};
    unsigned char out[JTAG_OUT_SIZE] = {};
    in[JTAG_IN_KIND] = JTAG_KIND_LPT;
    in[JTAG_IN_CODE] = JTAG_CMD_NAME;
    Dll_Jtag_Entry(in, out);
    std::int32_t status = 0;
    std::memcpy(&status, out + JTAG_OUT_STATUS, sizeof status);
    if (status == 0) {
        ResetLibraryAndBoard();  // the state every input starts from
        return;
    }
    std::fprintf(stderr,
                 "fuzz: another copy of the library holds the instance guard; run each fuzzing "
                 "process with its own ARM7JTAG_OBJECT_SCOPE (no -fork, no -jobs)\n");
    std::exit(2);
}

}  // namespace fuzz
