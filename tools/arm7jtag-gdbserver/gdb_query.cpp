// The query packets (q and Q): features, the target description and memory
// map, monitor commands, checksums, threads.
#include "tools/arm7jtag-gdbserver/gdb_server.h"

#include <cstdio>
#include <cstring>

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

// One table of the queries served: the first row whose name the packet is
// (or, for a prefix row, begins with) answers with what follows the name;
// a query no row names gets the empty reply (not supported).
std::string GdbServer::HandleQuery(const std::string& packet, bool* binary) {
    using Handler = std::string (*)(GdbServer&, const std::string& args, bool* binary);
    struct QueryRow {
        const char* name;
        bool prefix;  // the name begins the packet; else it is the whole packet
        Handler run;
    };
    static const QueryRow kRows[] = {
        {"qSupported", true,
         [](GdbServer& server, const std::string&, bool*) {
             char size[16];
             std::snprintf(size, sizeof size, "%zx", kPacketSize);
             return std::string("PacketSize=") + size + ";QStartNoAckMode+;qXfer:features:read+;vContSupported+" +
                    (server.flash_ != nullptr && server.flash_->HasMap() ? ";qXfer:memory-map:read+" : "");
         }},
        {"QStartNoAckMode", false,
         [](GdbServer& server, const std::string&, bool*) {
             server.noAckRequested_ = true;
             return std::string("OK");
         }},
        {"qXfer:features:read:target.xml:", true,
         [](GdbServer&, const std::string& args, bool* binary) { return XferPart(TargetXml(), args, binary); }},
        {"qXfer:features:read:", true,
         [](GdbServer&, const std::string&, bool*) { return std::string("E00"); }},  // only target.xml
        {"qXfer:memory-map:read::", true,
         [](GdbServer& server, const std::string& args, bool* binary) {
             if (server.flash_ == nullptr || !server.flash_->HasMap()) return std::string();
             return XferPart(server.flash_->MemoryMap(), args, binary);
         }},
        {"qRcmd,", true,
         [](GdbServer& server, const std::string& args, bool*) {
             std::vector<std::uint8_t> text;
             if (!rsp::FromHex(args, &text)) return std::string(kErrorArgs);
             return server.HandleMonitor(std::string(text.begin(), text.end()));
         }},
        {"qCRC:", true, [](GdbServer& server, const std::string& args, bool*) { return server.Crc(args); }},
        {"qAttached", false, [](GdbServer&, const std::string&, bool*) { return std::string("1"); }},
        {"qC", false, [](GdbServer&, const std::string&, bool*) { return std::string("QC1"); }},
        {"qfThreadInfo", false, [](GdbServer&, const std::string&, bool*) { return std::string("m1"); }},
        {"qsThreadInfo", false, [](GdbServer&, const std::string&, bool*) { return std::string("l"); }},
        {"qSymbol", true, [](GdbServer&, const std::string&, bool*) { return std::string("OK"); }},
    };
    for (const QueryRow& row : kRows) {
        const std::size_t n = std::strlen(row.name);
        if (row.prefix ? packet.compare(0, n, row.name) == 0 : packet == row.name)
            return row.run(*this, packet.substr(n), binary);
    }
    return "";
}

}  // namespace gdb
