// The six exports of the library linked into this program, for the tools'
// command API (tools::JtagClient) in tests and benchmarks that run the
// library and the simulated board in-process.
#pragma once

#include "arm7jtag/client.h"
#include "tools/common/library.h"

namespace testsupport {

inline tools::Exports InProcessExports() { return arm7jtag_linked_exports(); }

}  // namespace testsupport
