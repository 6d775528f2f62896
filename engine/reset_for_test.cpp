#include "engine/engine.h"
#include "engine/memory.h"
#include "engine/routine_call.h"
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
    RoutineResetForTest();
    ScanChainResetForTest();
}

}  // namespace engine
