#include "tools/arm7jtag/steps.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "base/numbers.h"
#include "tools/arm7jtag/flash_steps.h"
#include "tools/arm7jtag/format.h"
#include "tools/common/target_memory.h"

namespace cli {

using tools::Status;

namespace {

// A dump larger than this is better written to a file with another tool.
constexpr std::uint32_t kMaxDump = 16u << 20;
constexpr std::size_t kSynopsisColumn = 30;

// A builder for a step that only calls one Session operation.
template <Status (Session::*Op)()>
StepBuilder Plain(CLI::App&) {
    return [](StepContext&, Step* step, std::string*) {
        step->run = [](Session& s) { return (s.*Op)(); };
        return true;
    };
}

StepBuilder DeclareInfo(CLI::App&) {
    return [](StepContext&, Step* step, std::string*) {
        step->run = nullptr;  // the caller runs it: it knows the library
        return true;
    };
}

StepBuilder DeclareAttach(CLI::App& app) {
    auto big = std::make_shared<bool>(false);
    auto inPlace = std::make_shared<bool>(false);
    app.add_flag("--big-endian", *big, "the target is big-endian");
    app.add_flag("--halt-in-place", *inPlace, "stop the running program where it is (the PC is kept)");
    return [big, inPlace](StepContext&, Step* step, std::string*) {
        if (*inPlace)
            step->run = [b = *big](Session& s) { return s.HaltInPlace(b); };
        else
            step->run = [b = *big](Session& s) { return s.Attach(b); };
        return true;
    };
}

StepBuilder DeclareCatch(CLI::App& app) {
    auto list = std::make_shared<std::string>();
    app.add_option("exceptions", *list, "abort, undef, swi, irq, fiq, comma-separated")->required();
    return [list](StepContext&, Step* step, std::string* error) {
        std::vector<tools::CaughtVector> vectors;
        if (!tools::ParseCatchList(*list, &vectors, error)) {
            *error = "catch: " + *error;
            return false;
        }
        step->run = [vectors](Session& s) { return s.Catch(vectors); };
        return true;
    };
}

StepBuilder DeclareReset(CLI::App& app) {
    auto halt = std::make_shared<bool>(false);
    app.add_flag("--halt", *halt, "stop at the reset vector before the first instruction (no release)");
    return [halt](StepContext&, Step* step, std::string*) {
        if (*halt)
            step->run = [](Session& s) { return s.ResetHalt(); };
        else
            step->run = [](Session& s) { return s.Reset(); };
        return true;
    };
}

StepBuilder DeclareWatch(CLI::App& app) {
    struct Args {
        std::string where, length = "4";
        bool read = false, write = false, access = false;
    };
    auto a = std::make_shared<Args>();
    app.add_option("where", a->where, "address or symbol")->required();
    app.add_option("--len", a->length, "bytes watched (default 4)");
    app.add_flag("--read", a->read, "stop on a read");
    app.add_flag("--write", a->write, "stop on a write (the default)");
    app.add_flag("--access", a->access, "stop on a read or a write");
    return [a](StepContext& context, Step* step, std::string* error) {
        std::uint32_t address = 0;
        if (!context.Address(a->where, "watch", &address, error)) return false;
        const auto length = base::ParseU32(a->length);
        if (!length || *length == 0 || !tools::RangeFits(address, *length)) {
            *error = "watch: bad length " + a->length;
            return false;
        }
        if (int{a->read} + int{a->write} + int{a->access} > 1) {
            *error = "watch: one of --read, --write, --access";
            return false;
        }
        const tools::WatchKind kind = a->read     ? tools::WatchKind::Read
                                      : a->access ? tools::WatchKind::Access
                                                  : tools::WatchKind::Write;
        step->run = [address, n = *length, kind](Session& s) { return s.Watch(address, n, kind); };
        return true;
    };
}

StepBuilder DeclareRegs(CLI::App& app) {
    auto bank = std::make_shared<std::string>("usr");
    app.add_option("bank", *bank, "usr, cur, fiq, irq, svc, abt or und");
    return [bank](StepContext&, Step* step, std::string* error) {
        if (BankRegisterNames(*bank).empty()) {
            *error = "regs: unknown bank " + *bank + " (usr, cur, fiq, irq, svc, abt, und)";
            return false;
        }
        step->run = [b = *bank](Session& s) { return s.Registers(b); };
        return true;
    };
}

StepBuilder DeclareReg(CLI::App& app) {
    struct Args {
        std::string name, value;
    };
    auto a = std::make_shared<Args>();
    app.add_option("name", a->name)->required();
    app.add_option("value", a->value);
    return [a](StepContext&, Step* step, std::string* error) {
        if (a->value.empty()) {
            step->run = [reg = a->name](Session& s) { return s.ReadRegister(reg); };
            return true;
        }
        auto v = base::ParseU32(a->value);
        if (!v) {
            *error = "reg: " + a->value + " is not a 32-bit value";
            return false;
        }
        step->run = [reg = a->name, w = *v](Session& s) { return s.WriteRegister(reg, w); };
        return true;
    };
}

StepBuilder DeclareMem(CLI::App& app) {
    struct Args {
        std::string address, length;
    };
    auto a = std::make_shared<Args>();
    app.add_option("address", a->address)->required();
    app.add_option("length", a->length)->required();
    return [a](StepContext& context, Step* step, std::string* error) {
        std::uint32_t address = 0;
        if (!context.Address(a->address, "mem", &address, error)) return false;
        auto length = base::ParseU32(a->length);
        if (!length || *length == 0 || *length > kMaxDump) {
            *error = "mem: bad length " + a->length + " (1 to 16 MiB)";
            return false;
        }
        if (!tools::RangeFits(address, *length)) {
            *error = "mem: the range runs past 0xffffffff";
            return false;
        }
        step->run = [address, n = *length](Session& s) { return s.DumpMemory(address, n); };
        return true;
    };
}

// Writes are read back by default; --no-verify skips it (--verify, the
// default, is kept for command lines written before it was).
void AddVerifyFlags(CLI::App& app, bool* verify) {
    auto* on = app.add_flag("--verify")->description("read back and compare (the default)");
    app.add_flag_callback("--no-verify", [verify] { *verify = false; }, "do not read back and compare")->excludes(on);
}

StepBuilder DeclareWrite(CLI::App& app) {
    struct Args {
        std::string address, file;
        bool verify = true;
    };
    auto a = std::make_shared<Args>();
    app.add_option("address", a->address)->required();
    app.add_option("file", a->file)->required();
    AddVerifyFlags(app, &a->verify);
    return [a](StepContext& context, Step* step, std::string* error) {
        std::uint32_t address = 0;
        if (!context.Address(a->address, "write", &address, error)) return false;
        auto bytes = std::make_shared<std::vector<std::uint8_t>>();
        Status st = tools::ReadWholeFile(a->file, bytes.get());
        if (!st) {
            *error = "write: " + st.message();
            return false;
        }
        if (bytes->empty() || !tools::RangeFits(address, bytes->size())) {
            *error = "write: " + a->file + (bytes->empty() ? " is empty" : " runs past 0xffffffff");
            return false;
        }
        step->run = [address, bytes, verify = a->verify](Session& s) { return s.WriteFile(address, *bytes, verify); };
        return true;
    };
}

StepBuilder DeclareDownload(CLI::App& app) {
    struct Args {
        std::string file, entry, load;
        bool verify = true;
        bool noStream = false;
        int pad = -1;  // the board's
    };
    auto a = std::make_shared<Args>();
    app.add_option("file", a->file)->required();
    AddVerifyFlags(app, &a->verify);
    app.add_flag("--no-stream", a->noStream, "write by the fast write, not through the comms channel's loader");
    app.add_option("--stream-pad", a->pad,
                   "bits of padding per streamed word, for a slow target (0..89; default: from the board)")
        ->check(CLI::Range(0, JTAG_DCC_STREAM_MAX_PAD));
    app.add_option("--entry", a->entry, "program counter after the download (default: the file's entry)");
    app.add_option("--address", a->load, "load address of a raw binary (default 0)");
    return [a](StepContext& context, Step* step, std::string* error) {
        auto loadAddress = base::ParseU32(a->load.empty() ? "0" : a->load);
        if (!loadAddress) {
            *error = "download: bad address " + a->load;
            return false;
        }
        std::optional<std::uint32_t> pc;
        if (!a->entry.empty()) {
            pc = base::ParseU32(a->entry);
            if (!pc) {
                *error = "download: bad entry address " + a->entry;
                return false;
            }
        }
        auto image = std::make_shared<tools::Image>();
        Status st = tools::LoadImageFile(a->file, *loadAddress, image.get());
        if (!st) {
            *error = "download: " + st.message();
            return false;
        }
        if (image->records && !a->load.empty()) {
            *error = "download: " + a->file + " is " + base::records::FormatName(*image->records) +
                     " and loads by its own addresses; --address is for raw binaries";
            return false;
        }
        if (image->elf) context.RememberProgram(*image);
        step->run = [image, pc, verify = a->verify, stream = !a->noStream, pad = a->pad](Session& s) {
            s.set_stream(stream, pad);
            return s.Download(*image, pc, verify);
        };
        return true;
    };
}

StepBuilder DeclareBreak(CLI::App& app) {
    struct Args {
        std::string where;
        bool hw = false, arm = false, thumb = false;
    };
    auto a = std::make_shared<Args>();
    app.add_option("where", a->where, "address or symbol")->required();
    app.add_flag("--hw", a->hw, "use the hardware breakpoint unit");
    app.add_flag("--thumb", a->thumb, "the code there is Thumb code");
    app.add_flag("--arm", a->arm, "the code there is ARM code");
    return [a](StepContext& context, Step* step, std::string* error) {
        std::uint32_t address = 0;
        std::optional<bool> thumb;
        if (!context.Address(a->where, "break", &address, error, &thumb)) return false;
        if (a->arm && a->thumb) {
            *error = "break: --arm and --thumb together";
            return false;
        }
        if (a->thumb || a->arm) thumb = a->thumb;
        const tools::Image* program = context.Program();
        if (!thumb && program != nullptr) thumb = program->IsThumbCode(address);
        if (!thumb && address % 4 == 2) thumb = true;  // only Thumb code sits there
        step->run = [address, hw = a->hw, thumb](Session& s) { return s.Break(address, hw, thumb); };
        return true;
    };
}

StepBuilder DeclareClear(CLI::App& app) {
    auto where = std::make_shared<std::string>();
    app.add_option("where", *where, "address or symbol")->required();
    return [where](StepContext& context, Step* step, std::string* error) {
        std::uint32_t address = 0;
        if (!context.Address(*where, "clear", &address, error)) return false;
        step->run = [address](Session& s) { return s.Clear(address); };
        return true;
    };
}

// A timeout in whole milliseconds; the message names what is wanted
// (CLI11's own number check would print the whole range of a double).
const CLI::Validator kMilliseconds(
    [](std::string& text) -> std::string {
        const auto n = base::ParseU32(text);
        if (!n || *n > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
            return "'" + text + "' is not a number of milliseconds";
        return {};
    },
    "MS");

StepBuilder DeclareWait(CLI::App& app) {
    auto timeout = std::make_shared<int>(-1);
    app.add_option("--timeout", *timeout, "milliseconds (default: until Ctrl-C)")->check(kMilliseconds);
    return [timeout](StepContext&, Step* step, std::string*) {
        step->run = [t = *timeout](Session& s) { return s.Wait(t); };
        return true;
    };
}

StepBuilder DeclareConsole(CLI::App& app) {
    auto timeout = std::make_shared<int>(-1);
    auto framing = std::make_shared<std::string>("raw");
    app.add_option("--dcc", *framing, "framing: raw (a character per word) or debugmsgs (target requests)")
        ->check(CLI::IsMember({"raw", "debugmsgs"}));
    app.add_option("--timeout", *timeout, "milliseconds (default: until the core stops or Ctrl-C)")
        ->check(kMilliseconds);
    return [timeout, framing](StepContext&, Step* step, std::string*) {
        tools::DccFraming f = tools::DccFraming::Raw;
        tools::ParseDccFraming(*framing, &f);
        step->run = [f, t = *timeout](Session& s) { return s.Console(f, t); };
        return true;
    };
}

StepBuilder DeclareMap(CLI::App& app) {
    auto words = std::make_shared<std::vector<std::string>>();
    app.add_option("words", *words, "add START LEN ro|wo|rw, or list");
    return [words](StepContext&, Step* step, std::string* error) {
        const std::vector<std::string>& w = *words;
        if (w.size() == 1 && w[0] == "list") {
            step->run = [](Session& s) { return s.ListRegions(); };
            return true;
        }
        if (w.size() == 4 && w[0] == "add") {
            auto start = base::ParseU64(w[1]);
            auto length = base::ParseU64(w[2]);
            const std::string& p = w[3];
            if (!start || !length || *length == 0 || (p != "ro" && p != "wo" && p != "rw")) {
                *error = "map add: expected START LEN ro|wo|rw";
                return false;
            }
            std::int32_t prop = p == "ro"   ? JTAG_REGION_READ_ONLY
                                : p == "wo" ? JTAG_REGION_WRITE_ONLY
                                            : JTAG_REGION_READ_WRITE;
            step->run = [s0 = *start, l0 = *length, prop](Session& s) { return s.AddRegion(s0, l0, prop); };
            return true;
        }
        *error = "map: expected 'map add START LEN ro|wo|rw' or 'map list'";
        return false;
    };
}

// The subcommands, in the order --help lists them.
const Subcommand kSubcommands[] = {
    {"info", "info", "library name, version, cable lines, status word", DeclareInfo},
    {"attach", "attach [--big-endian] [--halt-in-place]",
     "stop the core in debug state (PC becomes 0, or stays with --halt-in-place)", DeclareAttach},
    {"regs", "regs [BANK]", "registers: usr (default), cur, fiq, irq, svc, abt, und", DeclareRegs},
    {"reg", "reg NAME [VALUE]", "read or write one register (r0..r15, sp, lr, pc, cpsr, r13_svc, ...)", DeclareReg},
    {"mem", "mem ADDR LEN", "hex dump of target memory", DeclareMem},
    {"write", "write ADDR FILE [--no-verify]", "write a file's bytes to target memory and read them back",
     DeclareWrite},
    {"download", "download FILE [--no-verify] [--entry ADDR] [--address ADDR] [--no-stream] [--stream-pad N]",
     "load an ELF, Intel HEX or S-record file (by its addresses) or a raw binary (at --address), and check it",
     DeclareDownload},
    {"break", "break ADDR|SYMBOL [--hw] [--thumb|--arm]",
     "software (default) or hardware breakpoint (two with --hw while no software one is set)", DeclareBreak},
    {"watch", "watch ADDR|SYMBOL [--len N] [--read|--write|--access]",
     "data watchpoint: the program stops right after the access (default --write)", DeclareWatch},
    {"clear", "clear ADDR|SYMBOL", "remove a breakpoint or the watchpoint", DeclareClear},
    {"catch", "catch abort|undef|swi|irq|fiq[,...]", "stop when the program takes these exceptions", DeclareCatch},
    {"run", "run", "resume the core", Plain<&Session::Run>},
    {"stop", "stop", "stop the core", Plain<&Session::Stop>},
    {"wait", "wait [--timeout MS]", "wait until the core stops (breakpoint), then halt the session", DeclareWait},
    {"console", "console [--dcc raw|debugmsgs] [--timeout MS]",
     "print what the target sends over the comms channel until it stops", DeclareConsole},
    {"map", "map add START LEN ro|wo|rw | map list", "add a memory region, or list them", DeclareMap},
    {kFlashCommand, "flash info | erase ADDR LEN | erase --all | write FILE [--address A] [--no-verify]",
     "the board's flash (--board): parts and sectors, erase, program and verify", DeclareFlash},
    {"sysdown", "sysdown", "release the target (it runs from address 0)", Plain<&Session::SysDown>},
    {"reset", "reset [--halt]", "release and attach again, or stop at the reset vector", DeclareReset},
};

const Subcommand* Find(const std::string& name) {
    for (const Subcommand& c : kSubcommands)
        if (name == c.name) return &c;
    return nullptr;
}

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

std::span<const Subcommand> Subcommands() { return kSubcommands; }

bool IsSubcommand(const std::string& word) { return Find(word) != nullptr; }

std::size_t SubcommandEnd(const std::vector<std::string>& words, std::size_t i) {
    std::size_t end = i + 1;
    if (words[i] == kFlashCommand && end < words.size()) ++end;  // its action word (info, write) is its own
    while (end < words.size() && !IsSubcommand(words[end])) ++end;
    return end;
}

std::string SubcommandSummary() {
    std::string text = "Subcommands (run in order in one session):\n";
    for (const Subcommand& c : kSubcommands) {
        // A synopsis too wide for its column puts the summary on a line of its own.
        const std::string synopsis = c.synopsis;
        const std::string indent = "  ";
        text += indent + synopsis;
        if (synopsis.size() < kSynopsisColumn)
            text += std::string(kSynopsisColumn - synopsis.size(), ' ');
        else
            text += "\n" + indent + std::string(kSynopsisColumn, ' ');
        text += std::string(c.summary) + "\n";
    }
    return text;
}

bool StepContext::Address(const std::string& text, const char* what, std::uint32_t* value, std::string* error,
                          std::optional<bool>* thumb) const {
    if (auto v = base::ParseU32(text)) {
        *value = *v;
        return true;
    }
    const tools::Image* table = Program();
    if (table != nullptr) {
        if (auto sym = table->FindSymbol(text)) {
            *value = sym->value & ~1u;  // bit 0 only marks a Thumb function
            if (thumb != nullptr && sym->type == base::elf::kSymbolFunction) *thumb = (sym->value & 1) != 0;
            return true;
        }
        *error = std::string(what) + ": no symbol " + text + " in the program";
        return false;
    }
    *error = std::string(what) + ": " + text + " is not an address (and no ELF program gives symbols)";
    return false;
}

void StepContext::RememberProgram(const tools::Image& image) {
    lastImage_ = image;
    haveImage_ = true;
}

bool StepParser::Parse(const std::vector<std::string>& words, Step* step, std::string* error, bool* helpShown) {
    const std::string& name = words[0];
    const Subcommand* command = Find(name);
    if (command == nullptr) {
        *error = "unknown subcommand " + name;
        return false;
    }
    CLI::App app(command->summary, name);
    step->name = name;
    StepBuilder build = command->declare(app);
    if (!ParseWith(app, words, error, helpShown)) return false;
    return build(context_, step, error);
}

}  // namespace cli
