// The resume packets: c, C, s, S and vCont, with a resume address where GDB
// gives one.
#include "tools/arm7jtag-gdbserver/gdb_server.h"

#include "tools/arm7jtag-gdbserver/packet_args.h"
#include "tools/arm7jtag-gdbserver/target_xml.h"

namespace gdb {

using tools::Status;

bool GdbServer::Resume(const std::string& packet, std::string* error) {
    bool step = false;
    std::string addressText;
    if (packet.rfind("vCont;", 0) == 0) {
        // All-stop with one thread: a step action anywhere means a step. An
        // action we do not know resumes nothing.
        bool resume = false;
        for (const std::string& action : Split(packet.substr(6), ';')) {
            const char a = action.empty() ? '\0' : action[0];
            if (a == 's' || a == 'S')
                step = resume = true;
            else if (a == 'c' || a == 'C')
                resume = true;
            else if (a != 't') {
                *error = kErrorArgs;
                return false;
            }
        }
        if (!resume) {
            *error = kErrorArgs;
            return false;
        }
    } else {
        step = packet[0] == 's' || packet[0] == 'S';
        // c ADDR / s ADDR resume at ADDR; C sig;ADDR and S sig;ADDR likewise.
        std::string rest = packet.substr(1);
        if (packet[0] == 'C' || packet[0] == 'S') {
            std::size_t semi = rest.find(';');
            rest = semi == std::string::npos ? std::string() : rest.substr(semi + 1);
        }
        addressText = rest;
    }
    if (!addressText.empty()) {
        std::uint64_t a = 0;
        if (!ParseHex(addressText, &a) || a > 0xFFFFFFFFull) {
            *error = kErrorArgs;
            return false;
        }
        Status s = target_.WriteRegister(kRegPc, static_cast<std::uint32_t>(a));
        if (!s) {
            *error = Error(s);
            return false;
        }
    }
    Status s = output_ != nullptr ? output_->BeforeResume() : Status::Ok();
    if (s) s = step ? target_.StartStep() : target_.Resume();
    if (!s) {
        *error = Error(s);
        return false;
    }
    stepping_ = step;
    return true;
}

}  // namespace gdb
