// Puts the whole library and the simulated board back to their state at
// load, so every fuzz input starts from the same place: the interface not
// yet opened, a board with a small RAM at 0 and nothing else.
#pragma once

#include <cstdint>

#include "cable/cable.h"
#include "engine/engine.h"
#include "engine/memory.h"
#include "host/host.h"
#include "platform/sim/sim_binding.h"

namespace fuzz {

// Small enough that re-creating the board per input costs little, large
// enough for every transfer a step may ask for.
inline constexpr std::uint32_t kFuzzRamBytes = 64 * 1024;

inline void ResetLibraryAndBoard() {
    engine::EngineResetForTest();
    engine::MemoryResetForTest();
    cable::CableResetForTest(true);  // port access as after a first open
    host::HostResetForTest();
    platform::simbind::BindingConfig binding;
    binding.target.ram_base = 0;
    binding.target.ram_size = kFuzzRamBytes;
    platform::simbind::RecreateSimTarget(binding);
}

}  // namespace fuzz
