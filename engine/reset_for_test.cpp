#include "engine/engine.h"
#include "engine/memory.h"
#include "engine/units.h"

namespace engine {

void EngineResetForTest() {
    SessionStateResetForTest();
    HaltResetForTest();
    RegistersResetForTest();
    MemoryResetForTest();
    DccResetForTest();
    ProgressReset();
    UnitsResetForTest();
}

}  // namespace engine
