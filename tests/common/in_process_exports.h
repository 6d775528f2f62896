// The six exports of the library linked into the test program itself, for
// the tools' typed client (tools::JtagClient) to drive it in this process.
#pragma once

#include "arm7jtag/arm7jtag.h"
#include "tools/common/library.h"

namespace testsupport {

inline tools::Exports InProcessExports() {
    tools::Exports e;
    e.entry = &Dll_Jtag_Entry;
    e.dbgStatus = &getDbgStatus;
    e.process = &getJtagProcess;
    e.processBreak = &setJtagProcessBreak;
    e.lastError = &jtagGetLastError;
    e.clearLastError = &jtagClearLastError;
    return e;
}

}  // namespace testsupport
