// The active cable kind and the line values its clocks write.
#include "cable/cable_kind.h"

#include <cstring>

#include "cable/state.h"

namespace cable {

ActiveLines g_lines = {kCableKinds[kCableAdapter].tck, kCableKinds[kCableAdapter].tms,
                       kCableKinds[kCableAdapter].tdi, 0,
                       kCableKinds[kCableAdapter].tdo, kCableKinds[kCableAdapter].tdoInverted};

namespace {

int g_cableIndex = kCableAdapter;
bool g_ntrstAsserted = false;
bool g_nsrstAsserted = false;

// A released reset line is high at the target: its logical bit set, then
// the cable's inversion.
void WorkOutLines() {
    const CableKind& c = kCableKinds[g_cableIndex];
    std::int32_t logical = c.inUse;
    if (!g_ntrstAsserted) logical |= c.ntrst;
    if (!g_nsrstAsserted) logical |= c.nsrst;
    const std::int32_t resets = c.ntrst | c.nsrst;
    const std::int32_t idle = (logical ^ (c.inverted & resets)) & ~(c.tck | c.tms | c.tdi);
    g_lines = {c.tck, c.tms, c.tdi, idle, c.tdo, c.tdoInverted};
}

}  // namespace

const CableKind& ActiveCable() { return kCableKinds[g_cableIndex]; }

void SelectCable(int index) {
    g_cableIndex = index >= 0 && index < kCableKindCount ? index : kCableAdapter;
    g_ntrstAsserted = false;
    g_nsrstAsserted = false;
    WorkOutLines();
}

int CableKindIndex(const char* name, std::size_t length) {
    for (int i = 0; i < kCableKindCount; ++i)
        if (std::strlen(kCableKinds[i].name) == length && std::strncmp(kCableKinds[i].name, name, length) == 0)
            return i;
    return -1;
}

bool CableHasLine(std::uint8_t line) { return line != kNoLine; }

void SetResetLines(bool ntrstAsserted, bool nsrstAsserted) {
    g_ntrstAsserted = ntrstAsserted && CableHasLine(ActiveCable().ntrst);
    g_nsrstAsserted = nsrstAsserted && CableHasLine(ActiveCable().nsrst);
    WorkOutLines();
    LptWriteData(DataValue(0, 0, 0));
}

void ReleaseCable() {
    if (!ActiveCable().adapter) LptWriteData(ActiveCable().atClose);
}

void CableKindResetForTest() { SelectCable(kCableAdapter); }

}  // namespace cable
