// What a failed attach may add for the user: the target answers on the
// chain but its core would not stop.
#pragma once

#include "tools/common/jtag_client.h"

namespace cli {

// `failed` (the attach's failure) with a hint line when the EmbeddedICE
// logic answers (its comms control shows the ARM7TDMI's version) while the
// core is not in debug state: the attach's stop is a breakpoint on the next
// fetch, which a core whose every fetch aborts (nothing mapped at the
// exception vectors) never reaches. Otherwise `failed` as it is.
tools::Status WithAttachHint(tools::JtagClient& client, const tools::Status& failed);

}  // namespace cli
