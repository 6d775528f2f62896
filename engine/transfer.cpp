#include "engine/transfer.h"

#include <cstring>
#include <new>

#include "cable/cable.h"
#include "engine/halt.h"
#include "engine/memory.h"
#include "engine/progress.h"
#include "engine/registers.h"
#include "engine/result_codes.h"
#include "engine/session.h"
#include "engine/session_state.h"

namespace engine {
namespace {

// A transfer that failed while the cable's sense lines show a fault means
// the target may be gone: the host must attach again. Lines never read
// count as healthy, as in the progress check; a refusal for the session
// state never reached the target and changes nothing.
void FallBackIfCableLost(std::int32_t r) {
    if (r == kOk || r == kErrState) return;
    if (cable::CableLinesFaulty()) SetSessionState(SESSION_SYSDOWN);
}

// Reads [address, address + length) back and compares it with source.
// A read-back buffer that cannot be had fails the verification.
bool Verify(std::uint32_t address, const std::uint8_t* source, std::int32_t length) {
    const std::size_t bytes = length > 0 ? static_cast<std::size_t>(length) : 0;
    std::uint8_t* back = new (std::nothrow) std::uint8_t[bytes > 0 ? bytes : 1];
    if (back == nullptr) return false;
    bool same = TargetReadMem(address, back, length) == kOk && (bytes == 0 || std::memcmp(back, source, bytes) == 0);
    delete[] back;
    return same;
}

}  // namespace

std::int32_t TargetReadMem(std::uint32_t address, std::uint8_t* dest, std::int32_t length) {
    // A refused buffer says nothing about the cable: no fallback for it.
    if (dest == nullptr && length > 0) return kErrParam;
    ProgressReset();
    const std::int32_t r = ReadMemory(address, length, dest);
    FallBackIfCableLost(r);
    return r;
}

std::int32_t TargetWriteMem(std::uint32_t address, const std::uint8_t* source, std::int32_t length, std::int32_t width,
                            std::int32_t verify, bool fast) {
    ProgressReset();
    std::int32_t r = WriteMemory(address, length, source, width, fast || length >= kFastWriteBytes);
    if (r == kOk && verify == kVerifyRequested && !Verify(address, source, length)) r = kVerifyFailed;
    return r;
}

std::int32_t TargetDownload(std::uint32_t loadAddress, std::uint32_t entry, const std::uint8_t* image,
                            std::int32_t length, std::int32_t verify) {
    if (length == 0) return kOk;
    // Only a halted core can take an image. A refused download must not
    // leave the session claiming a halted core (the core may be running,
    // or not attached at all): later reads would then answer success with
    // whatever a running bus shows.
    if (!IsHalted()) return kErrState;
    ProgressReset();
    SetSnapshotPc(entry);
    // The image's entry sees r0 and r1 as the host left them; the batches
    // use them as work registers.
    std::uint32_t r0 = 0, r1 = 0;
    TargetReadReg(0, 0, &r0, 1);
    TargetReadReg(0, 1, &r1, 1);

    std::int32_t r = WriteMemory(loadAddress, length, image, 4, true);
    FallBackIfCableLost(r);
    if (r == kOk && verify == kVerifyRequested && !Verify(loadAddress, image, length)) r = kVerifyFailed;
    // A failed batch (of the write or of the verify's read-back) released
    // the core, or the cable was lost: the session is down, and nothing
    // here may claim a halted core again.
    if (!IsHalted()) return r;

    TargetWriteReg(0, 0, r0);
    TargetWriteReg(0, 1, r1);
    // The image is entered in ARM state; recorded before the snapshot is
    // taken again, so that its CPSR shows the state the run will enter.
    SetHaltedInArm(true);
    TargetSetPC(entry);
    SetSessionState(SESSION_STOPPED);
    return r;
}

}  // namespace engine
