// The values the public header gives hosts are the ones the library works
// with: a host that reads the status word, names a region property, expects
// a background job or writes a breakpoint pattern of its own sees what the
// engine and the worker mean.
#include <string_view>

#include "arm7jtag/arm7jtag.h"
#include "cable/lpt_ini.h"
#include "engine/breakpoints.h"
#include "engine/memory_map.h"
#include "engine/session_state.h"
#include "host/worker.h"

static_assert(JTAG_SESSION_NONE == engine::SESSION_NONE);
static_assert(JTAG_SESSION_OPENING == engine::SESSION_OPENING);
static_assert(JTAG_SESSION_SYSDOWN == engine::SESSION_SYSDOWN);
static_assert(JTAG_SESSION_ATTACHED == engine::SESSION_ATTACHED);
static_assert(JTAG_SESSION_STOPPED == engine::SESSION_STOPPED);
static_assert(JTAG_SESSION_RUNNING == engine::SESSION_RUNNING);
static_assert(JTAG_REGION_READ_ONLY == engine::kRegionReadOnly);
static_assert(JTAG_REGION_WRITE_ONLY == engine::kRegionWriteOnly);
static_assert(JTAG_REGION_READ_WRITE == engine::kRegionReadWrite);
static_assert(JTAG_BACKGROUND_BYTES == host::kBackgroundBytes);
static_assert(std::string_view(JTAG_LPT_INI_VARIABLE) == cable::kLptIniVariable);
static_assert(JTAG_BREAK_PATTERN == engine::kBreakPattern);
static_assert(JTAG_BREAK_PATTERN_BYTE == engine::kBreakByte);
