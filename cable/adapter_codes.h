// Command codes of the adapter's scan logic. The driver writes them to the
// control register (each value is the whole register byte); the adapter acts
// on a change of the code, so a repeated code needs the neutral code between.
#pragma once

namespace cable {

inline constexpr int kCodeReset = 0;      // end fast operation (system down)
inline constexpr int kCodeByteEven = 1;   // data register is byte 0, 2, 4, ...
inline constexpr int kCodeScanIr = 2;     // run the instruction scan on the bytes sent
inline constexpr int kCodeModeReg = 5;    // data register into the mode register
inline constexpr int kCodeFastMode = 7;   // enter fast mode
inline constexpr int kCodeScanDr = 8;     // run the data scan on the bytes sent
inline constexpr int kCodeLengthReg = 9;  // data register into a length register
inline constexpr int kCodeByteOdd = 10;   // data register is byte 1, 3, 5, ...
inline constexpr int kCodeNeutral = 11;   // separator; also frames the configuration
inline constexpr int kCodeConfig = 12;    // data register is the configuration value
inline constexpr int kCodeSlowMode = 15;  // data register drives TCK, TMS, TDI

// Register kinds of AdapterWriteReg.
inline constexpr int kRegIrLength = 0;    // instruction-scan length in bits
inline constexpr int kRegDrLength = 1;    // data-scan length in bits
inline constexpr int kRegEndState = 2;    // mode register: end state
inline constexpr int kRegModeSecond = 3;  // mode register, second form

// Data bytes that select the register a code 9 or 5 write goes to.
inline constexpr int kLengthValueMask = 0x7F;
inline constexpr int kLengthSelectDr = 0x80;  // clear: instruction-scan length
inline constexpr int kEndStateMask = 0x3F;
inline constexpr int kEndStateSelect = 0x80;
inline constexpr int kModeSecondMask = 0x01;
inline constexpr int kModeSecondSelect = 0xC0;

// End states of a fast scan (mode register, kind 2).
inline constexpr int kEndInUpdate = 0;  // stop in Update-IR / Update-DR
inline constexpr int kEndInIdle = 1;    // go on to Run-Test/Idle

// The length registers hold 7 bits.
inline constexpr int kMaxFastScanBits = 127;

// Status reads of the ready wait: ready must show on one of the first ten.
inline constexpr int kReadyPolls = 10;

}  // namespace cable
