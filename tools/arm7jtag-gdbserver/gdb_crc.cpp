#include "tools/arm7jtag-gdbserver/gdb_server.h"

#include <algorithm>
#include <cstdio>

#include "base/numbers.h"
#include "tools/arm7jtag-gdbserver/packet_args.h"
#include "tools/common/target_crc.h"

namespace gdb {

using tools::Status;

namespace {

// A checksum over a long range reads it in pieces of this size, looking for
// Ctrl-C between them.
constexpr std::uint32_t kCrcPiece = 0x10000;

}  // namespace

// compare-sections: the checksum of any range of the address space, read
// piece by piece so that a long one neither fills memory nor outlasts a
// Ctrl-C (or a GDB that has gone).
std::string GdbServer::Crc(const std::string& args) {
    std::uint32_t address = 0, length = 0;
    if (!ParseAddressLength(args, &address, &length)) return kErrorArgs;
    char text[16];
    // On the target where a work area is known: a routine's run instead of
    // reading the range back.
    std::optional<std::uint32_t> onTarget;
    bool interrupted = false;
    target_.OnTargetCrc(
        address, length, &onTarget, [this] { return connection_ != nullptr && connection_->InterruptRequested(); },
        &interrupted);
    if (interrupted) {
        std::fprintf(stderr, "arm7jtag-gdbserver: checksum on the target interrupted\n");
        return kErrorInterrupted;
    }
    if (onTarget) {
        std::snprintf(text, sizeof text, "C%08x", *onTarget);
        return text;
    }
    std::uint32_t crc = tools::kGdbCrcStart;
    std::vector<std::uint8_t> bytes;
    for (std::uint64_t done = 0; done < length;) {
        if (connection_ != nullptr && connection_->InterruptRequested()) {
            std::fprintf(stderr, "arm7jtag-gdbserver: checksum interrupted at %s\n",
                         base::Hex32(static_cast<std::uint32_t>(address + done)).c_str());
            return kErrorInterrupted;
        }
        const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kCrcPiece, length - done));
        Status s = target_.ReadMemory(static_cast<std::uint32_t>(address + done), n, &bytes);
        if (!s) return Error(s);
        crc = tools::GdbCrc32(crc, bytes.data(), bytes.size());
        done += n;
    }
    std::snprintf(text, sizeof text, "C%08x", crc);
    return text;
}

}  // namespace gdb
