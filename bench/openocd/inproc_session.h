// The library in this process with the simulated board behind its port,
// driven through the exports as a host does: fresh state, LPT1 opened,
// target attached. For the benchmarks.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#include "arm7jtag/arm7jtag.h"
#include "cable/cable.h"
#include "engine/engine.h"
#include "engine/memory.h"
#include "host/host.h"
#include "platform/sim/sim_binding.h"
#include "tests/common/command_record.h"
#include "tests/common/library_reset.h"

namespace benchsession {

using testsupport::Command;

// The library takes its instance guard when the program starts, so a
// benchmark started without an ARM7JTAG_OBJECT_SCOPE of its own runs itself
// again with one (name and process id), so that runs side by side never
// meet each other's guard. Returns only when the scope is set (true), or
// when running again failed (false, with a message).
inline bool RunWithOwnScope(char** argv, const char* name) {
    if (std::getenv("ARM7JTAG_OBJECT_SCOPE") != nullptr) return true;
#ifdef _WIN32
    const std::string scope = std::string(name) + "_" + std::to_string(_getpid());
    _putenv_s("ARM7JTAG_OBJECT_SCOPE", scope.c_str());
    _exit(static_cast<int>(_spawnv(_P_WAIT, argv[0], argv)));
#else
    const std::string scope = std::string(name) + "_" + std::to_string(getpid());
    setenv("ARM7JTAG_OBJECT_SCOPE", scope.c_str(), 1);
    execv("/proc/self/exe", argv);
#endif
    std::fprintf(stderr, "%s: cannot run itself again with a scope of its own\n", name);
    return false;
}

// Fresh library and board; false when open or attach fails.
inline bool OpenAndAttach(const sim::TargetConfig& board = {}) {
    testsupport::ResetLibraryForTest();
    platform::simbind::BindingConfig binding;
    binding.target = board;
    platform::simbind::RecreateSimTarget(binding);
    if (Command(JTAG_CMD_OPEN).Put(JTAG_OPEN_CONFIG, 0).PutText(JTAG_OPEN_PORT_NAME, "lpt1").Send().status != 0)
        return false;
    if (Command(JTAG_CMD_ATTACH).Put(JTAG_ATTACH_BYTE_ORDER, 0).Send().status != 0) return false;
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
    return Command(JTAG_CMD_READ_MEM)
        .PutPointer(JTAG_READ_DESTINATION, dest)
        .Put(JTAG_READ_ADDRESS, address)
        .Put(JTAG_READ_LENGTH, static_cast<std::uint32_t>(n))
        .Send()
        .status;
}
inline std::int32_t StartWrite(std::uint32_t address, const void* src, std::int32_t n) {
    return Command(JTAG_CMD_WRITE_MEM)
        .Put(JTAG_WRITE_VERIFY, 0)
        .Put(JTAG_WRITE_ADDRESS, address)
        .PutPointer(JTAG_WRITE_SOURCE, src)
        .Put(JTAG_WRITE_LENGTH, static_cast<std::uint32_t>(n))
        .Put(JTAG_WRITE_WIDTH, JTAG_WIDTH_CONTIGUOUS)
        .Send()
        .status;
}
inline std::int32_t StartDownload(std::uint32_t address, const void* image, std::int32_t n, std::uint32_t verify = 0) {
    return Command(JTAG_CMD_DOWNLOAD)
        .Put(JTAG_DOWNLOAD_VERIFY, verify)
        .Put(JTAG_DOWNLOAD_LOAD, address)
        .Put(JTAG_DOWNLOAD_ENTRY, address)
        .PutPointer(JTAG_DOWNLOAD_IMAGE, image)
        .Put(JTAG_DOWNLOAD_LENGTH, static_cast<std::uint32_t>(n))
        .Send()
        .status;
}

}  // namespace benchsession
