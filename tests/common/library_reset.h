// Puts the library's module data back to its state at load, for tests and
// benchmarks that run many sessions in one process. Each layer's reset is
// made of the resets of the files that own its globals, which assign the
// same constants the globals' definitions use; the test layer_resets
// (tests/unit/resets) fails when a layer's reset misses one.
#pragma once

#include "cable/cable.h"
#include "engine/engine.h"
#include "host/host.h"

namespace testsupport {

// The layers below the host, for programs that link no host layer. With
// portAccessArranged, port access counts as arranged, as after an earlier
// successful open in the same process.
inline void ResetEngineAndCableForTest(bool portAccessArranged = true) {
    cable::CableResetForTest(portAccessArranged);
    engine::EngineResetForTest();
}

// Every layer: cable, engine and host.
inline void ResetLibraryForTest(bool portAccessArranged = true) {
    ResetEngineAndCableForTest(portAccessArranged);
    host::HostResetForTest();
}

}  // namespace testsupport
