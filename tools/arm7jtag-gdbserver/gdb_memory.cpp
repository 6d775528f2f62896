// The memory packets: m reads, M and X (binary) writes.
#include "tools/arm7jtag-gdbserver/gdb_server.h"

#include "tools/arm7jtag-gdbserver/packet_args.h"

namespace gdb {

using tools::Status;

std::string GdbServer::ReadMemory(const std::string& args) {
    std::uint32_t address = 0, length = 0;
    if (!ParseAddressLength(args, &address, &length)) return kErrorArgs;
    if (length > kPacketSize / 2) length = kPacketSize / 2;
    std::vector<std::uint8_t> bytes;
    Status s = target_.ReadMemory(address, length, &bytes);
    if (!s) return Error(s);
    return rsp::ToHex(bytes.data(), bytes.size());
}

std::string GdbServer::WriteMemory(const std::string& args, bool binary) {
    std::size_t colon = args.find(':');
    std::uint32_t address = 0, length = 0;
    if (colon == std::string::npos || !ParseAddressLength(args.substr(0, colon), &address, &length)) return kErrorArgs;
    std::vector<std::uint8_t> bytes;
    std::string data = args.substr(colon + 1);
    if (binary)
        bytes.assign(data.begin(), data.end());
    else if (!rsp::FromHex(data, &bytes))
        return kErrorArgs;
    if (bytes.size() != length) return kErrorArgs;
    if (output_ != nullptr) output_->NoteWrite(address, length);
    Status s = target_.WriteMemory(address, bytes);
    return s ? "OK" : Error(s);
}

}  // namespace gdb
