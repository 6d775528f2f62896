// The cable's two ways of running a TAP scan, behind one interface: the
// bit-banged path (the data register drives TCK, TMS and TDI; TDO is read
// on the status register) and the adapter's fast protocol (the adapter's
// logic runs a whole scan from bytes the driver hands it, and captures
// nothing). The engine takes the active path for the scans that may run
// on the adapter and the bit-banged one for those whose capture it needs.
//
// The adapter runs scans only in fast mode, and in fast mode the data
// register no longer reaches the TAP pins: a fast bracket (below) is the
// stretch of a memory write in which the adapter holds the pins, and the
// active path is the adapter's exactly then.
#pragma once

#include <cstdint>

namespace cable {

class ScanPath {
public:
    // From Run-Test/Idle or Update-IR/Update-DR, ending in Update or, with
    // toIdle, Run-Test/Idle. ScanIR takes the low count (1..32) bits of
    // value; ScanDR's bit strings hold bit i in bit (i mod 32) of word
    // i / 32. The captured bits go to out (when not null) on a path that
    // captures; on one that does not, out is left untouched.
    virtual void ScanIR(int count, std::uint32_t value, bool toIdle) = 0;
    virtual void ScanDR(int count, const std::uint32_t* in, std::uint32_t* out, bool toIdle) = 0;

protected:
    ~ScanPath() = default;
};

// The two implementations.
ScanPath& BitBangPath();
ScanPath& AdapterPath();

// The adapter holds the TAP pins: a fast bracket is open and has not handed
// them to the data register.
bool AdapterHoldsPins();
// AdapterPath() while the adapter holds the pins, else BitBangPath().
ScanPath& ActivePath();

// The fast bracket of one memory write, for the lifetime of the object. On
// the parallel-port cable, when asked for: fast mode (code 7) and a 1 ms
// settle at the start; at the end the neutral code, slow mode (code 15),
// the TAP reset into Run-Test/Idle and a 1 ms pause. Otherwise it opens
// nothing and every scan stays bit-banged.
class FastBracket {
public:
    explicit FastBracket(bool wanted);
    ~FastBracket();
    FastBracket(const FastBracket&) = delete;
    FastBracket& operator=(const FastBracket&) = delete;

    bool Open() const { return open_; }
    // After a failed batch: the data lines low and, in an open bracket,
    // slow mode, so that the bit-banged release of the core and the TAP
    // reset that the caller makes next reach the TAP. The bracket then
    // ends without its closing sequence.
    void Abandon();

private:
    bool open_ = false;
    bool abandoned_ = false;
};

// Inside an open fast bracket, for the lifetime of the object: the data
// register drives the TAP pins (data lines low first, so that the hand-over
// makes no TCK edge; then slow mode), so that scans are bit-banged and
// capture; afterwards fast mode again. The next fast scan's ready wait
// covers the adapter's start, so no settle is needed here. Outside a
// bracket it does nothing.
class DataRegisterDrivesPins {
public:
    DataRegisterDrivesPins();
    ~DataRegisterDrivesPins();
    DataRegisterDrivesPins(const DataRegisterDrivesPins&) = delete;
    DataRegisterDrivesPins& operator=(const DataRegisterDrivesPins&) = delete;

private:
    bool handedOver_ = false;
};

// For the lifetime of the object (when wanted, on the parallel-port cable):
// the adapter holds the TAP pins and runs the scans of the active path, as
// in a fast bracket but without its settle and TAP reset: fast mode starts
// with code 7 (the first fast scan's ready wait covers the adapter's
// start), and the pins go back to the data register as
// DataRegisterDrivesPins hands them over (data lines low, slow mode), with
// the TAP where the last scan left it. The fast read protocol's scans whose
// capture is not used run so.
class AdapterRunsScans {
public:
    explicit AdapterRunsScans(bool wanted);
    ~AdapterRunsScans();
    AdapterRunsScans(const AdapterRunsScans&) = delete;
    AdapterRunsScans& operator=(const AdapterRunsScans&) = delete;

private:
    bool open_ = false;
};

// For the lifetime of the object (when wanted): bit-banged clocks whose
// TDO sample is discarded (TMS moves, TAP resets, shifts that capture
// nothing) make no status read, two port writes per clock instead of two
// writes and a read. The fast read protocol's scans run so.
class LeanClocks {
public:
    explicit LeanClocks(bool wanted);
    ~LeanClocks();
    LeanClocks(const LeanClocks&) = delete;
    LeanClocks& operator=(const LeanClocks&) = delete;

private:
    bool set_ = false;
};

}  // namespace cable
