// The host layer: the library boundary. What it offers to the rest of the
// tree (the exports themselves are declared in include/arm7jtag/arm7jtag.h):
//
//   host/records.h          command and result record accessors
//   host/transfer_status.h  the last background job's outcome (jtagGetLastError)
//   host/result_codes.h     the results the host's handlers add to the engine's
//   host/messages.h         the host's texts
//   host/commands.h         the dispatcher's command handlers
//   host/dispatch.h         DllEntry
//   host/instance.h         instance guard and the two named locks
#pragma once

namespace host {

// Puts every piece of host module data that a test may have changed back
// to its value at load (the instance guard and the locks excepted: they
// belong to the library's lifetime).
void HostResetForTest();

}  // namespace host
