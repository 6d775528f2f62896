// A fresh simulated board of a given configuration, its core waiting in an
// idle loop, with the library in this process opened and attached through
// the tools' command API.
#pragma once

#include <gtest/gtest.h>

#include "arm7jtag/arm7jtag.h"
#include "tests/common/board_session.h"
#include "tests/common/sim_helpers.h"
#include "tools/common/jtag_client.h"

namespace downloadtest {

// The board's idle loop at the reset vector (B .), so that the core waits
// there until the attach.
inline const std::vector<std::uint8_t> kIdleLoop = {0xFE, 0xFF, 0xFF, 0xEA};
inline const std::vector<std::uint8_t> kIdleLoopBig = {0xEA, 0xFF, 0xFF, 0xFE};

// Every register of every bank, as the library reads them.
inline std::vector<std::uint32_t> AllRegisters(tools::JtagClient& client) {
    std::vector<std::uint32_t> all, bank;
    for (const char* b : {"usr", "fiq", "irq", "svc", "abt", "und"}) {
        EXPECT_TRUE(client.ReadBank(b, &bank)) << b;
        all.insert(all.end(), bank.begin(), bank.end());
    }
    return all;
}

class IdleLoopSession : public testsupport::BoardSession {
protected:
    void Begin(const sim::TargetConfig& config) {
        platform::simbind::BindingConfig binding;
        binding.target = config;
        testsupport::FreshBoard(binding);
        simtest::Board().LoadBytes(0, config.big_endian ? kIdleLoopBig : kIdleLoop);
        ASSERT_NO_FATAL_FAILURE(OpenAndAttach(config.big_endian));
    }
};

}  // namespace downloadtest
