// GDB's "monitor" commands: one table of name, usage and help, which
// "monitor help" lists. A row's handler gets the words after its name.
#pragma once

#include <string>
#include <vector>

#include "tools/arm7jtag-gdbserver/gdb_flash.h"
#include "tools/arm7jtag-gdbserver/gdb_output.h"
#include "tools/arm7jtag-gdbserver/gdb_target.h"
#include "tools/common/status.h"

namespace gdb {

struct MonitorContext {
    GdbTarget& target;
    GdbOutput* output;  // null when semihosting and comms output are not served
    GdbFlash* flash;    // null when the bridge serves no flash
};

// Runs one monitor command line; *text is what GDB's console shows.
void RunMonitorCommand(MonitorContext& context, const std::string& line, std::string* text);

}  // namespace gdb
