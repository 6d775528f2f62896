// Dispatcher rows of the memory commands: download (35), write (81, 83),
// read (82, 84), and the memory map (85, 86).
#include <cstdint>

#include "engine/result_codes.h"
#include "engine/session_open.h"
#include "host/commands.h"
#include "host/memmap.h"
#include "host/records.h"
#include "host/worker.h"

namespace host {

std::int32_t HandleDownload(const CommandRecord& in, ResultRecord&) {
    return JtagDownload(in.Word(JTAG_DOWNLOAD_LOAD), in.Word(JTAG_DOWNLOAD_ENTRY),
                        static_cast<const std::uint8_t*>(in.Pointer(JTAG_DOWNLOAD_IMAGE)), in.Int(JTAG_DOWNLOAD_LENGTH),
                        in.Int(JTAG_DOWNLOAD_VERIFY));
}

std::int32_t HandleWriteMem(const CommandRecord& in, ResultRecord&) {
    return JtagWriteMem(in.Word(JTAG_WRITE_ADDRESS), static_cast<const std::uint8_t*>(in.Pointer(JTAG_WRITE_SOURCE)),
                        in.Int(JTAG_WRITE_LENGTH), in.Int(JTAG_WRITE_WIDTH), in.Int(JTAG_WRITE_VERIFY));
}

std::int32_t HandleReadMem(const CommandRecord& in, ResultRecord&) {
    return JtagReadMem(in.Word(JTAG_READ_ADDRESS), static_cast<std::uint8_t*>(in.Pointer(JTAG_READ_DESTINATION)),
                       in.Int(JTAG_READ_LENGTH));
}

// The read protocol for the session (until the next open reads lpt.ini
// again): 0 the described one, 1 the fast one; anything else is refused
// and changes nothing. The answer's length field is the protocol in force.
std::int32_t HandleReadProtocol(const CommandRecord& in, ResultRecord& out) {
    const std::int32_t result = engine::SelectReadProtocol(in.Int(JTAG_READ_PROTOCOL_MODE));
    if (result == engine::kOk) out.SetLength(engine::ReadProtocolInForce());
    return result;
}

std::int32_t HandleAddRegion(const CommandRecord& in, ResultRecord&) {
    switch (MemMapAddEntry(in.Bytes(JTAG_ADD_REGION_ENTRY))) {
        case engine::MemMapAddResult::Added: return engine::kOk;
        case engine::MemMapAddResult::Overlap: return kRegionOverlap;
        case engine::MemMapAddResult::Full: return kRegionsFull;
    }
    return kRegionsFull;
}

std::int32_t HandleListRegions(const CommandRecord&, ResultRecord& out) {
    char listing[ResultRecord::kAreaSize];
    MemMapListing(listing, sizeof listing);
    out.SetText(listing);
    return engine::kOk;
}

}  // namespace host
