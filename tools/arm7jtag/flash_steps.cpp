#include "tools/arm7jtag/flash_steps.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "base/numbers.h"
#include "tools/common/target_memory.h"

namespace cli {

using tools::Status;

StepBuilder DeclareFlash(CLI::App& app) {
    struct Args {
        std::vector<std::string> words;
        std::string address;
        bool all = false, noVerify = false;
    };
    auto a = std::make_shared<Args>();
    app.add_option("words", a->words, "info | erase ADDR LEN | erase --all | write FILE");
    app.add_flag("--all", a->all, "erase: the whole part");
    app.add_option("--address", a->address, "write: where a raw binary goes (an ELF brings its own addresses)");
    app.add_flag("--no-verify", a->noVerify, "write: do not read the flash back");
    return [a](StepContext& context, Step* step, std::string* error) {
        const std::vector<std::string>& w = a->words;
        const std::string action = w.empty() ? "" : w[0];
        if (action == "info" && w.size() == 1) {
            step->run = [](Session& s) { return s.FlashInfo(); };
            return true;
        }
        if (action == "erase" && a->all && w.size() == 1) {
            step->run = [](Session& s) { return s.FlashEraseAll(); };
            return true;
        }
        if (action == "erase" && !a->all && w.size() == 3) {
            std::uint32_t address = 0;
            if (!context.Address(w[1], "flash erase", &address, error)) return false;
            const auto length = base::ParseU32(w[2]);
            if (!length || *length == 0 || !tools::RangeFits(address, *length)) {
                *error = "flash erase: bad length " + w[2];
                return false;
            }
            step->run = [address, n = *length](Session& s) { return s.FlashErase(address, n); };
            return true;
        }
        if (action == "write" && w.size() == 2) {
            std::optional<std::uint32_t> raw = 0;
            if (!a->address.empty() && !(raw = base::ParseU32(a->address))) {
                *error = "flash write: bad address " + a->address;
                return false;
            }
            auto image = std::make_shared<tools::Image>();
            if (Status st = tools::LoadImageFile(w[1], *raw, image.get()); !st) {
                *error = "flash write: " + st.message();
                return false;
            }
            if (!image->elf && a->address.empty()) {
                *error = "flash write: " + w[1] + " is a raw binary: give its flash address with --address";
                return false;
            }
            if (image->elf) context.RememberProgram(*image);
            step->run = [image, verify = !a->noVerify](Session& s) { return s.FlashWrite(*image, verify); };
            return true;
        }
        *error =
            "flash: expected 'flash info', 'flash erase ADDR LEN', 'flash erase --all' or "
            "'flash write FILE [--address A] [--no-verify]'";
        return false;
    };
}

}  // namespace cli
