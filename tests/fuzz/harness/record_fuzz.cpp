// Arbitrary command records, one after another, through the library's entry
// against the simulated board, as a careless host might send them.
//
// An input is a sequence of steps. Step byte s:
//   s % 8 in 0..4  a command record: code byte, kind byte, a 16-bit count n
//                  and n parameter bytes placed from offset 16 on
//   s % 8 == 5     setJtagProcessBreak      s % 8 == 6  jtagClearLastError
//   s % 8 == 7     getDbgStatus (selector: low bit of the next byte)
// Code byte c: below 21 one of the command codes in the table, 21..127 the
// code c itself, from 128 on the code c - 144 (-16..111: unknown codes,
// negative codes). Kind byte k: below 0xC0 the
// parallel-port kind, else k & 7.
//
// The records live in heap blocks of exactly the size the library may read
// (command) and write (result), and every host pointer a record carries is
// rewritten to a harness buffer of exactly the length the record claims, so
// AddressSanitizer sees any access outside them. Lengths past kMaxTransfer
// are folded below it (the record then claims the folded length).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "arm7jtag/arm7jtag.h"
#include "tests/fuzz/harness/fuzz_input.h"
#include "tests/fuzz/harness/session_reset.h"

static_assert(sizeof(void*) == 4, "command records carry 32-bit host pointers");

namespace {

constexpr std::int32_t kCodes[] = {JTAG_CMD_NAME,        JTAG_CMD_VERSION,    JTAG_CMD_OPEN,      JTAG_CMD_ATTACH,
                                   JTAG_CMD_SYSDOWN,     JTAG_CMD_DOWNLOAD,   JTAG_CMD_RUN,       JTAG_CMD_STOP,
                                   JTAG_CMD_RESET,       JTAG_CMD_HW_BREAK,   JTAG_CMD_SW_BREAK,  JTAG_CMD_CLEAR_BREAK,
                                   JTAG_CMD_SET_REG,     JTAG_CMD_READ_REGS,  JTAG_CMD_READ_ICE,  JTAG_CMD_WRITE_MEM,
                                   JTAG_CMD_READ_MEM,    JTAG_CMD_WRITE_MEM2, JTAG_CMD_READ_MEM2, JTAG_CMD_ADD_REGION,
                                   JTAG_CMD_LIST_REGIONS};
constexpr std::size_t kCodeCount = sizeof kCodes / sizeof kCodes[0];
constexpr std::uint8_t kRawHighFrom = 128;
constexpr std::int32_t kRawHighBias = 144;
constexpr std::uint8_t kKindRawFrom = 0xC0;
constexpr std::size_t kParamBytes = JTAG_IN_MAX_SIZE - JTAG_IN_PARAM;
// Longest transfer a step asks for: past the 4096-byte accelerated-write
// threshold, short enough that a step stays fast.
constexpr std::int64_t kMaxTransfer = 4608;
constexpr std::int32_t kStopCode = JTAG_CMD_STOP;  // its length field is a value, not a count

struct HostBuffer {
    int code;
    std::size_t pointer;  // offset of the host pointer in the record
    std::size_t length;   // offset of the byte count it claims
};
constexpr HostBuffer kHostBuffers[] = {
    {JTAG_CMD_DOWNLOAD, JTAG_DOWNLOAD_IMAGE, JTAG_DOWNLOAD_LENGTH},
    {JTAG_CMD_WRITE_MEM, JTAG_WRITE_SOURCE, JTAG_WRITE_LENGTH},
    {JTAG_CMD_WRITE_MEM2, JTAG_WRITE_SOURCE, JTAG_WRITE_LENGTH},
    {JTAG_CMD_READ_MEM, JTAG_READ_DESTINATION, JTAG_READ_LENGTH},
    {JTAG_CMD_READ_MEM2, JTAG_READ_DESTINATION, JTAG_READ_LENGTH},
};

std::int32_t Load32(const std::uint8_t* p) {
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | p[k];
    return static_cast<std::int32_t>(v);
}
void Store32(std::uint8_t* p, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

std::int32_t Fold(std::int32_t length) {
    const std::int64_t l = length;
    if (l > kMaxTransfer) return static_cast<std::int32_t>(l % (kMaxTransfer + 1));
    if (l < -kMaxTransfer) return static_cast<std::int32_t>(-((-l) % (kMaxTransfer + 1)));
    return length;
}

// What every dispatched call must leave: a length within the area and the
// area zero past it.
void CheckResult(std::int32_t code, const std::uint8_t* out) {
    if (code == kStopCode) return;
    const std::int32_t length = Load32(out + JTAG_OUT_LENGTH);
    if (length < 0 || length > JTAG_OUT_AREA_SIZE) std::abort();
    static const std::uint8_t kZeros[JTAG_OUT_AREA_SIZE] = {};
    if (std::memcmp(out + JTAG_OUT_AREA + length, kZeros, JTAG_OUT_AREA_SIZE - length) != 0) std::abort();
}

// The bytes a host buffer holds before the call: a pattern seeded by the
// record's code byte.
void FillPattern(std::uint8_t* buffer, std::size_t bytes, std::uint8_t c) {
    for (std::size_t i = 0; i < bytes; ++i) buffer[i] = static_cast<std::uint8_t>(i * 7 + c);
}

void SendRecord(fuzz::Input& in) {
    const std::uint8_t c = in.Byte();
    const std::uint8_t k = in.Byte();
    const std::int32_t code = c < kCodeCount ? kCodes[c] : c < kRawHighFrom ? c : c - kRawHighBias;
    const std::int32_t kind = k < kKindRawFrom ? JTAG_KIND_LPT : (k & 7);

    std::unique_ptr<std::uint8_t[]> record(new std::uint8_t[JTAG_IN_MAX_SIZE]());
    Store32(record.get() + JTAG_IN_KIND, static_cast<std::uint32_t>(kind));
    Store32(record.get() + JTAG_IN_CODE, static_cast<std::uint32_t>(code));
    const std::size_t n = in.Half() % (kParamBytes + 1);
    in.Bytes(record.get() + JTAG_IN_PARAM, n);

    std::unique_ptr<std::uint8_t[]> buffer;
    for (const HostBuffer& b : kHostBuffers) {
        if (b.code != code) continue;
        const std::int32_t length = Fold(Load32(record.get() + b.length));
        Store32(record.get() + b.length, static_cast<std::uint32_t>(length));
        const std::size_t bytes = length > 0 ? static_cast<std::size_t>(length) : 0;
        buffer.reset(new std::uint8_t[bytes]);
        FillPattern(buffer.get(), bytes, c);
        Store32(record.get() + b.pointer, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(buffer.get())));
    }

    std::unique_ptr<std::uint8_t[]> out(new std::uint8_t[JTAG_OUT_SIZE]);
    std::memset(out.get(), 0xA5, JTAG_OUT_SIZE);
    Dll_Jtag_Entry(record.get(), out.get());
    CheckResult(code, out.get());
    // The status query waits for a background job to end; only then may
    // its buffer go.
    getDbgStatus(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::RequireActiveInstance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fuzz::SessionForInput session;
    fuzz::Input in(data, size);
    while (!in.Empty()) {
        const std::uint8_t step = in.Byte();
        switch (step % 8) {
            case 5: setJtagProcessBreak(); break;
            case 6: jtagClearLastError(); break;
            case 7: getDbgStatus(in.Byte() & 1); break;
            default: SendRecord(in); break;
        }
        (void)getJtagProcess();
        (void)jtagGetLastError();
    }
    return 0;
}
