// The JTAG chain the ARM7TDMI sits in, as lpt.ini's "chain=" line describes
// it in OpenOCD's order, from the device nearest TDO to the one nearest TDI:
// the ARM written "arm", every other device as its instruction-register
// length with an optional expected IDCODE.
//
//   chain=8:0x1234567f,arm    an 8-bit-IR device between the ARM and TDO
//   chain=arm,5,8             two devices between TDI and the ARM
//
// Every scan of the ARM pads the other devices: an instruction scan shifts
// ones into their instruction registers (BYPASS), a data scan one bit per
// bypassed device, and the bits the TDO-side devices put out first are
// skipped in the capture. Without the line (or with "chain=arm") the ARM is
// alone and every scan is as it always was.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cable {

inline constexpr int kMaxChainDevices = 8;
inline constexpr int kMaxOtherIrBits = 32;  // one device's instruction register

struct ChainDevice {
    bool arm;
    int irLength;          // the ARM's: 4
    bool idcodeExpected;   // an IDCODE was given for it
    std::uint32_t idcode;  // the expected one
};

struct ChainLayout {
    ChainDevice devices[kMaxChainDevices];
    int count;
    int armIndex;
    // Padding on either side of the ARM: instruction-register bits and
    // devices (bypass bits) between the ARM and TDO, and between TDI and it.
    int tdoSideIrBits, tdiSideIrBits;
    int tdoSideDevices, tdiSideDevices;
};

// The ARM alone.
ChainLayout SoloChain();
// Parses a chain line's value (up to length characters); false (layout
// untouched) when it is malformed: no or two "arm", a length out of 1..32,
// a bad IDCODE, more than kMaxChainDevices devices, an empty item.
bool ParseChain(const char* text, std::size_t length, ChainLayout* layout);

// The layout in force (lpt.ini's at the last open).
const ChainLayout& ChainInForce();

}  // namespace cable

namespace cable {

// A padded scan's bits: small scans in place, long ones on the heap.
class PaddedBits {
public:
    explicit PaddedBits(int count);
    std::uint32_t* words() { return words_; }
    int count() const { return count_; }
    void Set(int bit, bool value);
    bool Get(int bit) const;

private:
    static constexpr int kLocalWords = 8;
    std::uint32_t local_[kLocalWords] = {};
    std::uint32_t* words_;
    std::uint32_t* heap_ = nullptr;
    int count_;

public:
    ~PaddedBits() { delete[] heap_; }
    PaddedBits(const PaddedBits&) = delete;
    PaddedBits& operator=(const PaddedBits&) = delete;
};

// The ARM's instruction (the low count bits of value) with ones for the
// other devices' instruction registers on both sides: BYPASS.
void PadInstruction(std::uint32_t value, int count, PaddedBits* bits);
// The ARM's data bits (in, null: zeros) with one bypass bit per other
// device on both sides.
void PadData(const std::uint32_t* in, int count, PaddedBits* bits);
// The ARM's count captured bits out of a padded data scan's capture: the
// bits the TDO-side devices put out first are skipped.
void UnpadCapture(const PaddedBits& captured, int count, std::uint32_t* out);
// The device of the chain whose identification did not match at the last
// CheckID (set: a device failed it).
struct ChainMismatch {
    bool set;
    int index;             // in the layout, 0 nearest TDO
    bool answered;         // it put out an IDCODE (else a bypass bit)
    std::uint32_t found;   // the IDCODE it put out
    std::uint32_t wanted;  // the expected one (the ARM: its identification bits)
};
const ChainMismatch& LastChainMismatch();

}  // namespace cable
