// The register layout GDB is given, kept under a snapshot: a change here
// changes what every 'g' packet means.
#include "tools/arm7jtag-gdbserver/target_xml.h"

#include <gtest/gtest.h>

namespace {

const char* const kSnapshot =
#include "target_xml.snapshot"
    ;

TEST(TargetXml, MatchesTheSnapshot) { EXPECT_EQ(gdb::TargetXml(), kSnapshot); }

TEST(TargetXml, GPacketLayoutIsTheLegacyArmOne) {
    int offset = 0;
    for (int r = 0; r < gdb::kRegCpsr; ++r) offset += gdb::RegisterSize(r);
    EXPECT_EQ(offset, 16 * 4 + 8 * 12 + 4);  // cpsr after r0-r15, f0-f7 and fps
    EXPECT_EQ(gdb::RegisterSize(gdb::kRegCpsr), 4);
}

}  // namespace
