#include "tools/common/data_access.h"

#include <bit>

namespace tools {

namespace {

constexpr unsigned kPc = 15, kSp = 13, kLr = 14;

std::uint32_t Bits(std::uint32_t w, unsigned hi, unsigned lo) { return (w >> lo) & ((1u << (hi - lo + 1)) - 1); }
bool Bit(std::uint32_t w, unsigned b) { return ((w >> b) & 1u) != 0; }

// An immediate shift of a register (the scaled offset of LDR/STR).
std::uint32_t Shifted(std::uint32_t value, unsigned type, unsigned amount) {
    switch (type) {
        case 0: return amount == 0 ? value : value << amount;
        case 1: return amount == 0 ? 0 : value >> amount;
        case 2:
            return amount == 0 ? ((value >> 31) ? 0xFFFFFFFF : 0)
                               : static_cast<std::uint32_t>(static_cast<std::int32_t>(value) >> amount);
        default:
            return amount == 0 ? value : std::rotr(value, static_cast<int>(amount));  // RRX not decoded (carry unknown)
    }
}

// A single transfer: base Rn (after), offset, the P/U/W bits. `loaded` is
// the register the instruction loaded (none: 16).
DataAccess Single(const std::array<std::uint32_t, 16>& r, unsigned rn, unsigned rd, std::uint32_t offset, bool pre,
                  bool up, bool wb, bool load, std::uint32_t size, bool offsetKnown) {
    DataAccess a;
    a.loadStore = true;
    a.read = load;
    a.write = !load;
    a.size = size;
    const bool writesBack = !pre || wb;
    a.writesPc = (load && rd == kPc) || (writesBack && rn == kPc);
    if (rn == kPc || !offsetKnown || (load && rd == rn)) return a;  // base gone or not ours to know
    const std::uint32_t base = r[rn];
    const std::uint32_t delta = up ? offset : 0u - offset;
    if (!pre)
        a.address = base - delta;  // post-indexed: the old base, which moved by the offset
    else
        a.address = wb ? base : base + delta;
    a.known = true;
    return a;
}

// A block transfer of n registers at base Rn (after).
DataAccess Block(const std::array<std::uint32_t, 16>& r, unsigned rn, std::uint32_t list, bool pre, bool up, bool wb,
                 bool load) {
    DataAccess a;
    a.loadStore = true;
    a.read = load;
    a.write = !load;
    const std::uint32_t n = static_cast<std::uint32_t>(std::popcount(list));
    a.size = 4 * n;
    a.writesPc = load && Bit(list, kPc);
    if (rn == kPc || n == 0 || (load && Bit(list, rn))) return a;
    std::uint32_t before = r[rn];
    if (wb) before = up ? r[rn] - 4 * n : r[rn] + 4 * n;
    if (up)
        a.address = pre ? before + 4 : before;
    else
        a.address = pre ? before - 4 * n : before - 4 * n + 4;
    a.known = true;
    return a;
}

DataAccess DecodeArm(std::uint32_t w, const std::array<std::uint32_t, 16>& r) {
    const unsigned rn = Bits(w, 19, 16), rd = Bits(w, 15, 12), rm = Bits(w, 3, 0);
    if ((w & 0x0FB00FF0) == 0x01000090) {  // SWP, SWPB
        DataAccess a;
        a.loadStore = a.read = a.write = true;
        a.size = Bit(w, 22) ? 1 : 4;
        a.writesPc = rd == kPc;
        if (rn != kPc && rd != rn) {
            a.address = r[rn];
            a.known = true;
        }
        return a;
    }
    if ((w & 0x0E000090) == 0x00000090 && Bits(w, 6, 5) != 0) {  // halfword and signed transfers
        const bool imm = Bit(w, 22), load = Bit(w, 20);
        const std::uint32_t offset = imm ? (Bits(w, 11, 8) << 4 | Bits(w, 3, 0)) : r[rm];
        const std::uint32_t size = Bits(w, 6, 5) == 2 ? 1 : 2;  // SH: 1 halfword, 2 signed byte, 3 signed halfword
        return Single(r, rn, rd, offset, Bit(w, 24), Bit(w, 23), Bit(w, 21), load, size,
                      imm || (rm != kPc && !(load && rm == rd)));
    }
    if ((w & 0x0C000000) == 0x04000000 && !((w & 0x02000010) == 0x02000010)) {  // LDR, STR, LDRB, STRB
        const bool reg = Bit(w, 25), load = Bit(w, 20);
        bool offsetKnown = true;
        std::uint32_t offset = Bits(w, 11, 0);
        if (reg) {
            offsetKnown = rm != kPc && !(load && rm == rd) && !(Bits(w, 6, 5) == 3 && Bits(w, 11, 7) == 0);
            offset = Shifted(r[rm], Bits(w, 6, 5), Bits(w, 11, 7));
        }
        return Single(r, rn, rd, offset, Bit(w, 24), Bit(w, 23), Bit(w, 21), load, Bit(w, 22) ? 1 : 4, offsetKnown);
    }
    if ((w & 0x0E000000) == 0x08000000)  // LDM, STM
        return Block(r, rn, Bits(w, 15, 0), Bit(w, 24), Bit(w, 23), Bit(w, 21), Bit(w, 20));
    return DataAccess{};
}

DataAccess DecodeThumb(std::uint32_t h, const std::array<std::uint32_t, 16>& r) {
    const unsigned rd = Bits(h, 2, 0), rb = Bits(h, 5, 3), ro = Bits(h, 8, 6);
    if ((h & 0xF000) == 0x5000) {  // register offset: STR STRH STRB LDRSB LDR LDRH LDRB LDRSH
        static constexpr std::uint32_t kSize[8] = {4, 2, 1, 1, 4, 2, 1, 2};
        static constexpr bool kLoad[8] = {false, false, false, true, true, true, true, true};
        const unsigned op = Bits(h, 11, 9);
        return Single(r, rb, rd, r[ro], true, true, false, kLoad[op], kSize[op], !(kLoad[op] && ro == rd));
    }
    if ((h & 0xE000) == 0x6000) {  // STR/LDR/STRB/LDRB with a 5-bit immediate
        const bool byte = Bit(h, 12);
        const std::uint32_t offset = Bits(h, 10, 6) * (byte ? 1 : 4);
        return Single(r, rb, rd, offset, true, true, false, Bit(h, 11), byte ? 1 : 4, true);
    }
    if ((h & 0xF000) == 0x8000)  // STRH/LDRH immediate
        return Single(r, rb, rd, Bits(h, 10, 6) * 2, true, true, false, Bit(h, 11), 2, true);
    if ((h & 0xF000) == 0x9000)  // SP-relative
        return Single(r, kSp, Bits(h, 10, 8), Bits(h, 7, 0) * 4, true, true, false, Bit(h, 11), 4, true);
    if ((h & 0xF800) == 0x4800) {  // LDR Rd, [pc, #imm]: the literal pool, address not kept here
        DataAccess a;
        a.loadStore = a.read = true;
        a.size = 4;
        return a;
    }
    if ((h & 0xF600) == 0xB400) {  // PUSH (STMDB sp!) / POP (LDMIA sp!)
        const bool pop = Bit(h, 11);
        std::uint32_t list = Bits(h, 7, 0);
        if (Bit(h, 8)) list |= 1u << (pop ? kPc : kLr);
        return Block(r, kSp, list, !pop, pop, true, pop);
    }
    if ((h & 0xF000) == 0xC000) {  // STMIA/LDMIA Rb!
        const unsigned base = Bits(h, 10, 8);
        const bool load = Bit(h, 11);
        const std::uint32_t list = Bits(h, 7, 0);
        // A load whose list holds the base does not write the base back.
        return Block(r, base, list, false, true, !(load && Bit(list, base)), load);
    }
    return DataAccess{};
}

}  // namespace

DataAccess DecodeDataAccess(std::uint32_t word, bool thumb, const std::array<std::uint32_t, 16>& after) {
    return thumb ? DecodeThumb(word & 0xFFFF, after) : DecodeArm(word, after);
}

}  // namespace tools
