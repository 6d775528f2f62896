// What the program on the target prints, through the GDB bridge:
// semihosting (--semihosting, "monitor arm semihosting enable|disable"),
// whose console and file calls go to GDB as File-I/O requests, and the
// comms channel, whose text goes to GDB's console as 'O' packets while the
// target runs (--dcc raw|debugmsgs|off).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "tools/arm7jtag-gdbserver/gdb_fileio.h"
#include "tools/common/dcc_console.h"
#include "tools/common/heap_info.h"
#include "tools/common/semihosting.h"
#include "tools/common/swi_catch.h"

namespace gdb {

struct OutputOptions {
    bool semihosting = false;
    std::string memory;  // BASE:SIZE[,...]; empty: the simulated board's, or the whole address space
    tools::TargetRanges board;  // the board description's memory (BoardRanges); wins over the simulated board's
    bool simulated = false;
    std::uint32_t stackBytes = tools::kDefaultStackBytes;  // --semihosting-stack
    std::optional<tools::DccFraming> dcc = tools::DccFraming::Raw;  // nullopt: off
};

class GdbOutput {
public:
    GdbOutput(tools::JtagClient& client, const OutputOptions& options, GdbFileIo::Call call,
              std::function<std::optional<std::uint32_t>()> userHardwareBreak);

    tools::Status Check();

    bool semihosting() const { return semihosting_; }
    // Turning it off puts the SWI vector back (the core halted).
    tools::Status EnableSemihosting(bool on);
    bool holds_hardware_unit() const { return catch_.holds_hardware_unit(); }

    // Before the core runs (halted): the catch on the vector.
    tools::Status BeforeResume();

    enum class Next { Report, Resume, Exited, Interrupted };
    // After a stop (halted): a semihosting call or the program's own SWI is
    // served and the core left halted; *next says what the bridge does.
    tools::Status AtStop(Next* next, int* exitStatus);

    tools::Status Disarm() { return catch_.Disarm(); }
    // The SWI catch's saved vector word, for GDB's reads; and GDB's
    // breakpoints, for the calls' own reads of target memory.
    const tools::SavedWords* saved_words() const { return &catch_; }
    void add_saved_words(const tools::SavedWords* source) { memory_.add_saved_words(source); }

    // GDB wrote memory: before the program first runs that is GDB loading
    // it (the file contents of its sections: a .bss GDB does not write is
    // not part of it), which SYS_HEAPINFO places the heap past.
    void NoteWrite(std::uint32_t address, std::uint32_t length);
    // A new GDB session or a reset: GDB's next writes load a program anew.
    void ForgetProgram() {
        ran_ = false;
        program_.ForgetImage();
    }

    // The text the target has sent over the comms channel since the last call.
    std::string PollComms();

private:
    tools::JtagClient& client_;
    OutputOptions options_;
    bool semihosting_;
    tools::TargetRanges ranges_;
    tools::ProgramMemory program_{ranges_};
    bool ran_ = false;  // the program has run since GDB loaded it
    tools::ClientMemory memory_;
    GdbFileIo fileIo_;
    tools::Semihost semihost_;
    tools::SwiCatch catch_;
    std::unique_ptr<tools::DccDecoder> dcc_;
};

}  // namespace gdb
