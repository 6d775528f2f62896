#include "tools/arm7jtag/session.h"

#include <chrono>
#include <thread>

#include "base/numbers.h"
#include "tools/arm7jtag/attach_hint.h"
#include "tools/arm7jtag/format.h"
#include "tools/common/pattern_break.h"
#include "tools/common/target_memory.h"
#include "tools/common/verify.h"

namespace cli {

using tools::Status;

namespace {

// Code in memory that does not take the pattern can still be stopped at by
// the hardware unit.
Status BreakHint(const Status& s, std::uint32_t address) {
    if (s.message().rfind(tools::PatternNotTakenText(address), 0) != 0) return s;
    return Status::Fail(s.message() + "; use break --hw " + base::Hex32(address));
}

}  // namespace

Status Context(const char* what, Status s) {
    if (s) return s;
    return Status::Fail(std::string(what) + ": " + s.message());
}

Session::Session(tools::JtagClient& client, std::FILE* out, bool progress)
    : client_(client), out_(out), progress_(stderr, progress), breaks_(client) {
    client_.set_observer(&progress_);
}

Status Session::Info(const std::string& libraryPath) {
    std::string name, version;
    Status s = client_.Name(&name);
    if (!s) return Context("info", s);
    s = client_.Version(&version);
    if (!s) return Context("info", s);
    std::fprintf(out_, "library    %s\nprocessor  %s\nversion    %s\ncable      %s\nstatus     %s\n",
                 libraryPath.c_str(), name.c_str(), version.c_str(), DescribeCableLines(client_.CableLines()).c_str(),
                 DescribeStatus(client_.GetStatus().word).c_str());
    return s;
}

Status Session::Attach(bool bigEndian) {
    if (board_ != nullptr && board_->big_endian()) bigEndian = true;  // endian=big in the board description
    Status s = client_.Attach(bigEndian);
    if (!s) return Context("attach", WithAttachHint(client_, s));
    std::fprintf(out_, "attached (%s-endian target), status %s\n", bigEndian ? "big" : "little",
                 DescribeStatus(client_.GetStatus().word).c_str());
    return s;
}

Status Session::Registers(const std::string& bank) {
    std::vector<std::uint32_t> words;
    Status s = client_.ReadBank(bank, &words);
    if (!s) return Context("regs", s);
    std::vector<std::string> names = BankRegisterNames(bank);
    if (words.size() != names.size())
        return Status::Fail("regs: the library returned " + std::to_string(words.size()) + " words for bank " + bank);
    std::fputs(FormatRegisters(names, words).c_str(), out_);
    return s;
}

Status Session::ReadRegister(const std::string& name) {
    std::vector<std::uint32_t> words;
    Status s = client_.ReadRegisters({name}, &words);
    if (!s) return Context(("reg " + name).c_str(), s);
    std::fputs(FormatRegisters({name}, words).c_str(), out_);
    return s;
}

Status Session::WriteRegister(const std::string& name, std::uint32_t value) {
    Status s = client_.SetRegister(name, value);
    if (!s) return Context(("reg " + name).c_str(), s);
    std::fprintf(out_, "%s <- %s\n", name.c_str(), base::Hex32(value).c_str());
    return s;
}

Status Session::DumpMemory(std::uint32_t address, std::uint32_t length) {
    std::vector<std::uint8_t> bytes;
    progress_.set_bytes(length);
    Status s = tools::ReadTarget(client_, address, length, &bytes);
    if (!s) return Context("mem", s);
    std::fputs(HexDump(address, bytes).c_str(), out_);
    return s;
}

Status Session::WriteFile(std::uint32_t address, const std::vector<std::uint8_t>& bytes, bool verify) {
    progress_.set_bytes(bytes.size());
    const auto length = static_cast<std::uint32_t>(bytes.size());
    Status s = tools::WriteTarget(client_, address, bytes.data(), length, false);
    if (s && verify) s = tools::VerifyTarget(client_, address, bytes.data(), length);
    if (!s) return Context("write", s);
    std::fprintf(out_, "wrote %zu bytes at %s%s\n", bytes.size(), base::Hex32(address).c_str(),
                 verify ? ", verified" : "");
    return s;
}

Status Session::Download(const tools::Image& image, std::optional<std::uint32_t> entry, bool verify) {
    std::uint32_t pc = entry.value_or(image.entry);
    if (image.elf && image.bigEndian != client_.big_endian())
        std::fprintf(stderr, "arm7jtag: warning: the program is %s-endian, the target was attached %s-endian\n",
                     image.bigEndian ? "big" : "little", client_.big_endian() ? "big" : "little");
    // Segments in flash go to its driver (always verified), those in ROM are refused.
    std::map<std::uint32_t, std::vector<tools::FlashPiece>> flash;
    std::vector<const tools::Segment*> ram;
    if (Status split = Flash().Split(image.segments, &flash, &ram); !split) return Context("download", split);
    for (const tools::Segment* segment : ram) {
        const tools::Segment& seg = *segment;
        // Every download sets the PC to the entry, so each piece carries it.
        Status s = DownloadRam(seg, pc, verify);
        if (!s) return Context("download", s);
    }
    if (!flash.empty()) {
        if (Status s = WriteFlashPieces(flash, true, "download"); !s) return s;
        if (Status s = client_.SetRegister("pc", pc); !s) return Context("download", s);
    }
    std::fprintf(out_, "entry point %s\n", base::Hex32(pc).c_str());
    NoteDownload(image);
    return Status::Ok();
}

Status Session::Break(std::uint32_t address, bool hardware, std::optional<bool> thumb) {
    // A pattern cannot land in flash or ROM: the hardware unit serves there.
    if (const auto r = board_ != nullptr ? board_->RegionAt(address) : std::nullopt;
        !hardware && r && r->kind != tools::RegionKind::Ram) {
        if (breaks_.Hardware() && *breaks_.Hardware() != address)
            return Status::Fail("break: " + base::Hex32(address) + " is in " +
                                (r->kind == tools::RegionKind::Flash ? "flash" : "ROM") +
                                ", where only the hardware breakpoint works, and it is taken by the one at " +
                                base::Hex32(*breaks_.Hardware()) + " (clear it first)");
        hardware = true;
    }
    if (hardware) {
        // Unit 0 taken (semihosting's SWI catch, another breakpoint, a
        // watchpoint): unit 1 may serve.
        if (OutputHoldsHardwareUnit() || Unit0HoldsWatch() || (breaks_.Hardware() && breaks_.Hardware() != address))
            return SecondHardwareBreak(address);
        Status s = breaks_.SetHardware(address);
        if (!s) return Context("break", s);
        std::fprintf(out_, "hardware breakpoint at %s\n", base::Hex32(address).c_str());
        return s;
    }
    if (breaks_.HasSoftware(address)) {
        std::fprintf(out_, "software breakpoint at %s already set\n", base::Hex32(address).c_str());
        return Status::Ok();
    }
    tools::TargetStatus st = client_.GetStatus();
    // The library writes the form of the state the core is halted in; code
    // of the other state gets the pattern over exactly its instruction.
    if (thumb && st.halted() && *thumb != st.thumb()) {
        Status s = breaks_.SetSoftware(address, *thumb ? tools::BreakForm::ThumbPattern : tools::BreakForm::ArmPattern);
        if (!s) return Context("break", BreakHint(s, address));
        std::fprintf(out_, "software breakpoint at %s (%s code)\n", base::Hex32(address).c_str(),
                     *thumb ? "Thumb" : "ARM");
        return s;
    }
    std::uint32_t replaced = 0;
    Status s = breaks_.SetSoftware(address, tools::BreakForm::Library, &replaced);
    if (!s) return Context("break", BreakHint(s, address));
    std::fprintf(out_, "software breakpoint at %s (replaced %s)\n", base::Hex32(address).c_str(),
                 base::Hex32(replaced).c_str());
    return s;
}

Status Session::Clear(std::uint32_t address) {
    if (breaks_.HasSoftware(address)) {
        Status s = breaks_.ClearSoftware(address);
        if (!s) return Context("clear", s);
        std::fprintf(out_, "software breakpoint at %s cleared\n", base::Hex32(address).c_str());
        return s;
    }
    if (breaks_.Hardware() == address) {
        Status s = breaks_.ClearHardware();
        if (!s) return Context("clear", s);
        std::fprintf(out_, "hardware breakpoint at %s cleared\n", base::Hex32(address).c_str());
        return s;
    }
    bool handled = false;
    Status s = ClearUnitAt(address, &handled);
    if (handled) return s;
    return Status::Fail("clear: no breakpoint at " + base::Hex32(address));
}

Status Session::Run() {
    Status s = PrepareOutput();
    if (!s) return Context("run", s);
    s = client_.Run();
    if (!s) return Context("run", s);
    std::fprintf(out_, "running\n");
    return s;
}

Status Session::ReadPc(std::uint32_t* pc) {
    std::vector<std::uint32_t> words;
    Status s = client_.ReadRegisters({"pc"}, &words);
    if (s) *pc = words[0];
    return s;
}

Status Session::Stop() {
    Status s = client_.Stop();
    if (!s) return Context("stop", s);
    std::uint32_t pc = 0;
    s = ReadPc(&pc);
    if (!s) return Context("stop", s);
    std::fprintf(out_, "halted at %s\n", base::Hex32(pc).c_str());
    return s;
}

Status Session::Wait(int timeoutMs) {
    tools::TargetStatus st = client_.GetStatus();
    if (st.session() != JTAG_SESSION_RUNNING) {
        if (st.halted()) {
            std::fprintf(out_, "target is halted\n");
            return Status::Ok();
        }
        return Status::Fail(std::string("wait: the target is not running (") + tools::SessionName(st.session()) + ")");
    }
    return WatchRunning(timeoutMs, nullptr, "wait");
}

Status Session::AddRegion(std::uint64_t start, std::uint64_t length, std::int32_t property) {
    Status s = client_.AddRegion(start, length, property);
    return Context("map add", s);
}

Status Session::ListRegions() {
    std::string listing;
    Status s = client_.ListRegions(&listing);
    if (!s) return Context("map list", s);
    // The library ends its lines with CR LF.
    std::string text;
    for (char c : listing)
        if (c != '\r') text += c;
    std::fputs(text.c_str(), out_);
    return s;
}

Status Session::SysDown() {
    if ((breaks_.HasAnySoftware() || output_ != nullptr) && client_.GetStatus().session() == JTAG_SESSION_RUNNING) {
        Status s = client_.Stop();
        if (!s) return Context("sysdown", s);
    }
    Status cleared = DisarmOutput();
    Status breaks = breaks_.ClearAllSoftware();
    if (cleared) cleared = breaks;
    breaks_.ForgetHardware();  // the release turns both watchpoint units off
    watch_.reset();
    secondHardware_.reset();
    catches_.clear();  // their patterns are gone and their units off
    Status s = client_.SysDown();
    if (!s) return Context("sysdown", s);
    if (!cleared) return Context("sysdown", cleared);
    std::fprintf(out_, "system down: the target runs from address 0\n");
    return s;
}

Status Session::Reset() {
    if (breaks_.HasAnySoftware() || output_ != nullptr) {
        if (client_.GetStatus().session() == JTAG_SESSION_RUNNING) {
            Status s = client_.Stop();
            if (!s) return Context("reset", s);
        }
        Status s = DisarmOutput();
        if (s) s = breaks_.ClearAllSoftware();
        if (!s) return Context("reset", s);
    }
    Status s = client_.Reset();
    if (!s) return Context("reset", s);
    breaks_.ForgetHardware();  // the release inside the reset turned the unit off
    watch_.reset();            // and the attach gave both units back
    secondHardware_.reset();
    catches_.clear();  // the patterns on the vectors went with the software breakpoints
    std::fprintf(out_, "reset: target attached and halted at 0x00000000\n");
    return s;
}

Status Session::Finish() {
    if (!breaks_.HasAnySoftware() && output_ == nullptr) return Status::Ok();
    bool running = client_.GetStatus().session() == JTAG_SESSION_RUNNING;
    if (running) {
        Status s = client_.Stop();
        if (!s) return Context("clearing breakpoints", s);
    }
    Status s = DisarmOutput();
    if (s) s = breaks_.ClearAllSoftware();
    if (!s) return Context("clearing breakpoints", s);
    if (running) {
        s = client_.Run();
        if (!s) return Context("clearing breakpoints", s);
    }
    return s;
}

}  // namespace cli
