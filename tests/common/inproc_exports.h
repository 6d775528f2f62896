// The six exports of the library linked into this program, as the tools'
// loader would hand them over: for tests and benchmarks that drive the
// tools' own code (tools::JtagClient) against the in-process library.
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
