// The cable's two sense lines, held low by the cable while the target is
// connected and powered.
#include "cable/state.h"

namespace cable {

std::int32_t g_cableLines = kCableLinesUnknown;

void SenseResetForTest() { g_cableLines = kCableLinesUnknown; }

bool CableLinesFaulty() { return g_cableLines != kCableLinesHealthy && g_cableLines != kCableLinesUnknown; }

namespace {
constexpr std::int32_t kSenseAckLow = 0x1;
constexpr std::int32_t kSensePaperEndLow = 0x2;
constexpr std::int32_t kNoPortSelected = -1;
}  // namespace

std::int32_t GetCableLines() {
    g_cableLines = 0;
    if (!LptSelected()) return kNoPortSelected;
    // A plain cable has no sense lines: nothing says the target is gone.
    if (!ActiveCable().adapter) return g_cableLines = kCableLinesHealthy;
    if ((LptReadStatus() & kStatusSenseAck) == 0) g_cableLines |= kSenseAckLow;
    if ((LptReadStatus() & kStatusSensePaperEnd) == 0) g_cableLines |= kSensePaperEndLow;
    return g_cableLines;
}

}  // namespace cable
