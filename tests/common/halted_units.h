// The two watchpoint units as every stop leaves them on the simulated
// board: both enabled on instruction fetches only (nOPC low, every other
// control line masked); unit 0 on one address (bit 0 ignored) whatever the
// data, unit 1 on the breakpoint pattern's data at any address. Tests
// compare the ICE model's registers, not what the engine meant to write.
#pragma once

#include <gtest/gtest.h>

#include "sim/ice/watchpoint.h"

namespace testsupport {

inline void ExpectUnitsAsAStopLeavesThem(const sim::WatchpointRegs& u0, const sim::WatchpointRegs& u1) {
    EXPECT_EQ(u0.address_mask, 1u);
    EXPECT_EQ(u0.data_mask, 0xFFFFFFFFu);
    EXPECT_EQ(u0.control, 0x1F7u);
    EXPECT_EQ(u0.control_mask, 0xF7u);
    EXPECT_EQ(u1.address_mask, 0xFFFFFFFFu);
    EXPECT_EQ(u1.data, 0xBEBEBEBEu);
    EXPECT_EQ(u1.data_mask, 0u);
    EXPECT_EQ(u1.control, 0x1F7u);
    EXPECT_EQ(u1.control_mask, 0xF7u);
}

}  // namespace testsupport
