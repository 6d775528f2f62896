// The register packets: g and G the whole file, p and P one register, in
// the layout of the target description.
#include "tools/arm7jtag-gdbserver/gdb_server.h"

#include "tools/arm7jtag-gdbserver/packet_args.h"
#include "tools/arm7jtag-gdbserver/target_xml.h"

namespace gdb {

using tools::Status;

// Answers g from the target's register snapshot, which stays cached until a write or a run drops
// it, so repeated reads cost no commands.
std::string GdbServer::ReadRegisters() {
    CoreRegisters r{};
    Status s = target_.Registers(&r);
    if (!s) return Error(s);
    return EncodeRegisters(r, target_.big_endian());
}

// Checks the whole packet before touching the target; bytes past the last register are ignored. A
// write that fails midway returns at once, leaving the earlier registers changed.
std::string GdbServer::WriteRegisters(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    std::size_t total = 0;
    for (int i = 0; i < kRegCount; ++i) total += static_cast<std::size_t>(RegisterSize(i));
    if (!rsp::FromHex(hex, &bytes) || bytes.size() < total) return kErrorArgs;
    CoreRegisters now{};
    Status s = target_.Registers(&now);
    if (!s) return Error(s);
    std::size_t off = 0;
    for (int i = 0; i < kRegCount; ++i) {
        // Only the registers that changed are written: each costs commands.
        if (const auto index = CoreIndex(i)) {
            const std::uint32_t v = DecodeRegister(i, bytes.data() + off, target_.big_endian());
            // The pc in this snapshot is the one GDB was shown, so a pc sent back unchanged is not
            // written.
            if (v != now[*index]) {
                s = target_.WriteRegister(i, v);
                if (!s) return Error(s);
            }
        }
        // Registers without a core index still take up bytes in the packet, so the offset moves
        // past them too.
        off += static_cast<std::size_t>(RegisterSize(i));
    }
    return "OK";
}

std::string GdbServer::ReadRegister(const std::string& args) {
    std::uint64_t n = 0;
    if (!ParseHex(args, &n) || n >= static_cast<std::uint64_t>(kRegCount)) return kErrorArgs;
    const int regno = static_cast<int>(n);
    CoreRegisters r{};
    // Other registers are encoded from the zeroed r without asking the target.
    if (CoreIndex(regno)) {
        Status s = target_.Registers(&r);
        if (!s) return Error(s);
    }
    return EncodeRegister(regno, r, target_.big_endian());
}

std::string GdbServer::WriteRegister(const std::string& args) {
    std::size_t eq = args.find('=');
    std::uint64_t n = 0;
    std::vector<std::uint8_t> bytes;
    // The number is range-checked before it is narrowed and used for the size, which must match
    // exactly: "f=00800000" sets pc to 0x8000 on a little-endian target.
    if (eq == std::string::npos || !ParseHex(args.substr(0, eq), &n) || n >= static_cast<std::uint64_t>(kRegCount) ||
        !rsp::FromHex(args.substr(eq + 1), &bytes) ||
        bytes.size() != static_cast<std::size_t>(RegisterSize(static_cast<int>(n))))
        return kErrorArgs;
    const int regno = static_cast<int>(n);
    Status s = target_.WriteRegister(regno, DecodeRegister(regno, bytes.data(), target_.big_endian()));
    return s ? "OK" : Error(s);
}

}  // namespace gdb
