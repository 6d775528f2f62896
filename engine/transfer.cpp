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
template <typename Result>
void FallBackIfCableLost(Result r) {
    if (r == Result::kOk || r == Result::kErrState) return;
    if (cable::CableLinesFaulty()) SetSessionState(SESSION_SYSDOWN);
}

// Reads [address, address + length) back and compares it with source.
// A read-back buffer that cannot be had fails the verification.
bool Verify(std::uint32_t address, const std::uint8_t* source, std::int32_t length) {
    const std::size_t bytes = length > 0 ? static_cast<std::size_t>(length) : 0;
    std::uint8_t* back = new (std::nothrow) std::uint8_t[bytes > 0 ? bytes : 1];
    if (back == nullptr) return false;
    const bool same = TargetReadMem(address, back, length) == ReadResult::kOk &&
                      (bytes == 0 || std::memcmp(back, source, bytes) == 0);
    delete[] back;
    return same;
}

}  // namespace

ReadResult TargetReadMem(std::uint32_t address, std::uint8_t* dest, std::int32_t length) {
    // A refused buffer says nothing about the cable: no fallback for it.
    if (dest == nullptr && length > 0) return ReadResult::kErrParam;
    ProgressReset();
    const ReadResult r = ReadMemory(address, length, dest);
    FallBackIfCableLost(r);
    return r;
}

WriteResult TargetWriteMem(std::uint32_t address, const std::uint8_t* source, std::int32_t length, std::int32_t width,
                           std::int32_t verify, bool fast) {
    ProgressReset();
    WriteResult r = WriteMemory(address, length, source, width, fast || length >= kFastWriteBytes);
    if (r == WriteResult::kOk && verify == kVerifyRequested && !Verify(address, source, length))
        r = WriteResult::kVerifyFailed;
    return r;
}

WriteResult TargetDownload(std::uint32_t loadAddress, std::uint32_t entry, const std::uint8_t* image,
                           std::int32_t length, std::int32_t verify) {
    if (length == 0) return WriteResult::kOk;
    // Only a halted core can take an image. A refused download must not
    // leave the session claiming a halted core (the core may be running,
    // or not attached at all): later reads would then answer success with
    // whatever a running bus shows.
    if (!IsHalted()) return WriteResult::kErrState;
    // The image's entry sees r0 and r1 as the host left them; the batches
    // use them as work registers. A halted core's are in the snapshot: the
    // reads touch nothing, and only the session state could refuse them.
    std::uint32_t r0 = 0, r1 = 0;
    if (TargetReadReg(0, 0, &r0, 1) != RegResult::kOk || TargetReadReg(0, 1, &r1, 1) != RegResult::kOk)
        return WriteResult::kErrState;
    ProgressReset();
    SetSnapshotPc(entry);

    WriteResult r = WriteMemory(loadAddress, length, image, 4, true);
    FallBackIfCableLost(r);
    if (r == WriteResult::kOk && verify == kVerifyRequested && !Verify(loadAddress, image, length))
        r = WriteResult::kVerifyFailed;
    // A failed batch (of the write or of the verify's read-back) released
    // the core, or the cable was lost: the session is down, and nothing
    // here may claim a halted core again.
    if (!IsHalted()) return r;

    // Refused only outside the halted states: then nothing claims a halted
    // core either.
    if (TargetWriteReg(0, 0, r0) != RegResult::kOk || TargetWriteReg(0, 1, r1) != RegResult::kOk)
        return WriteResult::kErrState;
    // The image is entered in ARM state; recorded before the snapshot is
    // taken again, so that its CPSR shows the state the run will enter.
    SetHaltedInArm(true);
    if (TargetSetPC(entry) != StateResult::kOk) return WriteResult::kErrState;
    SetSessionState(SESSION_STOPPED);
    return r;
}

}  // namespace engine
