// Results of the host layer's own handlers, beside the engine's
// (engine/result_codes.h). Code names the host's own results with their
// values; the handlers whose outcomes are not an engine operation's answer
// a family type of their own, which takes its enumerators from Code and
// from the engine's Code. The dispatcher's rows turn them into status and
// message; nothing else does.
#pragma once

#include <cstdint>

#include "engine/result_codes.h"

namespace host {

enum class Code : std::int32_t {
    // Open (command 19).
    kOpenUnknownPortName = -1,  // none of lpt1..lpt3
    kOpenKindRefused = -2,      // the simulator kind
    // Add a memory region (command 85).
    kRegionOverlap = 1,  // overlaps an entry of the map
    kRegionsFull = 2,    // the map holds its most entries
};

constexpr std::int32_t ValueOf(Code c) { return static_cast<std::int32_t>(c); }

// Open: the engine's open of the session, and the host's own refusals.
enum class [[nodiscard]] OpenResult : std::int32_t {
    kOk = engine::ValueOf(engine::Code::kOk),
    kErrNoInterface = engine::ValueOf(engine::Code::kErrNoInterface),
    kErrNoPortAccess = engine::ValueOf(engine::Code::kErrNoPortAccess),
    kOpenUnknownPortName = ValueOf(Code::kOpenUnknownPortName),
    kOpenKindRefused = ValueOf(Code::kOpenKindRefused),
};

// Add a memory region.
enum class [[nodiscard]] RegionResult : std::int32_t {
    kOk = engine::ValueOf(engine::Code::kOk),
    kRegionOverlap = ValueOf(Code::kRegionOverlap),
    kRegionsFull = ValueOf(Code::kRegionsFull),
};

// Answers that cannot fail: name, version, the region listing, the stop
// reason.
enum class [[nodiscard]] AnswerResult : std::int32_t {
    kOk = engine::ValueOf(engine::Code::kOk),
};

}  // namespace host
