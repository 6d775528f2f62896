// The cable fixture for the tests of command 19, which moves the session
// state as well: that state back at its value at load around each test.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "arm7jtag/arm7jtag.h"
#include "cable_fixture.h"
#include "engine/session_state.h"

namespace cabletest {

// Command 19's record as a host fills it: interface kind, the configuration
// value, and the port name (without terminator when it fills its slot).
inline void FillOpenRecord(std::uint8_t (&bytes)[JTAG_IN_MAX_SIZE], std::int32_t kind, std::int32_t config,
                           const std::string& name) {
    auto put = [&bytes](std::size_t at, std::int32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i));
    };
    put(JTAG_IN_KIND, kind);
    put(JTAG_IN_CODE, JTAG_CMD_OPEN);
    put(JTAG_OPEN_CONFIG, config);
    std::memcpy(bytes + JTAG_OPEN_PORT_NAME, name.data(), name.size());
}

class OpenTest : public CableTest {
protected:
    void SetUp() override {
        CableTest::SetUp();
        engine::SessionStateResetForTest();
    }
    void TearDown() override {
        engine::SessionStateResetForTest();
        CableTest::TearDown();
    }
};

}  // namespace cabletest
