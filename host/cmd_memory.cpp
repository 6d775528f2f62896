// Dispatcher rows of the memory commands: download (35), write (81, 83),
// read (82, 84), and the memory map (85, 86).
#include <cstdint>

#include "cable/cable.h"
#include "engine/result_codes.h"
#include "host/commands.h"
#include "host/memmap.h"
#include "host/records.h"
#include "host/worker.h"

namespace host {

namespace {

// Command record offsets of the transfer commands.
constexpr std::size_t kDownloadVerify = 16;
constexpr std::size_t kDownloadLoad = 20;
constexpr std::size_t kDownloadEntry = 24;
constexpr std::size_t kDownloadImage = 28;
constexpr std::size_t kDownloadLength = 32;

constexpr std::size_t kWriteVerify = 16;
constexpr std::size_t kWriteAddress = 20;
constexpr std::size_t kWriteSource = 24;
constexpr std::size_t kWriteLength = 28;
constexpr std::size_t kWriteWidth = 32;

constexpr std::size_t kReadDest = 16;
constexpr std::size_t kReadAddress = 20;
constexpr std::size_t kReadLength = 24;

constexpr std::size_t kRegionEntry = 16;

constexpr std::size_t kReadProtocolValue = 16;

constexpr std::int32_t kStatusOk = 0;
constexpr std::int32_t kStatusFailed = 1;

}  // namespace

std::int32_t HandleDownload(const CommandRecord& in, ResultRecord&) {
    return JtagDownload(in.Word(kDownloadLoad), in.Word(kDownloadEntry),
                        static_cast<const std::uint8_t*>(in.Pointer(kDownloadImage)),
                        in.Int(kDownloadLength), in.Int(kDownloadVerify));
}

std::int32_t HandleWriteMem(const CommandRecord& in, ResultRecord&) {
    return JtagWriteMem(in.Word(kWriteAddress), static_cast<const std::uint8_t*>(in.Pointer(kWriteSource)),
                        in.Int(kWriteLength), in.Int(kWriteWidth), in.Int(kWriteVerify));
}

std::int32_t HandleReadMem(const CommandRecord& in, ResultRecord&) {
    return JtagReadMem(in.Word(kReadAddress), static_cast<std::uint8_t*>(in.Pointer(kReadDest)),
                       in.Int(kReadLength));
}

// The read protocol for the session (until the next open reads lpt.ini
// again): 0 the described one, 1 the fast one; anything else is refused
// and changes nothing. The answer's length field is the protocol in force.
std::int32_t HandleReadProtocol(const CommandRecord& in, ResultRecord& out) {
    const std::int32_t wanted = in.Int(kReadProtocolValue);
    if (wanted != cable::kReadsDescribed && wanted != cable::kReadsFast) return engine::kErrParam;
    cable::SetReadProtocol(wanted);
    out.SetLength(cable::g_readProtocol);
    return engine::kOk;
}

std::int32_t HandleAddRegion(const CommandRecord& in, ResultRecord& out) {
    switch (MemMapAddEntry(in.Bytes(kRegionEntry))) {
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
