#include "tools/arm7jtag-gdbserver/target_xml.h"

#include "base/byte_order.h"
#include "tools/arm7jtag-gdbserver/rsp_framing.h"

namespace gdb {

int RegisterSize(int regno) { return regno >= kRegFirstFpa && regno < kRegFps ? kFpaBytes : 4; }

const std::string& TargetXml() {
    static const std::string xml =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n"
        "<target version=\"1.0\">\n"
        "  <architecture>armv4t</architecture>\n"
        "  <feature name=\"org.gnu.gdb.arm.core\">\n"
        "    <reg name=\"r0\" bitsize=\"32\" regnum=\"0\"/>\n"
        "    <reg name=\"r1\" bitsize=\"32\"/>\n"
        "    <reg name=\"r2\" bitsize=\"32\"/>\n"
        "    <reg name=\"r3\" bitsize=\"32\"/>\n"
        "    <reg name=\"r4\" bitsize=\"32\"/>\n"
        "    <reg name=\"r5\" bitsize=\"32\"/>\n"
        "    <reg name=\"r6\" bitsize=\"32\"/>\n"
        "    <reg name=\"r7\" bitsize=\"32\"/>\n"
        "    <reg name=\"r8\" bitsize=\"32\"/>\n"
        "    <reg name=\"r9\" bitsize=\"32\"/>\n"
        "    <reg name=\"r10\" bitsize=\"32\"/>\n"
        "    <reg name=\"r11\" bitsize=\"32\"/>\n"
        "    <reg name=\"r12\" bitsize=\"32\"/>\n"
        "    <reg name=\"sp\" bitsize=\"32\" type=\"data_ptr\"/>\n"
        "    <reg name=\"lr\" bitsize=\"32\"/>\n"
        "    <reg name=\"pc\" bitsize=\"32\" type=\"code_ptr\"/>\n"
        "    <reg name=\"cpsr\" bitsize=\"32\" regnum=\"25\"/>\n"
        "  </feature>\n"
        "  <feature name=\"org.gnu.gdb.arm.fpa\">\n"
        "    <reg name=\"f0\" bitsize=\"96\" type=\"arm_fpa_ext\" regnum=\"16\"/>\n"
        "    <reg name=\"f1\" bitsize=\"96\" type=\"arm_fpa_ext\"/>\n"
        "    <reg name=\"f2\" bitsize=\"96\" type=\"arm_fpa_ext\"/>\n"
        "    <reg name=\"f3\" bitsize=\"96\" type=\"arm_fpa_ext\"/>\n"
        "    <reg name=\"f4\" bitsize=\"96\" type=\"arm_fpa_ext\"/>\n"
        "    <reg name=\"f5\" bitsize=\"96\" type=\"arm_fpa_ext\"/>\n"
        "    <reg name=\"f6\" bitsize=\"96\" type=\"arm_fpa_ext\"/>\n"
        "    <reg name=\"f7\" bitsize=\"96\" type=\"arm_fpa_ext\"/>\n"
        "    <reg name=\"fps\" bitsize=\"32\"/>\n"
        "  </feature>\n"
        "</target>\n";
    return xml;
}

std::optional<std::size_t> CoreIndex(int regno) {
    if (regno >= 0 && regno <= kRegPc) return static_cast<std::size_t>(regno);
    if (regno == kRegCpsr) return kCoreCpsr;
    return std::nullopt;
}

std::string EncodeRegister(int regno, const CoreRegisters& regs, bool bigEndian) {
    const auto index = CoreIndex(regno);
    if (!index) return std::string(static_cast<std::size_t>(RegisterSize(regno)) * 2, '0');
    std::uint8_t b[4];
    base::Store32(b, regs[*index], bigEndian);
    return rsp::ToHex(b, sizeof b);
}

std::string EncodeRegisters(const CoreRegisters& regs, bool bigEndian) {
    std::string out;
    for (int i = 0; i < kRegCount; ++i) out += EncodeRegister(i, regs, bigEndian);
    return out;
}

std::uint32_t DecodeRegister(int regno, const std::uint8_t* bytes, bool bigEndian) {
    return RegisterSize(regno) == 4 ? base::Load32(bytes, bigEndian) : 0;
}

}  // namespace gdb
