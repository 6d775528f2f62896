// Puts the cable layer back to its state at library load, for tests that
// run many sessions in one process.
#include "cable/state.h"

namespace cable {

// Each file that owns globals resets them beside their definitions, from
// the same constants their definitions use.
void CableResetForTest(bool portAccessArranged) {
    PortResetForTest();
    OpenResetForTest(portAccessArranged);
    SenseResetForTest();
    TapResetForTest();
    LptIniResetForTest();
    ResetLinesResetForTest();
    CableKindResetForTest();
    ChainResetForTest();
    AdapterResetForTest();
    FastBracketResetForTest();
    LeanClocksResetForTest();
}

}  // namespace cable
