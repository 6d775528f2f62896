// The tools' flash drivers against the simulated board in this process: the
// library behind a JtagClient, a board and a board description built from
// the same settings text, and the board itself in reach for what the
// target really holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "arm7jtag/arm7jtag.h"
#include "tests/common/board_session.h"
#include "tests/common/sim_helpers.h"
#include "tools/common/board_description.h"
#include "tools/common/flash/flash_driver.h"
#include "tools/common/jtag_client.h"

namespace flashtest {

using simtest::Board;
using simtest::Peek;
using simtest::Poke;

// The registers a flash routine may change, as a host reads them.
inline const std::vector<std::string> kWatchedRegisters = {
    "r0_usr", "r1_usr", "r4_usr", "r7_usr", "r8_usr", "r12_usr", "r14_svc", "r13_svc", "pc", "cpsr", "r8_fiq",
};

// A fresh library and board from board settings (one key=value per line,
// also the tools' description), opened and attached.
class FlashBoard : public testsupport::BoardSession {
protected:
    // description: the tools' description when it is not the board's own.
    void Build(const std::string& settings, bool bigEndian = false, const std::string& description = "") {
        const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "board.ini";
        std::ofstream(file) << (description.empty() ? settings : description) << (bigEndian ? "endian=big\n" : "");
        ASSERT_TRUE(tools::BoardDescription::FromFile(file.string(), &board));
        ASSERT_NO_FATAL_FAILURE(Begin(testsupport::WithSettings(settings + (bigEndian ? "endian=big\n" : "")), bigEndian));
        (void)client.SetReadProtocol(true);  // the tools ask for the fast reads as well
    }

    std::unique_ptr<tools::FlashDriver> Driver() {
        const std::vector<tools::BoardRegion> flash = board.FlashRegions();
        EXPECT_EQ(flash.size(), 1u);
        return tools::MakeFlashDriver(tools::FlashContext{client, board, nullptr}, flash.at(0));
    }

    std::vector<std::uint32_t> Registers() {
        std::vector<std::uint32_t> words;
        EXPECT_TRUE(client.ReadRegisters(kWatchedRegisters, &words));
        return words;
    }

    tools::BoardDescription board;
};

}  // namespace flashtest
