// Dispatcher rows of the memory commands: download (35), write (81, 83),
// read (82, 84), and the memory map (85, 86).
#include <cstdint>

#include "host/commands.h"
#include "host/memmap.h"
#include "host/records.h"
#include "host/worker.h"

namespace host {

namespace {

constexpr std::int32_t kStatusOk = 0;
constexpr std::int32_t kStatusFailed = 1;

}  // namespace

std::int32_t HandleDownload(const CommandRecord& in, ResultRecord&) {
    return JtagDownload(in.Word(JTAG_DOWNLOAD_LOAD), in.Word(JTAG_DOWNLOAD_ENTRY),
                        static_cast<const std::uint8_t*>(in.Pointer(JTAG_DOWNLOAD_IMAGE)),
                        in.Int(JTAG_DOWNLOAD_LENGTH), in.Int(JTAG_DOWNLOAD_VERIFY));
}

std::int32_t HandleWriteMem(const CommandRecord& in, ResultRecord&) {
    return JtagWriteMem(in.Word(JTAG_WRITE_ADDRESS), static_cast<const std::uint8_t*>(in.Pointer(JTAG_WRITE_SOURCE)),
                        in.Int(JTAG_WRITE_LENGTH), in.Int(JTAG_WRITE_WIDTH), in.Int(JTAG_WRITE_VERIFY));
}

std::int32_t HandleReadMem(const CommandRecord& in, ResultRecord&) {
    return JtagReadMem(in.Word(JTAG_READ_ADDRESS), static_cast<std::uint8_t*>(in.Pointer(JTAG_READ_DESTINATION)),
                       in.Int(JTAG_READ_LENGTH));
}

std::int32_t HandleAddRegion(const CommandRecord& in, ResultRecord& out) {
    switch (MemMapAddEntry(in.Bytes(JTAG_ADD_REGION_ENTRY))) {
        case engine::MemMapAddResult::Added:
            out.SetStatus(kStatusOk);
            break;
        case engine::MemMapAddResult::Overlap:
            out.SetStatus(kStatusFailed);
            out.SetText(kTextRegionOverlap);
            break;
        case engine::MemMapAddResult::Full:
            out.SetStatus(kStatusFailed);
            out.SetText(kTextRegionsFull);
            break;
    }
    return 0;
}

std::int32_t HandleListRegions(const CommandRecord&, ResultRecord& out) {
    char listing[ResultRecord::kAreaSize];
    MemMapListing(listing, sizeof listing);
    out.SetStatus(kStatusOk);
    out.SetText(listing);
    return 0;
}

}  // namespace host
