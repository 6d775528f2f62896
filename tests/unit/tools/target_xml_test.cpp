// The register layout GDB is given, kept under a snapshot: a change here
// changes what every 'g' packet means.
#include "tools/arm7jtag-gdbserver/target_xml.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/arm7jtag-gdbserver/rsp_framing.h"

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

// Each register as the 'p' packet carries it: the core's value in the
// target's byte order, the FPA registers (none on this core) as zeros.
struct RegisterCase {
    int regno;
    bool bigEndian;
    const char* hex;
};

const RegisterCase kRegisterCases[] = {
    {gdb::kRegPc, false, "78563412"},
    {gdb::kRegPc, true, "12345678"},
    {0, false, "efbeadde"},
    {gdb::kRegCpsr, false, "d3000060"},
    {gdb::kRegCpsr, true, "600000d3"},
    {gdb::kRegFirstFpa, true, "000000000000000000000000"},
    {gdb::kRegFps, false, "00000000"},
};

TEST(TargetXml, RegistersInTheTargetsByteOrder) {
    gdb::CoreRegisters regs{};
    regs[0] = 0xDEADBEEF;
    regs[15] = 0x12345678;
    regs[gdb::kCoreCpsr] = 0x600000D3;
    for (const RegisterCase& c : kRegisterCases) {
        SCOPED_TRACE(c.regno);
        EXPECT_EQ(gdb::EncodeRegister(c.regno, regs, c.bigEndian), c.hex);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(rsp::FromHex(c.hex, &bytes));
        const auto index = gdb::CoreIndex(c.regno);
        EXPECT_EQ(gdb::DecodeRegister(c.regno, bytes.data(), c.bigEndian), index ? regs[*index] : 0u);
    }
    const std::string g = gdb::EncodeRegisters(regs, true);
    EXPECT_EQ(g.size(), (16 * 4 + 8 * 12 + 4 + 4) * 2u);
    EXPECT_EQ(g.substr(g.size() - 8), "600000d3");
}

}  // namespace
