#include "tools/common/verify.h"

#include <cstdio>
#include <string>
#include <vector>

#include "base/numbers.h"
#include "tools/common/target_memory.h"

namespace tools {

namespace {

// The user's progress display, with the read-back shown as "verify".
class VerifyProgress : public TransferObserver {
public:
    explicit VerifyProgress(TransferObserver& outer) : outer_(outer) {}
    void Begin(const std::string&) override { outer_.Begin("verify"); }
    void Progress(int percent) override { outer_.Progress(percent); }
    void End(bool ok) override { outer_.End(ok); }
    bool BreakRequested() override { return outer_.BreakRequested(); }

private:
    TransferObserver& outer_;
};

}  // namespace

Status VerifyTarget(JtagClient& client, std::uint32_t address, const std::uint8_t* bytes, std::uint32_t length) {
    std::vector<std::uint8_t> back;
    TransferObserver* outer = client.observer();
    Status s;
    if (outer != nullptr) {
        VerifyProgress progress(*outer);
        client.set_observer(&progress);
        s = ReadTarget(client, address, length, &back);
        client.set_observer(outer);
    } else {
        s = ReadTarget(client, address, length, &back);
    }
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
