// Commands 17 and 18: the fixed answers every interface kind is given.
#include "host/commands.h"
#include "host/messages.h"

namespace host {

AnswerResult HandleName(const CommandRecord&, ResultRecord& out) {
    out.SetText(kProcessorName);
    return AnswerResult::kOk;
}

AnswerResult HandleVersion(const CommandRecord&, ResultRecord& out) {
    out.SetText(kLibraryVersion);
    return AnswerResult::kOk;
}

}  // namespace host
