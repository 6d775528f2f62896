#include "tools/common/target_crc.h"

#include <array>
#include <chrono>
#include <span>
#include <vector>

#include "base/numbers.h"
#include "target_routine_crc32_gdb.h"
#include "tools/common/flash/target_routine.h"
#include "tools/common/target_memory.h"
#include "tools/common/verify.h"
#include "tools/common/work_area.h"

namespace tools {

namespace {

constexpr std::uint32_t kPolynomial = 0x04C11DB7;
// The routine's time: about 19 cycles a byte; the wait is
// generous for a slow board clocked only by the host's polls.
constexpr auto kBaseTimeout = std::chrono::milliseconds(2000);
constexpr std::uint32_t kBytesPerTimeoutMs = 16;
const std::string kWhat = "on-target checksum";
// What crc32_gdb.S touches; its code is read back, since a wrong result
// would read as a mismatch of the image.
const TargetRoutine::Footprint kCrcFootprint{{"r0", "r1", "r2", "r3", "r4", "r5"}, true, 1};

}  // namespace

std::uint32_t GdbCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= static_cast<std::uint32_t>(bytes[i]) << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ kPolynomial : crc << 1;
    }
    return crc;
}

Status TargetCrc32(JtagClient& client, const WorkArea& area, BreakpointBook* book, std::uint32_t address,
                   std::uint32_t length, std::uint32_t* crc) {
    if (!RangeFits(address, length)) return Status::Fail("address range wraps past 0xffffffff");
    if (WorkAreaOverlaps(area, address, length))
        return Status::Fail(kWhat + ": the work area " + base::Hex32(area.base) + ".." +
                            base::Hex32(area.base + area.size - 1) + " overlaps the range " + base::Hex32(address) +
                            ".." + base::Hex32(static_cast<std::uint32_t>(address + length - 1)) + " (refused)");
    const auto code = client.big_endian() ? std::span<const std::uint8_t>(target_routine_crc32_gdb::kBigEndian)
                                          : std::span<const std::uint8_t>(target_routine_crc32_gdb::kLittleEndian);
    TargetRoutine routine(client, area, code, book, &kCrcFootprint);
    Status s = routine.Begin();
    std::array<std::uint32_t, 4> out{};
    if (s)
        s = routine.Call({address, length, kGdbCrcStart, 0, 0},
                         kBaseTimeout + std::chrono::milliseconds(length / kBytesPerTimeoutMs), &out, kWhat);
    Status put = routine.End();
    if (!s) return s;
    if (!put) return put;
    *crc = out[0];
    return Status::Ok();
}

Status VerifyOnTarget(JtagClient& client, const WorkArea& area, BreakpointBook* book, std::uint32_t address,
                      const std::uint8_t* bytes, std::uint32_t length) {
    std::uint32_t target = 0;
    Status s = TargetCrc32(client, area, book, address, length, &target);
    if (!s) return s;
    const std::uint32_t host = GdbCrc32(kGdbCrcStart, bytes, length);
    if (target == host) return Status::Ok();
    // A mismatch: the range read back names the first byte that differs.
    s = VerifyTarget(client, address, bytes, length);
    if (!s) return s;
    return Status::Fail("verify: the target's checksum " + base::Hex32(target) + " differs from " +
                        base::Hex32(host) + ", yet reading back finds every byte right");
}

}  // namespace tools
