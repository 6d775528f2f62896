#include "tools/common/verify.h"

#include <cstdio>
#include <vector>

#include "base/numbers.h"
#include "tools/common/target_memory.h"

namespace tools {

Status VerifyTarget(JtagClient& client, std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) {
    std::vector<std::uint8_t> back;
    Status s = ReadTarget(client, address, length, &back);
    if (!s) return Status::Fail("verify: " + s.message());
    for (std::uint32_t i = 0; i < length; ++i) {
        if (back[i] == bytes[i]) continue;
        char text[96];
        std::snprintf(text, sizeof text, "verify failed at %s: the target holds 0x%02x, 0x%02x was sent",
                      base::Hex32(address + i).c_str(), back[i], bytes[i]);
        return Status::Fail(text);
    }
    return Status::Ok();
}

}  // namespace tools
