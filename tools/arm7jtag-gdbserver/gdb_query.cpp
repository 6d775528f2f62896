// The query packets (q and Q): features, the target description and memory
// map, monitor commands, checksums, threads.
#include "tools/arm7jtag-gdbserver/gdb_server.h"

#include <cstdio>

#include "tools/arm7jtag-gdbserver/monitor_commands.h"
#include "tools/arm7jtag-gdbserver/packet_args.h"
#include "tools/arm7jtag-gdbserver/target_xml.h"

namespace gdb {

using tools::Status;

namespace {

// A qXfer read of a document: "offset,length" of it, 'm' before more, 'l'
// with the last part.
std::string XferPart(const std::string& document, const std::string& args, bool* binary) {
    std::uint32_t offset = 0, length = 0;
    if (!ParseAddressLength(args, &offset, &length)) return kErrorArgs;
    if (offset >= document.size()) return "l";
    std::string part = document.substr(offset, length);
    *binary = true;
    return (offset + part.size() >= document.size() ? "l" : "m") + part;
}

}  // namespace

std::string GdbServer::HandleMonitor(const std::string& command) {
    MonitorContext context{target_, output_, flash_};
    std::string out;
    RunMonitorCommand(context, command, &out);
    // Console output goes to the peer of a served connection; a packet
    // handled on its own has nobody to show it to.
    if (connection_ != nullptr) connection_->Send("O" + rsp::ToHex(out));
    return "OK";
}

std::string GdbServer::HandleQuery(const std::string& packet, bool* binary) {
    if (packet.rfind("qSupported", 0) == 0) {
        char size[16];
        std::snprintf(size, sizeof size, "%zx", kPacketSize);
        return std::string("PacketSize=") + size + ";QStartNoAckMode+;qXfer:features:read+;vContSupported+" +
               (flash_ != nullptr && flash_->HasMap() ? ";qXfer:memory-map:read+" : "");
    }
    if (packet == "QStartNoAckMode") {
        noAckRequested_ = true;
        return "OK";
    }
    const std::string features = "qXfer:features:read:target.xml:";
    if (packet.rfind(features, 0) == 0) return XferPart(TargetXml(), packet.substr(features.size()), binary);
    if (packet.rfind("qXfer:features:read:", 0) == 0) return "E00";  // only target.xml
    const std::string memoryMap = "qXfer:memory-map:read::";
    if (packet.rfind(memoryMap, 0) == 0 && flash_ != nullptr && flash_->HasMap())
        return XferPart(flash_->MemoryMap(), packet.substr(memoryMap.size()), binary);
    if (packet.rfind("qRcmd,", 0) == 0) {
        std::vector<std::uint8_t> text;
        if (!rsp::FromHex(packet.substr(6), &text)) return kErrorArgs;
        return HandleMonitor(std::string(text.begin(), text.end()));
    }
    if (packet.rfind("qCRC:", 0) == 0) return Crc(packet.substr(5));
    if (packet == "qAttached") return "1";
    if (packet == "qC") return "QC1";
    if (packet == "qfThreadInfo") return "m1";
    if (packet == "qsThreadInfo") return "l";
    if (packet.rfind("qSymbol", 0) == 0) return "OK";
    return "";
}

}  // namespace gdb
