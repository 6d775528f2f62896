// The target as the GDB bridge sees it: registers in GDB's numbering,
// memory, breakpoints, resume, single-step and halt, all through the
// library's commands.
//
// The library leaves the session "running" when the core hits a breakpoint;
// the bridge sees DBGACK in the status word and stops the session, which
// takes the register snapshot at the stopping point.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/arm7jtag-gdbserver/target_xml.h"
#include "tools/arm7jtag-gdbserver/write_gather.h"
#include "tools/common/board_description.h"
#include "tools/common/breakpoints.h"
#include "tools/common/next_pc.h"
#include "tools/common/target_words.h"
#include "tools/common/vector_catch.h"
#include "tools/common/jtag_client.h"

namespace gdb {

using tools::ComputeNextPc;
using tools::CpuState;
using tools::NextPc;

enum class BreakType { Software, Hardware };

// GDB's watchpoint packets: Z2 write, Z3 read, Z4 access.
enum class WatchType { Write = 2, Read = 3, Access = 4 };

class GdbTarget {
public:
    explicit GdbTarget(tools::JtagClient& client);

    // Brings the core to a halt for a new GDB connection, without resetting
    // it; a released target is attached (PC 0), or with set_halt_in_place
    // halted where it runs.
    tools::Status Halt() { return HaltCore(haltInPlace_); }
    void set_halt_in_place(bool on) { haltInPlace_ = on; }

    // r0..r15 and cpsr (at kCoreCpsr), from the snapshot.
    tools::Status Registers(CoreRegisters* regs);
    tools::Status WriteRegister(int regno, std::uint32_t value);

    // What GDB reads: the bytes under every pattern the bridge put there
    // (GDB's own Z0 breakpoints too, as GDB keeps no copy of what those
    // replaced) as long as the pattern is there.
    tools::Status ReadMemory(std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>* bytes);
    // Another holder of patterns (the semihosting SWI catch).
    void add_saved_words(const tools::SavedWords* source) { saved_.push_back(source); }
    const tools::SavedWords* breakpoints() const { return &breaks_; }
    // Gathered with the writes before it when it continues them
    // (write_gather.h); FlushWrites sends what is held. Reads, resumes,
    // steps and resets flush first. What is sent is checked (unless
    // switched off), so a write into memory that ignores it fails instead
    // of reporting success: a piece under kRunBytes by reading it back; a
    // run of kRunBytes and more is GDB's load, which GDB checks with
    // compare-sections, and is checked here only when asked (by the CRC
    // routine where a work area lies apart from it, else by reading back).
    tools::Status WriteMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    tools::Status FlushWrites() { return gather_.Flush(); }
    void set_verify_writes(bool verify) { verifyWrites_ = verify; }
    void set_verify_loads(bool verify) { verifyLoads_ = verify; }

    // The RAM the bridge's routines may borrow (work_area.h).
    void set_work_area(std::optional<tools::WorkArea> area) { workArea_ = area; }
    // GDB's checksum of a range computed on the target, when a work area is
    // known and lies apart from the range; *crc stays empty otherwise, or
    // when the routine failed (the caller then reads the range back).
    // `interrupt` is asked while the routine runs: a yes stops it (the core
    // stopped, registers and work area put back) and sets *interrupted.
    void OnTargetCrc(std::uint32_t address, std::uint32_t length, std::optional<std::uint32_t>* crc,
                     std::function<bool()> interrupt, bool* interrupted);

    // kind: 4 an ARM instruction, 2 a Thumb instruction, 3 a 32-bit Thumb
    // instruction (the BL pair: the breakpoint goes on its first halfword).
    tools::Status InsertBreak(BreakType type, std::uint32_t address, int kind);
    tools::Status RemoveBreak(BreakType type, std::uint32_t address, int kind);
    tools::Status RemoveAllBreaks();

    // One watchpoint at a time, on a free unit (watch_units.cpp).
    tools::Status InsertWatch(WatchType type, std::uint32_t address, std::uint32_t length);
    tools::Status RemoveWatch(WatchType type, std::uint32_t address, std::uint32_t length);
    // The stop reply for the last stop: "S05", or "T05watch:ADDR;" (rwatch,
    // awatch) after a watchpoint.
    const std::string& StopReply() const { return stopReply_; }

    // Vector catch (gdb_catch.cpp): a stop at a caught vector is reported as
    // its signal (SIGSEGV for an abort, SIGILL for an undefined instruction);
    // a resume from there first steps the vector's instruction with the
    // catch lifted. *text: what was armed.
    tools::Status Catch(const std::vector<tools::CaughtVector>& vectors, std::string* text);
    tools::Status CatchOff();

    // Halts the core where it runs (no restart, PC kept) for a new connection.
    tools::Status HaltInPlace() { return HaltCore(true); }
    // Stops the core before its first instruction at the reset vector;
    // *text: which form stopped it (tools::ResetHalt).
    tools::Status ResetHalt(std::string* text);

    tools::Status Resume();
    tools::Status StartStep();
    // *stopped becomes true when the core has stopped and the session has
    // been halted at that point.
    tools::Status Poll(bool* stopped);
    tools::Status Interrupt();

    tools::Status Reset();
    tools::Status SysDown();
    // The target is in system down: released, running from address 0.
    bool Released();

    bool big_endian() const { return client_.big_endian(); }
    std::optional<std::uint32_t> hardware_break() const { return breaks_.Hardware(); }
    tools::JtagClient& client() { return client_; }
    // The breakpoint book, whose hardware breakpoint a flash routine hands back.
    tools::BreakpointBook& breaks() { return breaks_; }

private:
    // Halt's and HaltInPlace's one body: a halted core stays as it is, a
    // running session is stopped, a released target is attached (PC 0) or
    // halted where it runs.
    tools::Status HaltCore(bool inPlace);
    tools::Status StopSession();
    tools::Status FinishStep();
    bool HaltedInThumb();
    // Which unit each job holds (watch_units.cpp).
    bool Unit0Free() const;
    bool Unit1Free() const;
    // The breakpoint unit 1 holds: GDB's second Z1 or a catch of a vector
    // in ROM (also while that catch is lifted for a step).
    std::optional<std::uint32_t> Unit1Break() const;
    // A software breakpoint needs unit 1: a watchpoint or the second
    // hardware breakpoint there moves to unit 0 when that is free.
    tools::Status FreeUnit1ForPatterns();
    tools::Status StartStepOn(std::uint32_t address, bool thumb);
    tools::Status FinishStepUnits();
    // The leases again after an attach, which drops them.
    tools::Status ReapplyUnits();
    // After a stop: the stop reply, the rewind over the access, and whether
    // the access missed the watched bytes (then the core runs on).
    tools::Status AfterStop(bool* runOn);
    tools::Status RunCore();
    // The catch at the PC lifted for one step, and put back.
    tools::Status SuspendCatchAtPc(bool* suspended);
    tools::Status RestoreSuspendedCatch();

    enum class CatchHow { Pattern, Unit0, Unit1 };
    struct Catching {
        tools::CaughtVector vector;
        CatchHow how;
    };
    std::vector<Catching> catches_;
    Catching* Unit1Catch();
    std::optional<Catching> suspended_;
    bool continueAfterStep_ = false;

    struct Watch {
        WatchType type;
        std::uint32_t address, length;
        int unit;
    };

    tools::JtagClient& client_;
    std::optional<CoreRegisters> regs_;
    tools::BreakpointBook breaks_;  // GDB's Z0 and Z1
    // Instruction words as GDB would read them (under the patterns), for the
    // next-PC decoder and the watchpoint's instruction.
    tools::TargetWords words_;
    std::vector<const tools::SavedWords*> saved_;
    bool stepping_ = false;
    bool verifyWrites_ = true;
    bool verifyLoads_ = false;
    bool running_ = false;
    std::optional<Watch> watch_;
    std::optional<std::uint32_t> secondHardware_;  // unit 1 as GDB's second Z1
    // How the running step is held: unit 1, or a pattern at the next PC.
    bool stepOnUnit1_ = false;
    std::optional<std::uint32_t> stepPattern_;
    // After a watchpoint stop GDB sees the PC at the access instruction; the
    // core is past it. GDB's step over it is answered without running.
    std::optional<std::uint32_t> shownPc_;
    std::string stopReply_ = "S05";
    bool haltInPlace_ = false;
    // One gathered run to the target, checked as WriteMemory says.
    tools::Status SendWrite(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    WriteGather gather_;
    std::optional<tools::WorkArea> workArea_;
};

}  // namespace gdb
