#include "engine/breakpoints.h"
#include "engine/memory.h"
#include "engine/memory_abort.h"
#include "engine/memory_map.h"

namespace engine {

void MemoryResetForTest() {
    MemMapResetForTest();
    BreakpointsResetForTest();
    AbortGuardForget();
}

}  // namespace engine
