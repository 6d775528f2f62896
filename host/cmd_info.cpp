// Commands 17 and 18: the fixed answers every interface kind is given.
#include "engine/result_codes.h"
#include "host/commands.h"
#include "host/messages.h"

namespace host {

std::int32_t HandleName(const CommandRecord&, ResultRecord& out) {
    out.SetText(kProcessorName);
    return engine::kOk;
}

std::int32_t HandleVersion(const CommandRecord&, ResultRecord& out) {
    out.SetText(kLibraryVersion);
    return engine::kOk;
}

}  // namespace host
