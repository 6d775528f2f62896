// One command-line session on the target: the operations the subcommands
// run, in order, on one opened interface.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/common/board_description.h"
#include "tools/common/breakpoints.h"
#include "tools/common/console.h"
#include "tools/common/dcc_console.h"
#include "tools/common/flash/flash_set.h"
#include "tools/common/image.h"
#include "tools/common/jtag_client.h"
#include "tools/common/unit_client.h"
#include "tools/common/vector_catch.h"
#include "tools/common/streamed_write.h"

namespace cli {

// A subcommand's failure names the subcommand: "what: message".
tools::Status Context(const char* what, tools::Status s);

class TargetOutput;

class Session {
public:
    Session(tools::JtagClient& client, std::FILE* out, bool progress);

    tools::Status Info(const std::string& libraryPath);
    tools::Status Attach(bool bigEndian);
    tools::Status Registers(const std::string& bank);
    tools::Status ReadRegister(const std::string& name);
    tools::Status WriteRegister(const std::string& name, std::uint32_t value);
    tools::Status DumpMemory(std::uint32_t address, std::uint32_t length);
    tools::Status WriteFile(std::uint32_t address, const std::vector<std::uint8_t>& bytes, bool verify);
    tools::Status Download(const tools::Image& image, std::optional<std::uint32_t> entry, bool verify);
    // thumb: the instruction set of the code at address, when known (a
    // Thumb symbol, --thumb or --arm, or an address only Thumb code has).
    tools::Status Break(std::uint32_t address, bool hardware, std::optional<bool> thumb);
    tools::Status Clear(std::uint32_t address);
    // A data watchpoint on a free unit (session_units.cpp): unit 1 while no
    // software breakpoint is set, else unit 0 while no hardware one is.
    tools::Status Watch(std::uint32_t address, std::uint32_t length, tools::WatchKind kind);
    // Stops the running program where it is (PC kept), instead of attach.
    tools::Status HaltInPlace(bool bigEndian);
    // Stops the core at the reset vector before its first instruction.
    tools::Status ResetHalt();
    // Vector catch: a breakpoint on each vector (the pattern in RAM, a free
    // unit in ROM); a stop there is explained.
    tools::Status Catch(const std::vector<tools::CaughtVector>& vectors);
    tools::Status Run();
    tools::Status Stop();
    // Waits until the core has stopped (DBGACK), then stops the session so
    // the registers can be read. timeoutMs < 0 waits until Ctrl-C.
    tools::Status Wait(int timeoutMs);
    // Prints what the target sends over the comms channel until the core
    // stops (as Wait), Ctrl-C or the timeout.
    tools::Status Console(tools::DccFraming framing, int timeoutMs);
    tools::Status AddRegion(std::uint64_t start, std::uint64_t length, std::int32_t property);
    tools::Status ListRegions();
    tools::Status SysDown();
    tools::Status Reset();

    // The board's flash (session_flash.cpp).
    tools::Status FlashInfo();
    tools::Status FlashErase(std::uint32_t address, std::uint32_t length);
    tools::Status FlashEraseAll();
    // An image whose every segment is in flash: erase, program, verify.
    tools::Status FlashWrite(const tools::Image& image, bool verify);

    // Puts back every software breakpoint's word before the tool exits; a
    // running target is stopped for it and then left running again.
    tools::Status Finish();

    // The program's pieces in memory, for semihosting's heap and stack.
    void NoteDownload(const tools::Image& image);
    // Semihosting: every stop goes there first (target_run.cpp).
    void set_output(TargetOutput* output);
    std::optional<std::uint32_t> hardware_break() const { return breaks_.Hardware(); }
    // What the tool knows of the board (board_description.h); set before the first step.
    void set_board(const tools::BoardDescription* board) { board_ = board; }
    // The RAM the tool's routines may borrow (work_area.h); none: downloads
    // write and verify from the host alone.
    void set_work_area(std::optional<tools::WorkArea> area) { workArea_ = area; }
    // Downloads stream through the comms channel where a work area is known
    // (streamed_write.h), unless turned off; pad bits for a slow target (a
    // negative pad: those the session has, from the board or a stream before).
    void set_stream(bool on, int pad) {
        stream_ = on;
        if (pad >= 0) streamOptions_.pad = pad;
    }

private:
    // Waits for the running core to stop for the user, serving semihosting
    // and printing comms output on the way (target_run.cpp).
    tools::Status WatchRunning(int timeoutMs, tools::DccDecoder* dcc, const char* what);
    tools::Status DisarmOutput();
    tools::Status PrepareOutput();
    bool OutputHoldsHardwareUnit() const;
    tools::Status ReadPc(std::uint32_t* pc);
    // Unit 1 as the second hardware breakpoint; a watchpoint or that
    // breakpoint cleared (false in *handled when neither is at address).
    tools::Status SecondHardwareBreak(std::uint32_t address);
    tools::Status ClearUnitAt(std::uint32_t address, bool* handled);
    bool Unit0HoldsWatch() const { return watch_ && watch_->unit == 0; }
    // After a stop: the access that fired the watchpoint, printed.
    void ReportWatchStop(std::uint32_t pc);
    void ReportVectorStop(std::uint32_t pc);
    std::vector<tools::CaughtVector> catches_;

    struct WatchLease {
        std::uint32_t address, length;
        tools::WatchKind kind;
        int unit;
    };
    std::optional<WatchLease> watch_;
    std::optional<std::uint32_t> secondHardware_;
    tools::FlashSet& Flash();
    // One segment into RAM: streamed or by the library's download, verified
    // on the target or by reading back (session_download.cpp).
    tools::Status DownloadRam(const tools::Segment& segment, std::uint32_t pc, bool verify);
    tools::Status WriteFlashPieces(const std::map<std::uint32_t, std::vector<tools::FlashPiece>>& pieces, bool verify,
                                   const char* what);

    tools::JtagClient& client_;
    std::FILE* out_;
    tools::ProgressBar progress_;
    tools::BreakpointBook breaks_;
    TargetOutput* output_ = nullptr;
    const tools::BoardDescription* board_ = nullptr;
    std::unique_ptr<tools::FlashSet> flash_;
    std::optional<tools::WorkArea> workArea_;
    bool stream_ = true;
    bool streamLost_ = false;  // a stream lost words beyond its pad bits: the session's downloads take the fast write
    tools::StreamOptions streamOptions_;
};

}  // namespace cli
