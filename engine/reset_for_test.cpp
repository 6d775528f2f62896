#include "engine/engine.h"
#include "engine/memory.h"

namespace engine {

void EngineResetForTest() {
    SessionStateResetForTest();
    HaltResetForTest();
    RegistersResetForTest();
    MemoryResetForTest();
    DccResetForTest();
    ProgressReset();
}

}  // namespace engine
