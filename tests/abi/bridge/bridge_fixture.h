// The bridge's packet handler over the library in this process, on a fresh
// simulated board: packets in, replies out, the board looked at directly.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/in_process_exports.h"
#include "arm7jtag/arm7jtag.h"
#include "platform/sim/sim_binding.h"
#include "tests/common/library_reset.h"
#include "tests/common/sim_helpers.h"
#include "tools/arm7jtag-gdbserver/gdb_server.h"
#include "tools/arm7jtag-gdbserver/gdb_target.h"
#include "tools/arm7jtag-gdbserver/rsp_framing.h"
#include "tools/common/jtag_client.h"

namespace bridgetest {

// An X packet of bytes at address.
inline std::string XPacket(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    char head[32];
    std::snprintf(head, sizeof head, "X%x,%zx:", address, bytes.size());
    return std::string(head) + std::string(bytes.begin(), bytes.end());
}

class Bridge : public testing::Test {
protected:
    static constexpr std::uint32_t kRamBytes = 0x20000;

    void SetUp() override { StartOn(RamBoard()); }
    void TearDown() override { testsupport::ResetLibraryForTest(); }

    // kRamBytes of RAM at 0.
    static platform::simbind::BindingConfig RamBoard() {
        platform::simbind::BindingConfig binding;
        binding.target.ram_base = 0;
        binding.target.ram_size = kRamBytes;
        return binding;
    }
    // The library afresh on a new board, opened and attached.
    void StartOn(const platform::simbind::BindingConfig& binding) {
        testsupport::ResetLibraryForTest();
        platform::simbind::RecreateSimTarget(binding);
        ASSERT_TRUE(client_.Open("lpt1", 0));
        ASSERT_TRUE(client_.Attach(false));
    }

    // One packet through the handler; its reply ("<resumed>" for a resume).
    std::string Packet(const std::string& packet) {
        std::string reply;
        bool binary = false, resumed = false;
        server_.Handle(packet, &reply, &binary, &resumed);
        return resumed ? "<resumed>" : reply;
    }

    tools::JtagClient client_{testsupport::InProcessExports()};
    gdb::GdbTarget target_{client_};
    gdb::GdbServer server_{target_, gdb::ServerOptions{}};
};

}  // namespace bridgetest
