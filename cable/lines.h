// How the parallel-port JTAG cable is wired: which register bit carries which
// signal. This is the only place that knows the assignment; port access
// itself (port.cpp) knows nothing of pin meaning.
#pragma once

#include <cstdint>

namespace cable {

// Data register, slow mode: the adapter passes these bits straight to the
// target's TAP. Every bit-bang write sets only these three; all others are 0.
inline constexpr int kLineTck = 0x01;  // bit 0
inline constexpr int kLineTms = 0x02;  // bit 1
inline constexpr int kLineTdi = 0x40;  // bit 6

// Status register. The cable inverts TDO: status bit 7 reads 0 when TDO is 1.
inline constexpr int kStatusTdoInverted = 0x80;  // bit 7 (BUSY line)
// The two sense lines the cable holds low while the target is present.
inline constexpr int kStatusSenseAck = 0x40;       // bit 6, ACK line
inline constexpr int kStatusSensePaperEnd = 0x20;  // bit 5, paper-end line

// Fast mode: status bit 7 shows that the adapter's scan logic is ready.
inline constexpr int kStatusAdapterReady = 0x80;
// The adapter drives only the upper five status lines.
inline constexpr int kStatusAdapterMask = 0xF8;

// Data-register strobes of the cable start at attach (bits 4 and 7).
inline constexpr int kDataCableStartLow = 0x10;
inline constexpr int kDataCableStartHigh = 0x90;
// Bit 7 of the data register frames the configuration value.
inline constexpr int kDataConfigLatch = 0x80;
inline constexpr int kConfigValueMask = 0x7F;

// The byte written and read back on the data register to see whether an
// adapter answers on a port.
inline constexpr int kProbeByte = 0x55;

}  // namespace cable
