// Comms data written word after word on the adapter's fast scans (see
// dcc_stream.h).
#include "engine/dcc_stream.h"
#include "engine/state.h"

#include "cable/adapter_codes.h"
#include "cable/cable.h"
#include "cable/scan_path.h"
#include "engine/result_codes.h"
#include "engine/scan_chain.h"
#include "engine/session_state.h"

namespace engine {
namespace {

static_assert(kChain2Bits + kDccStreamMaxPad <= cable::kMaxFastScanBits, "a padded word is one adapter scan");

// One scan's bits: `pad` zeros (they leave at TDO), the word (bit 0 first),
// the comms data register's number and the write bit.
void StreamScan(std::uint32_t word, int pad, std::uint32_t bits[4]) {
    bits[0] = bits[1] = bits[2] = bits[3] = 0;
    const std::uint64_t field =
        word | (static_cast<std::uint64_t>((ARMICE_COMMS_DATA & kIceRegMask) | kIceWrite) << cable::kScanWordBits);
    for (int i = 0; i < kChain2Bits; ++i)
        if ((field >> i) & 1u) {
            const int at = pad + i;
            bits[at / cable::kScanWordBits] |= 1u << (at % cable::kScanWordBits);
        }
}

}  // namespace

DccResult DccStream(const std::uint32_t* words, int count, int pad, int* sent) {
    if (!words || !sent || count < 1 || count > kDccStreamMaxWords || pad < 0 || pad > kDccStreamMaxPad)
        return DccResult::kErrParam;
    if (!InSession()) return DccResult::kErrState;
    *sent = 0;
    const int bits = kChain2Bits + pad;
    const cable::AdapterRunsScans onAdapter(true);
    const std::uint32_t dropped = cable::FastScansDropped();
    cable::ScanPath& path = cable::ActivePath();
    SelectScanChain(kChainIce);
    path.ScanIR(kIrBits, kJtagIntest, false);
    std::uint32_t scan[4];
    for (int i = 0; i < count; ++i) {
        // The write happens at Update-DR; the next scan goes on from there.
        StreamScan(words[i], pad, scan);
        path.ScanDR(bits, scan, nullptr, false);
    }
    if (cable::FastScansDropped() != dropped) return DccResult::kErrBatch;
    *sent = count;
    return DccResult::kOk;
}

}  // namespace engine
