#include "tools/arm7jtag/steps.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>

#include "tools/arm7jtag/format.h"
#include "tools/common/numbers.h"
#include "tools/common/target_memory.h"

namespace cli {

namespace {

constexpr const char* kSubcommands[] = {"info", "attach", "regs", "reg",  "mem",  "write",   "download", "break",
                                        "clear", "run",   "stop", "wait", "map", "sysdown", "reset", "console"};

// A dump larger than this is better written to a file with another tool.
constexpr std::uint32_t kMaxDump = 16u << 20;

bool ParseWith(CLI::App& app, const std::vector<std::string>& words, std::string* error, bool* helpShown) {
    std::vector<std::string> args(words.rbegin(), words.rend() - 1);  // CLI11 takes them reversed
    try {
        app.parse(args);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        *helpShown = true;
        return false;
    } catch (const CLI::ParseError& e) {
        *error = words[0] + ": " + e.what();
        return false;
    }
    return true;
}

}  // namespace

bool IsSubcommand(const std::string& word) {
    return std::find(std::begin(kSubcommands), std::end(kSubcommands), word) != std::end(kSubcommands);
}

const char* SubcommandSummary() {
    return "Subcommands (run in order in one session):\n"
           "  info                          library name, version, cable lines, status word\n"
           "  attach [--big-endian]         stop the core in debug state (PC becomes 0)\n"
           "  regs [BANK]                   registers: usr (default), cur, fiq, irq, svc, abt, und\n"
           "  reg NAME [VALUE]              read or write one register (r0..r15, sp, lr, pc, cpsr, r13_svc, ...)\n"
           "  mem ADDR LEN                  hex dump of target memory\n"
           "  write ADDR FILE [--verify]    write a file's bytes to target memory\n"
           "  download FILE [--verify] [--entry ADDR] [--address ADDR]\n"
           "                                load an ELF (by physical address) or a raw binary (at --address)\n"
           "  break ADDR|SYMBOL [--hw] [--thumb|--arm]\n"
           "                                software (default) or the hardware breakpoint\n"
           "  clear ADDR|SYMBOL             remove a breakpoint\n"
           "  run | stop                    resume the core / stop it\n"
           "  wait [--timeout MS]           wait until the core stops (breakpoint), then halt the session\n"
           "  console [--dcc raw|debugmsgs] [--timeout MS]\n"
           "                                print what the target sends over the comms channel until it stops\n"
           "  map add START LEN ro|wo|rw    add a memory region;  map list\n"
           "  sysdown                       release the target (it runs from address 0)\n"
           "  reset                         release and attach again\n";
}

bool StepParser::Address(const std::string& text, const char* what, std::uint32_t* value, std::string* error,
                         std::optional<bool>* thumb) const {
    if (auto v = tools::ParseU32(text)) {
        *value = *v;
        return true;
    }
    const tools::Image* table = haveImage_ ? &lastImage_ : symbols_;
    if (table != nullptr) {
        if (auto sym = table->FindSymbol(text)) {
            *value = sym->value & ~1u;  // bit 0 only marks a Thumb function
            constexpr unsigned kSymbolFunction = 2;  // STT_FUNC
            if (thumb != nullptr && sym->type == kSymbolFunction) *thumb = (sym->value & 1) != 0;
            return true;
        }
        *error = std::string(what) + ": no symbol " + text + " in the program";
        return false;
    }
    *error = std::string(what) + ": " + text + " is not an address (and no ELF program gives symbols)";
    return false;
}

bool StepParser::Parse(const std::vector<std::string>& words, Step* step, std::string* error, bool* helpShown) {
    const std::string& name = words[0];
    CLI::App app("", name);
    step->name = name;
    std::vector<std::string> pos;

    if (name == "info" || name == "run" || name == "stop" || name == "sysdown" || name == "reset") {
        if (!ParseWith(app, words, error, helpShown)) return false;
        if (name == "run") step->run = [](Session& s) { return s.Run(); };
        if (name == "stop") step->run = [](Session& s) { return s.Stop(); };
        if (name == "sysdown") step->run = [](Session& s) { return s.SysDown(); };
        if (name == "reset") step->run = [](Session& s) { return s.Reset(); };
        if (name == "info") step->run = nullptr;  // filled by the caller, which knows the library
        return true;
    }
    if (name == "attach") {
        bool big = false;
        app.add_flag("--big-endian", big, "the target is big-endian");
        if (!ParseWith(app, words, error, helpShown)) return false;
        step->run = [big](Session& s) { return s.Attach(big); };
        return true;
    }
    if (name == "regs") {
        std::string bank = "usr";
        app.add_option("bank", bank, "usr, cur, fiq, irq, svc, abt or und");
        if (!ParseWith(app, words, error, helpShown)) return false;
        if (BankRegisterNames(bank).empty()) {
            *error = "regs: unknown bank " + bank + " (usr, cur, fiq, irq, svc, abt, und)";
            return false;
        }
        step->run = [bank](Session& s) { return s.Registers(bank); };
        return true;
    }
    if (name == "reg") {
        std::string reg, value;
        app.add_option("name", reg)->required();
        app.add_option("value", value);
        if (!ParseWith(app, words, error, helpShown)) return false;
        if (value.empty()) {
            step->run = [reg](Session& s) { return s.ReadRegister(reg); };
            return true;
        }
        auto v = tools::ParseU32(value);
        if (!v) {
            *error = "reg: " + value + " is not a 32-bit value";
            return false;
        }
        step->run = [reg, w = *v](Session& s) { return s.WriteRegister(reg, w); };
        return true;
    }
    if (name == "mem") {
        std::string a, l;
        app.add_option("address", a)->required();
        app.add_option("length", l)->required();
        if (!ParseWith(app, words, error, helpShown)) return false;
        std::uint32_t address = 0;
        if (!Address(a, "mem", &address, error)) return false;
        auto length = tools::ParseU32(l);
        if (!length || *length == 0 || *length > kMaxDump) {
            *error = "mem: bad length " + l + " (1 to 16 MiB)";
            return false;
        }
        if (!tools::RangeFits(address, *length)) {
            *error = "mem: the range runs past 0xffffffff";
            return false;
        }
        step->run = [address, n = *length](Session& s) { return s.DumpMemory(address, n); };
        return true;
    }
    if (name == "write") {
        std::string a, file;
        bool verify = false;
        app.add_option("address", a)->required();
        app.add_option("file", file)->required();
        app.add_flag("--verify", verify, "read back and compare");
        if (!ParseWith(app, words, error, helpShown)) return false;
        std::uint32_t address = 0;
        if (!Address(a, "write", &address, error)) return false;
        auto bytes = std::make_shared<std::vector<std::uint8_t>>();
        tools::Status st = tools::ReadWholeFile(file, bytes.get());
        if (!st) {
            *error = "write: " + st.message();
            return false;
        }
        if (bytes->empty() || !tools::RangeFits(address, bytes->size())) {
            *error = "write: " + file + (bytes->empty() ? " is empty" : " runs past 0xffffffff");
            return false;
        }
        step->run = [address, bytes, verify](Session& s) { return s.WriteFile(address, *bytes, verify); };
        return true;
    }
    if (name == "download") {
        std::string file, entry, load = "0";
        bool verify = false;
        app.add_option("file", file)->required();
        app.add_flag("--verify", verify, "read the image back and compare");
        app.add_option("--entry", entry, "program counter after the download (default: the ELF entry)");
        app.add_option("--address", load, "load address of a raw binary (default 0)");
        if (!ParseWith(app, words, error, helpShown)) return false;
        auto loadAddress = tools::ParseU32(load);
        if (!loadAddress) {
            *error = "download: bad address " + load;
            return false;
        }
        std::optional<std::uint32_t> pc;
        if (!entry.empty()) {
            pc = tools::ParseU32(entry);
            if (!pc) {
                *error = "download: bad entry address " + entry;
                return false;
            }
        }
        auto image = std::make_shared<tools::Image>();
        tools::Status st = tools::LoadImageFile(file, *loadAddress, image.get());
        if (!st) {
            *error = "download: " + st.message();
            return false;
        }
        if (image->elf) {
            lastImage_ = *image;
            haveImage_ = true;
        }
        step->run = [image, pc, verify](Session& s) { return s.Download(*image, pc, verify); };
        return true;
    }
    if (name == "break" || name == "clear") {
        std::string where;
        bool hw = false, armCode = false, thumbCode = false;
        app.add_option("where", where, "address or symbol")->required();
        if (name == "break") {
            app.add_flag("--hw", hw, "use the hardware breakpoint unit");
            app.add_flag("--thumb", thumbCode, "the code there is Thumb code");
            app.add_flag("--arm", armCode, "the code there is ARM code");
        }
        if (!ParseWith(app, words, error, helpShown)) return false;
        std::uint32_t address = 0;
        std::optional<bool> thumb;
        if (!Address(where, name.c_str(), &address, error, &thumb)) return false;
        if (armCode && thumbCode) {
            *error = "break: --arm and --thumb together";
            return false;
        }
        if (thumbCode || armCode) thumb = thumbCode;
        const tools::Image* program = haveImage_ ? &lastImage_ : symbols_;
        if (!thumb && program != nullptr) thumb = program->IsThumbCode(address);
        if (!thumb && address % 4 == 2) thumb = true;  // only Thumb code sits there
        if (name == "break")
            step->run = [address, hw, thumb](Session& s) { return s.Break(address, hw, thumb); };
        else
            step->run = [address](Session& s) { return s.Clear(address); };
        return true;
    }
    if (name == "wait") {
        int timeout = -1;
        app.add_option("--timeout", timeout, "milliseconds (default: until Ctrl-C)")->check(CLI::NonNegativeNumber);
        if (!ParseWith(app, words, error, helpShown)) return false;
        step->run = [timeout](Session& s) { return s.Wait(timeout); };
        return true;
    }
    if (name == "console") {
        int timeout = -1;
        std::string framing = "raw";
        app.add_option("--dcc", framing, "framing: raw (a character per word) or debugmsgs (target requests)")
            ->check(CLI::IsMember({"raw", "debugmsgs"}));
        app.add_option("--timeout", timeout, "milliseconds (default: until the core stops or Ctrl-C)")
            ->check(CLI::NonNegativeNumber);
        if (!ParseWith(app, words, error, helpShown)) return false;
        tools::DccFraming f = tools::DccFraming::Raw;
        tools::ParseDccFraming(framing, &f);
        step->run = [f, timeout](Session& s) { return s.Console(f, timeout); };
        return true;
    }
    if (name == "map") {
        app.add_option("words", pos, "add START LEN ro|wo|rw, or list");
        if (!ParseWith(app, words, error, helpShown)) return false;
        if (pos.size() == 1 && pos[0] == "list") {
            step->run = [](Session& s) { return s.ListRegions(); };
            return true;
        }
        if (pos.size() == 4 && pos[0] == "add") {
            auto start = tools::ParseU64(pos[1]);
            auto length = tools::ParseU64(pos[2]);
            const std::string& p = pos[3];
            tools::RegionProperty prop = p == "ro" ? tools::kRegionReadOnly
                                         : p == "wo" ? tools::kRegionWriteOnly
                                                     : tools::kRegionReadWrite;
            if (!start || !length || *length == 0 || (p != "ro" && p != "wo" && p != "rw")) {
                *error = "map add: expected START LEN ro|wo|rw";
                return false;
            }
            step->run = [s0 = *start, l0 = *length, prop](Session& s) { return s.AddRegion(s0, l0, prop); };
            return true;
        }
        *error = "map: expected 'map add START LEN ro|wo|rw' or 'map list'";
        return false;
    }
    *error = "unknown subcommand " + name;
    return false;
}

}  // namespace cli
