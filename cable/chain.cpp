// The chain's layout from lpt.ini, and the other devices' padding.
#include "cable/chain.h"
#include "cable/state.h"

#include "cable/tap_codes.h"

namespace cable {

ChainLayout g_chainLayout = SoloChain();

const ChainLayout& ChainInForce() { return g_chainLayout; }

void ChainResetForTest() {
    g_chainLayout = SoloChain();
    g_chainMismatch = {};
}

ChainLayout SoloChain() {
    ChainLayout l{};
    l.devices[0] = {true, kIrLength, false, 0};
    l.count = 1;
    l.armIndex = 0;
    return l;
}

namespace {

int Digit(char c, int base) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    return d < base ? d : -1;
}

// A whole item "[0x]digits" of base 10 or (after 0x) 16, at most max.
bool Number(const char* p, const char* end, std::uint64_t max, std::uint64_t* out) {
    int base = 10;
    if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    if (p == end) return false;
    std::uint64_t v = 0;
    for (; p < end; ++p) {
        const int d = Digit(*p, base);
        if (d < 0) return false;
        v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        if (v > max) return false;
    }
    *out = v;
    return true;
}

bool Item(const char* p, const char* end, ChainDevice* d) {
    if (end - p == 3 && p[0] == 'a' && p[1] == 'r' && p[2] == 'm') {
        *d = {true, kIrLength, false, 0};
        return true;
    }
    const char* colon = p;
    while (colon < end && *colon != ':') ++colon;
    std::uint64_t ir = 0, id = 0;
    if (!Number(p, colon, kMaxOtherIrBits, &ir) || ir < 1) return false;
    *d = {false, static_cast<int>(ir), false, 0};
    if (colon == end) return true;
    if (!Number(colon + 1, end, 0xFFFFFFFFull, &id)) return false;
    d->idcodeExpected = true;
    d->idcode = static_cast<std::uint32_t>(id);
    return true;
}

}  // namespace

bool ParseChain(const char* text, std::size_t length, ChainLayout* layout) {
    ChainLayout l{};
    l.armIndex = -1;
    const char* p = text;
    const char* const end = text + length;
    for (;;) {
        const char* comma = p;
        while (comma < end && *comma != ',') ++comma;
        if (l.count == kMaxChainDevices || !Item(p, comma, &l.devices[l.count])) return false;
        if (l.devices[l.count].arm) {
            if (l.armIndex >= 0) return false;
            l.armIndex = l.count;
        }
        ++l.count;
        if (comma == end) break;
        p = comma + 1;
    }
    if (l.armIndex < 0) return false;
    for (int i = 0; i < l.count; ++i) {
        if (i == l.armIndex) continue;
        (i < l.armIndex ? l.tdoSideIrBits : l.tdiSideIrBits) += l.devices[i].irLength;
        ++(i < l.armIndex ? l.tdoSideDevices : l.tdiSideDevices);
    }
    *layout = l;
    return true;
}

}  // namespace cable

namespace cable {

namespace {
constexpr int kWordBits = 32;
int WordsFor(int bits) { return bits <= 0 ? 1 : (bits + kWordBits - 1) / kWordBits; }
}  // namespace

PaddedBits::PaddedBits(int count) : count_(count) {
    const int n = WordsFor(count);
    if (n <= kLocalWords) {
        words_ = local_;
    } else {
        heap_ = new std::uint32_t[static_cast<std::size_t>(n)]();
        words_ = heap_;
    }
}

void PaddedBits::Set(int bit, bool value) {
    const std::uint32_t mask = 1u << (bit % kWordBits);
    if (value)
        words_[bit / kWordBits] |= mask;
    else
        words_[bit / kWordBits] &= ~mask;
}

bool PaddedBits::Get(int bit) const { return (words_[bit / kWordBits] >> (bit % kWordBits)) & 1u; }

void PadInstruction(std::uint32_t value, int count, PaddedBits* bits) {
    const int before = g_chainLayout.tdoSideIrBits;
    for (int i = 0; i < bits->count(); ++i)
        bits->Set(i, i < before || i >= before + count || ((value >> (i - before)) & 1u) != 0);
}

void PadData(const std::uint32_t* in, int count, PaddedBits* bits) {
    const int before = g_chainLayout.tdoSideDevices;
    for (int i = 0; i < count; ++i)
        bits->Set(before + i, in != nullptr && ((in[i / kWordBits] >> (i % kWordBits)) & 1u) != 0);
}

void UnpadCapture(const PaddedBits& captured, int count, std::uint32_t* out) {
    const int before = g_chainLayout.tdoSideDevices;
    for (int w = 0; w < WordsFor(count); ++w) out[w] = 0;
    for (int i = 0; i < count; ++i)
        if (captured.Get(before + i)) out[i / kWordBits] |= 1u << (i % kWordBits);
}

}  // namespace cable
