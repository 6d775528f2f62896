#include "tools/arm7jtag/format.h"

#include <cctype>
#include <cstdio>

#include "base/arm_modes.h"
#include "tools/common/jtag_client.h"

namespace cli {

namespace {

std::vector<std::string> Suffixed(std::initializer_list<const char*> regs, const std::string& mode) {
    std::vector<std::string> v;
    for (const char* r : regs) v.push_back(std::string(r) + "_" + mode);
    return v;
}

}  // namespace

std::string HexDump(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    std::string out;
    char buf[16];
    for (std::size_t line = 0; line < bytes.size(); line += 16) {
        std::snprintf(buf, sizeof buf, "%08x:", static_cast<unsigned>(address + line));
        out += buf;
        std::string ascii;
        for (std::size_t i = 0; i < 16; ++i) {
            if (i == 8) out += ' ';
            if (line + i < bytes.size()) {
                std::uint8_t b = bytes[line + i];
                std::snprintf(buf, sizeof buf, " %02x", b);
                out += buf;
                ascii += std::isprint(b) ? static_cast<char>(b) : '.';
            } else {
                out += "   ";
            }
        }
        out += "  |" + ascii + "|\n";
    }
    return out;
}

std::vector<std::string> BankRegisterNames(const std::string& keyword) {
    std::vector<std::string> core = {"r0", "r1",  "r2",  "r3",  "r4", "r5", "r6", "r7",  "r8",
                                     "r9", "r10", "r11", "r12", "sp", "lr", "pc", "cpsr"};
    if (keyword == "usr") return core;
    if (keyword == "cur") {
        core.push_back("spsr");
        return core;
    }
    if (keyword == "fiq") return Suffixed({"r8", "r9", "r10", "r11", "r12", "r13", "r14", "spsr"}, "fiq");
    if (keyword == "irq" || keyword == "svc" || keyword == "abt" || keyword == "und")
        return Suffixed({"r13", "r14", "spsr"}, keyword);
    return {};
}

std::string FormatRegisters(const std::vector<std::string>& names, const std::vector<std::uint32_t>& values) {
    constexpr std::size_t kPerLine = 4;
    std::string out;
    std::string line;
    std::size_t column = 0;
    char buf[64];
    auto flush = [&] {
        if (!line.empty()) out += line + "\n";
        line.clear();
        column = 0;
    };
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%-8s 0x%08x", names[i].c_str(), values[i]);
        if (names[i].find("psr") != std::string::npos) {
            // A status register gets a line of its own, decoded.
            flush();
            out += std::string(buf) + "  " + DescribePsr(values[i]) + "\n";
            continue;
        }
        line += (column == 0 ? "" : "   ") + std::string(buf);
        if (++column == kPerLine) flush();
    }
    flush();
    return out;
}

std::string DescribePsr(std::uint32_t psr) {
    std::string s;
    s += (psr & arm::kPsrN) ? 'N' : 'n';
    s += (psr & arm::kPsrZ) ? 'Z' : 'z';
    s += (psr & arm::kPsrC) ? 'C' : 'c';
    s += (psr & arm::kPsrV) ? 'V' : 'v';
    s += ' ';
    s += (psr & arm::kPsrIrqMask) ? 'I' : 'i';
    s += (psr & arm::kPsrFiqMask) ? 'F' : 'f';
    s += (psr & arm::kPsrThumb) ? " Thumb" : " ARM";
    const char* mode = arm::ModeName(arm::ModeOf(psr));
    s += std::string(" mode ") + (mode != nullptr ? mode : "invalid");
    return s;
}

std::string DescribeStatus(std::uint32_t word) {
    tools::TargetStatus st{word};
    char buf[160];
    // The core state means something only while the core is halted: a
    // parked TAP reads the debug status as all ones.
    std::string state = st.halted() ? (st.thumb() ? ", Thumb state" : ", ARM state") : "";
    std::snprintf(buf, sizeof buf, "0x%08x (DBGACK %d%s, session 0x%x: %s)", word, st.dbgack() ? 1 : 0, state.c_str(),
                  static_cast<unsigned>(st.session()), tools::SessionName(st.session()));
    return buf;
}

std::string DescribeCableLines(int lines) {
    switch (lines) {
        case -1: return "-1 (no port selected)";
        case 3: return "3 (both sense lines present)";
        case 2: return "2 (fault: line 0 missing)";
        case 1: return "1 (fault: line 1 missing)";
        case 0: return "0 (fault: no sense line present)";
        default: return std::to_string(lines) + " (unexpected value)";
    }
}

}  // namespace cli
