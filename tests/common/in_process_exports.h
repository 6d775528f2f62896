// The six exports of the library linked into this program, for the tools'
// command API (tools::JtagClient) in tests and benchmarks that run the
// library and the simulated board in-process.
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
