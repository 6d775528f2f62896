// A host's view of the library in this process: command records built byte
// by byte, results read back from the result record, and the simulated
// board behind the port for assertions.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "arm7jtag/arm7jtag.h"
#include "cable/cable.h"
#include "engine/engine.h"
#include "engine/memory.h"
#include "host/host.h"
#include "platform/sim/sim_binding.h"
#include "tests/common/command_record.h"
#include "tests/common/sim_helpers.h"
#include "tests/common/library_reset.h"

namespace jobs {

using simtest::Board;
using simtest::Pattern;
using simtest::Peek;

using testsupport::Command;
using testsupport::Result;

// A fresh library state and board; open LPT1 and attach, as a host does.
inline void OpenAndAttach(sim::TargetConfig config = {}, bool bigEndian = false) {
    testsupport::ResetLibraryForTest();
    config.big_endian = bigEndian;
    platform::simbind::BindingConfig binding;
    binding.target = config;
    platform::simbind::RecreateSimTarget(binding);
    ASSERT_EQ(Command(JTAG_CMD_OPEN).Put(JTAG_OPEN_CONFIG, 0).PutText(JTAG_OPEN_PORT_NAME, "lpt1").Send().status, 0);
    ASSERT_EQ(Command(JTAG_CMD_ATTACH).Put(JTAG_ATTACH_BYTE_ORDER, bigEndian ? JTAG_BIG_ENDIAN : 0).Send().status, 0);
}

// Waits (bounded) for the background job to end; records every progress
// value seen on the way. Returns the last-error code.
inline int WaitForJob(std::vector<int>* progress = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        const int p = getJtagProcess();
        if (progress != nullptr && (progress->empty() || progress->back() != p)) progress->push_back(p);
        const int e = jtagGetLastError();
        if (e != JTAG_JOB_NONE) return e;
        if (std::chrono::steady_clock::now() > deadline) return 99;
        std::this_thread::yield();
    }
}

// Waits (bounded) until the running job has published progress past 0.
inline bool WaitForProgress() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (getJtagProcess() == 0 && jtagGetLastError() == JTAG_JOB_NONE) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return jtagGetLastError() == JTAG_JOB_NONE;
}

inline Result WriteMem(std::uint32_t address, const void* source, std::int32_t length,
                       std::int32_t width = JTAG_WIDTH_CONTIGUOUS, std::int32_t verify = 0,
                       std::int32_t code = JTAG_CMD_WRITE_MEM) {
    return Command(code)
        .Put(JTAG_WRITE_VERIFY, verify)
        .Put(JTAG_WRITE_ADDRESS, address)
        .PutPointer(JTAG_WRITE_SOURCE, source)
        .Put(JTAG_WRITE_LENGTH, length)
        .Put(JTAG_WRITE_WIDTH, width)
        .Send();
}

inline Result ReadMem(std::uint32_t address, void* dest, std::int32_t length, std::int32_t code = JTAG_CMD_READ_MEM) {
    return Command(code)
        .PutPointer(JTAG_READ_DESTINATION, dest)
        .Put(JTAG_READ_ADDRESS, address)
        .Put(JTAG_READ_LENGTH, length)
        .Send();
}

inline Result Download(std::uint32_t load, std::uint32_t entry, const void* image, std::int32_t length,
                       std::int32_t verify) {
    return Command(JTAG_CMD_DOWNLOAD)
        .Put(JTAG_DOWNLOAD_VERIFY, verify)
        .Put(JTAG_DOWNLOAD_LOAD, load)
        .Put(JTAG_DOWNLOAD_ENTRY, entry)
        .PutPointer(JTAG_DOWNLOAD_IMAGE, image)
        .Put(JTAG_DOWNLOAD_LENGTH, length)
        .Send();
}

}  // namespace jobs
