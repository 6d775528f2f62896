// The library in this process with the simulated board behind its port,
// driven through the exports as a host does: fresh state, LPT1 opened,
// target attached. For the benchmarks.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "arm7jtag/arm7jtag.h"
#include "cable/cable.h"
#include "engine/engine.h"
#include "engine/memory.h"
#include "host/host.h"
#include "platform/sim/sim_binding.h"
#include "tests/common/library_reset.h"

namespace benchsession {

class Record {
public:
    explicit Record(std::int32_t code) : in_(JTAG_IN_MAX_SIZE, 0), out_(JTAG_OUT_SIZE, 0) {
        Put(JTAG_IN_KIND, JTAG_KIND_LPT);
        Put(JTAG_IN_CODE, static_cast<std::uint32_t>(code));
    }
    Record& Put(std::size_t offset, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) in_[offset + k] = static_cast<std::uint8_t>(v >> (8 * k));
        return *this;
    }
    Record& Pointer(std::size_t offset, const void* p) {
        return Put(offset, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)));
    }
    Record& Text(std::size_t offset, const char* t) {
        std::memcpy(in_.data() + offset, t, std::strlen(t) + 1);
        return *this;
    }
    // The status of the answer.
    std::int32_t Send() {
        Dll_Jtag_Entry(in_.data(), out_.data());
        std::int32_t status = 0;
        std::memcpy(&status, out_.data() + JTAG_OUT_STATUS, 4);
        return status;
    }

private:
    std::vector<std::uint8_t> in_;
    std::vector<std::uint8_t> out_;
};

// Fresh library and board; false when open or attach fails.
inline bool OpenAndAttach() {
    testsupport::ResetLibraryForTest();
    platform::simbind::RecreateSimTarget(platform::simbind::BindingConfig{});
    if (Record(JTAG_CMD_OPEN).Put(JTAG_OPEN_CONFIG, 0).Text(JTAG_OPEN_PORT_NAME, "lpt1").Send() != 0) return false;
    if (Record(JTAG_CMD_ATTACH).Put(JTAG_ATTACH_BYTE_ORDER, 0).Send() != 0) return false;
    return getDbgStatus(1) == 3;
}

// Waits for the background job to end (bounded); its last-error code, or 99.
inline int WaitForJob() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    int e;
    while ((e = jtagGetLastError()) == JTAG_JOB_NONE) {
        if (std::chrono::steady_clock::now() > until) return 99;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return e;
}

inline std::int32_t StartRead(std::uint32_t address, void* dest, std::int32_t n) {
    return Record(JTAG_CMD_READ_MEM).Pointer(JTAG_READ_DESTINATION, dest).Put(JTAG_READ_ADDRESS, address).Put(JTAG_READ_LENGTH, static_cast<std::uint32_t>(n)).Send();
}
inline std::int32_t StartWrite(std::uint32_t address, const void* src, std::int32_t n) {
    return Record(JTAG_CMD_WRITE_MEM).Put(JTAG_WRITE_VERIFY, 0).Put(JTAG_WRITE_ADDRESS, address).Pointer(JTAG_WRITE_SOURCE, src)
        .Put(JTAG_WRITE_LENGTH, static_cast<std::uint32_t>(n)).Put(JTAG_WRITE_WIDTH, JTAG_WIDTH_CONTIGUOUS).Send();
}
inline std::int32_t StartDownload(std::uint32_t address, const void* image, std::int32_t n,
                                  std::uint32_t verify = 0) {
    return Record(JTAG_CMD_DOWNLOAD).Put(JTAG_DOWNLOAD_VERIFY, verify).Put(JTAG_DOWNLOAD_LOAD, address).Put(JTAG_DOWNLOAD_ENTRY, address)
        .Pointer(JTAG_DOWNLOAD_IMAGE, image).Put(JTAG_DOWNLOAD_LENGTH, static_cast<std::uint32_t>(n)).Send();
}

}  // namespace benchsession
