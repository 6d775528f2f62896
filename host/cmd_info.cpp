// Commands 17 and 18: the fixed answers every interface kind is given.
#include "host/commands.h"
#include "host/messages.h"

namespace host {

std::int32_t HandleName(const CommandRecord&, ResultRecord& out) {
    out.SetText(kProcessorName);
    return 0;
}

std::int32_t HandleVersion(const CommandRecord&, ResultRecord& out) {
    out.SetText(kLibraryVersion);
    return 0;
}

}  // namespace host
