// A fresh simulated board with the library in this process, opened and
// attached through the tools' command API (JtagClient), and the library let
// go again after the test.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "platform/sim/sim_binding.h"
#include "sim/target/config_text.h"
#include "tests/common/in_process_exports.h"
#include "tests/common/library_reset.h"
#include "tools/common/jtag_client.h"

namespace testsupport {

// Board settings (key=value lines, as a board file holds them) over
// `binding`'s board; keys that describe the board to the tools only are
// left to them.
inline platform::simbind::BindingConfig WithSettings(const std::string& settings,
                                                     platform::simbind::BindingConfig binding = {}) {
    std::istringstream lines(settings);
    std::string line, key, value;
    while (std::getline(lines, line))
        if (sim::SplitSettingLine(line, &key, &value)) sim::ApplyTargetSetting(binding.target, key, value);
    return binding;
}

// A fresh library and a fresh board from `binding`, its core running from
// reset and nobody attached.
inline void FreshBoard(const platform::simbind::BindingConfig& binding) {
    ResetLibraryForTest();
    platform::simbind::RecreateSimTarget(binding);
}

class BoardSession : public testing::Test {
protected:
    // A fresh library and board from `binding`, opened and attached.
    void Begin(const platform::simbind::BindingConfig& binding, bool bigEndian = false) {
        FreshBoard(binding);
        ASSERT_NO_FATAL_FAILURE(OpenAndAttach(bigEndian));
    }
    // The board made fresh by FreshBoard (and given what the test puts in
    // its memory first), opened and attached.
    void OpenAndAttach(bool bigEndian = false) {
        ASSERT_TRUE(client.Open("lpt1", 0));
        ASSERT_TRUE(client.Attach(bigEndian));
    }
    void TearDown() override { ResetLibraryForTest(); }

    tools::JtagClient client{InProcessExports()};
};

}  // namespace testsupport
