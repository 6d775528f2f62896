#include "tools/arm7jtag-gdbserver/monitor_commands.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <cstdio>
#include <iterator>
#include <sstream>

#include "base/byte_order.h"
#include "base/numbers.h"
#include "tools/common/jtag_client.h"

namespace gdb {

using tools::Status;

namespace {

using Words = std::vector<std::string>;
using Handler = Status (*)(MonitorContext& c, const Words& args, std::string* out);

struct MonitorRow {
    const char* name;   // one or more words
    const char* usage;  // the arguments after the name
    const char* help;
    Handler run;
};

Status Reset(MonitorContext& c, const Words&, std::string* out) {
    Status s = c.target.Reset();
    // A reset forgets the program semihosting placed the heap for.
    if (s && c.output != nullptr) c.output->ForgetProgram();
    if (s) *out = "target reset, halted at 0x00000000\n";
    return s;
}

Status ResetHalt(MonitorContext& c, const Words&, std::string* out) {
    Status s = c.target.ResetHalt(out);
    if (!s) return s;
    if (c.output != nullptr) c.output->ForgetProgram();
    return s;
}

Status Halt(MonitorContext& c, const Words&, std::string* out) {
    Status s = c.target.HaltInPlace();
    if (!s) return s;
    CoreRegisters r{};
    s = c.target.Registers(&r);
    if (s) *out = "halted at " + base::Hex32(r[15]) + "\n";
    return s;
}

Status SysDown(MonitorContext& c, const Words&, std::string* out) {
    // The released core runs the program's own SWI vector.
    Status s = c.output != nullptr ? c.output->Disarm() : Status::Ok();
    if (s) s = c.target.SysDown();
    if (s) *out = "system down: the target runs from address 0\n";
    return s;
}

Status StatusWord(MonitorContext& c, const Words&, std::string* out) {
    tools::TargetStatus st = c.target.client().GetStatus();
    *out = "status " + base::Hex32(st.word) + ": " + tools::SessionName(st.session()) +
           (st.dbgack() ? ", DBGACK" : "") + (st.halted() ? (st.thumb() ? ", Thumb" : ", ARM") : "") + "\n";
    return Status::Ok();
}

Status MapList(MonitorContext& c, const Words&, std::string* out) {
    std::string listing;
    Status s = c.target.client().ListRegions(&listing);
    for (char ch : listing)
        if (ch != '\r') *out += ch;
    return s;
}

Status MapAdd(MonitorContext& c, const Words& w, std::string* out) {
    if (w.size() != 3) return Status::Fail("usage: monitor map add START LEN ro|wo|rw");
    const auto start = base::ParseU64(w[0]);
    const auto length = base::ParseU64(w[1]);
    if (!start || !length || (w[2] != "ro" && w[2] != "wo" && w[2] != "rw"))
        return Status::Fail("usage: monitor map add START LEN ro|wo|rw");
    std::int32_t prop = w[2] == "ro"   ? JTAG_REGION_READ_ONLY
                        : w[2] == "wo" ? JTAG_REGION_WRITE_ONLY
                                       : JTAG_REGION_READ_WRITE;
    Status s = c.target.client().AddRegion(*start, *length, prop);
    if (s) *out = "region added\n";
    return s;
}

Status Semihosting(MonitorContext& c, const Words& w, std::string* out) {
    if (c.output == nullptr) {
        *out = "semihosting is not available\n";
        return Status::Ok();
    }
    if (w.size() > 1 || (w.size() == 1 && w[0] != "enable" && w[0] != "disable"))
        return Status::Fail("usage: monitor arm semihosting [enable|disable]");
    Status s = w.size() == 1 ? c.output->EnableSemihosting(w[0] == "enable") : Status::Ok();
    if (s) *out = std::string("semihosting is ") + (c.output->semihosting() ? "enabled" : "disabled") + "\n";
    return s;
}

// OpenOCD's memory display and write: mdw/mdh/mdb ADDR [COUNT], mww/mwh/mwb
// ADDR VALUE [COUNT], in the target's byte order, eight words (or sixteen
// halfwords, thirty-two bytes) to a line as OpenOCD prints them.
template <unsigned Size>
Status Display(MonitorContext& c, const Words& w, std::string* out) {
    if (w.empty() || w.size() > 2) return Status::Fail("usage: ADDR [COUNT]");
    const auto address = base::ParseU32(w[0]);
    const auto count = w.size() == 2 ? base::ParseU32(w[1]) : std::optional<std::uint32_t>(1);
    constexpr std::uint32_t kMaxCount = 65536 / Size;
    if (!address || !count || *count == 0 || *count > kMaxCount) return Status::Fail("usage: ADDR [COUNT]");
    if (*address % Size != 0) return Status::Fail("the address is not aligned to " + std::to_string(Size) + " bytes");
    std::vector<std::uint8_t> bytes;
    Status s = c.target.ReadMemory(*address, *count * Size, &bytes);
    if (!s) return s;
    constexpr unsigned kPerLine = 32 / Size;
    const bool big = c.target.big_endian();
    char text[16];
    for (std::uint32_t i = 0; i < *count; ++i) {
        if (i % kPerLine == 0) *out += base::Hex32(*address + i * Size) + ": ";
        const std::uint32_t v = base::LoadTarget(bytes.data() + i * Size, Size, big);
        std::snprintf(text, sizeof text, "%0*x ", static_cast<int>(2 * Size), v);
        *out += text;
        if (i % kPerLine == kPerLine - 1 || i + 1 == *count) *out += "\n";
    }
    return Status::Ok();
}

template <unsigned Size>
Status Write(MonitorContext& c, const Words& w, std::string*) {
    if (w.size() < 2 || w.size() > 3) return Status::Fail("usage: ADDR VALUE [COUNT]");
    const auto address = base::ParseU32(w[0]);
    const auto value = base::ParseU32(w[1]);
    const auto count = w.size() == 3 ? base::ParseU32(w[2]) : std::optional<std::uint32_t>(1);
    constexpr std::uint32_t kMaxCount = 65536 / Size;
    if (!address || !value || !count || *count == 0 || *count > kMaxCount)
        return Status::Fail("usage: ADDR VALUE [COUNT]");
    if constexpr (Size < 4) {
        if (*value >> (8 * Size) != 0) return Status::Fail("the value does not fit " + std::to_string(Size) + " bytes");
    }
    if (*address % Size != 0) return Status::Fail("the address is not aligned to " + std::to_string(Size) + " bytes");
    const bool big = c.target.big_endian();
    std::vector<std::uint8_t> bytes(*count * Size);
    for (std::uint32_t i = 0; i < *count; ++i) base::StoreTarget(bytes.data() + i * Size, Size, *value, big);
    return c.target.WriteMemory(*address, bytes);
}

Status Catch(MonitorContext& c, const Words& w, std::string* out) {
    if (w.size() != 1) return Status::Fail("usage: monitor catch abort|undef|swi|irq|fiq[,...] | off");
    if (w[0] == "off") {
        Status s = c.target.CatchOff();
        if (s) *out = "vector catch off\n";
        return s;
    }
    std::vector<tools::CaughtVector> vectors;
    std::string error;
    if (!tools::ParseCatchList(w[0], &vectors, &error)) return Status::Fail(error);
    if (c.output != nullptr && c.output->holds_hardware_unit())
        return Status::Fail("the hardware unit catches the read-only SWI vector for semihosting");
    return c.target.Catch(vectors, out);
}

Status Flash(MonitorContext& c, const Words& w, std::string* out) {
    if (c.flash == nullptr) return Status::Fail("no flash is served");
    Words words{"flash"};
    words.insert(words.end(), w.begin(), w.end());
    if (c.flash->Monitor(words, out)) return Status::Ok();
    // Monitor leaves the message, newline-terminated, in *out.
    std::string message = *out;
    out->clear();
    if (!message.empty() && message.back() == '\n') message.pop_back();
    return Status::Fail(message);
}

Status Help(MonitorContext&, const Words&, std::string* out);

// Longer names first where one name begins another ("reset halt", "reset").
const MonitorRow kRows[] = {
    // clang-format off
    {"help",               "",                  "this list", Help},
    {"halt",               "",                  "stop the core where it runs (PC kept)", Halt},
    {"reset halt",         "",                  "stop the core at the reset vector before its first instruction", ResetHalt},
    {"reset",              "",                  "release the target and attach again (PC 0, halted)", Reset},
    {"sysdown",            "",                  "release the target: it runs from address 0", SysDown},
    {"mdw",                "ADDR [COUNT]",      "display memory words", Display<4>},
    {"mdh",                "ADDR [COUNT]",      "display memory halfwords", Display<2>},
    {"mdb",                "ADDR [COUNT]",      "display memory bytes", Display<1>},
    {"mww",                "ADDR VALUE [COUNT]", "write memory words", Write<4>},
    {"mwh",                "ADDR VALUE [COUNT]", "write memory halfwords", Write<2>},
    {"mwb",                "ADDR VALUE [COUNT]", "write memory bytes", Write<1>},
    {"catch",              "LIST|off",          "stop on abort, undef, swi, irq, fiq (comma-separated): SIGSEGV, SIGILL, SIGTRAP", Catch},
    {"map add",            "START LEN ro|wo|rw", "add a memory region the library keeps out of reads or writes", MapAdd},
    {"map list",           "",                  "memory regions", MapList},
    {"status",             "",                  "the library's status word", StatusWord},
    {"flash",              "info | erase ADDR LEN | erase all", "the board's flash (--board): parts and sectors, erase", Flash},
    {"arm semihosting",    "[enable|disable]",  "serve the program's semihosting calls through GDB's File-I/O", Semihosting},
    // clang-format on
};

Words Split(const std::string& line) {
    std::istringstream in(line);
    return Words(std::istream_iterator<std::string>(in), std::istream_iterator<std::string>());
}

Status Help(MonitorContext&, const Words&, std::string* out) {
    constexpr std::size_t kColumn = 34;
    for (const MonitorRow& row : kRows) {
        std::string left = std::string("monitor ") + row.name + (*row.usage ? " " : "") + row.usage;
        left += left.size() < kColumn ? std::string(kColumn - left.size(), ' ') : "\n" + std::string(kColumn, ' ');
        *out += left + row.help + "\n";
    }
    return Status::Ok();
}

// The row whose name the line's first words spell (the longest such name).
const MonitorRow* Find(const Words& w, std::size_t* used) {
    const MonitorRow* best = nullptr;
    for (const MonitorRow& row : kRows) {
        const Words name = Split(row.name);
        if (name.size() > w.size() || (best != nullptr && name.size() <= *used)) continue;
        if (std::equal(name.begin(), name.end(), w.begin())) {
            best = &row;
            *used = name.size();
        }
    }
    return best;
}

}  // namespace

void RunMonitorCommand(MonitorContext& context, const std::string& line, std::string* text) {
    Words w = Split(line);
    if (w.empty()) w.push_back("help");
    std::size_t used = 0;
    const MonitorRow* row = Find(w, &used);
    if (row == nullptr) {
        *text = "unknown monitor command: " + line + " (try monitor help)\n";
        return;
    }
    std::string out;
    const Status s = row->run(context, Words(w.begin() + static_cast<long>(used), w.end()), &out);
    if (!s) {
        out = s.message();
        if (out.rfind("usage:", 0) == 0 && out.find("monitor") == std::string::npos)
            out = std::string("usage: monitor ") + row->name + " " + row->usage;
        out += "\n";
    }
    *text = out;
}

}  // namespace gdb
