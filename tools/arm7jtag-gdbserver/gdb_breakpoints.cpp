// The breakpoint and watchpoint packets: Z0/z0 software, Z1/z1 hardware,
// Z2-Z4 and z2-z4 data watchpoints.
#include "tools/arm7jtag-gdbserver/gdb_server.h"

#include "tools/arm7jtag-gdbserver/packet_args.h"

namespace gdb {

using tools::Status;

// Splits a packet such as "Z0,8000,4" into type, address and kind, all in hex, then passes it to
// the target as a watchpoint or a breakpoint. The first character alone tells insert from remove,
// so the packet must not be empty.
std::string GdbServer::Breakpoint(const std::string& packet) {
    bool insert = packet[0] == 'Z';
    std::vector<std::string> f = Split(packet.substr(1), ',');
    // In GDB's protocol an empty reply means that the packet is not supported.
    if (f.size() < 3 || f[0].size() != 1 || f[0][0] < '0' || f[0][0] > '4') return "";
    std::uint64_t address = 0, kind = 0;
    std::string kindText = f[2].substr(0, f[2].find(';'));  // conditions are not supported
    if (!ParseHex(f[1], &address) || address > 0xFFFFFFFFull || !ParseHex(kindText, &kind)) return kErrorArgs;
    if (f[0] != "0" && f[0] != "1") {  // Z2 write, Z3 read, Z4 access: the kind is the length
        const auto type = static_cast<WatchType>(f[0][0] - '0');
        const auto a = static_cast<std::uint32_t>(address);
        // The range may end at the top of the address space but not wrap: at 0xFFFFFFFC a length
        // of 4 passes and 5 does not.
        if (kind == 0 || kind > 0x100000000ull - address) return kErrorArgs;
        const auto n = static_cast<std::uint32_t>(kind);
        Status w = insert ? target_.InsertWatch(type, a, n) : target_.RemoveWatch(type, a, n);
        return w ? "OK" : Error(w);
    }
    BreakType type = f[0] == "0" ? BreakType::Software : BreakType::Hardware;
    // Only inserting is refused; removals and software breakpoints still go to the target.
    if (insert && type == BreakType::Hardware && output_ != nullptr && output_->holds_hardware_unit())
        return Error(Status::Fail("the hardware breakpoint catches the read-only SWI vector for semihosting"));
    Status s = insert ? target_.InsertBreak(type, static_cast<std::uint32_t>(address), static_cast<int>(kind))
                      : target_.RemoveBreak(type, static_cast<std::uint32_t>(address), static_cast<int>(kind));
    return s ? "OK" : Error(s);
}

}  // namespace gdb
