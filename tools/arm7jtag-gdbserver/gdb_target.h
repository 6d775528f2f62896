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
#include <optional>
#include <string>
#include <vector>

#include "tools/arm7jtag-gdbserver/write_gather.h"
#include "tools/common/board_description.h"
#include "tools/common/breakpoints.h"
#include "tools/common/next_pc.h"
#include "tools/common/jtag_client.h"

namespace gdb {

using tools::ComputeNextPc;
using tools::CpuReader;
using tools::CpuState;
using tools::kCpsrThumb;
using tools::NextPc;

enum class BreakType { Software, Hardware };

class GdbTarget : public CpuReader {
public:
    explicit GdbTarget(tools::JtagClient& client);

    // Brings the core to a halt for a new GDB connection, without resetting it.
    tools::Status Halt();

    // r0..r15 and cpsr (cpsr at index 16), from the snapshot.
    tools::Status Registers(std::array<std::uint32_t, 17>* regs);
    tools::Status WriteRegister(int regno, std::uint32_t value);

    tools::Status ReadMemory(std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>* bytes);
    // Gathered with the writes before it when it continues them
    // (write_gather.h); FlushWrites sends what is held. Reads, resumes,
    // steps and resets flush first.
    tools::Status WriteMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    tools::Status FlushWrites() { return gather_.Flush(); }

    // The RAM the bridge's routines may borrow (work_area.h).
    void set_work_area(std::optional<tools::WorkArea> area) { workArea_ = area; }
    // GDB's checksum of a range computed on the target, when a work area is
    // known and lies apart from the range; *crc stays empty otherwise, or
    // when the routine failed (the caller then reads the range back).
    void OnTargetCrc(std::uint32_t address, std::uint32_t length, std::optional<std::uint32_t>* crc);

    // kind: 4 an ARM instruction, 2 a Thumb instruction, 3 a 32-bit Thumb
    // instruction (the BL pair: the breakpoint goes on its first halfword).
    tools::Status InsertBreak(BreakType type, std::uint32_t address, int kind);
    tools::Status RemoveBreak(BreakType type, std::uint32_t address, int kind);
    tools::Status RemoveAllBreaks();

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

    // CpuReader for the next-PC decoder.
    bool Read32(std::uint32_t address, std::uint32_t* value) override;
    bool Read16(std::uint32_t address, std::uint16_t* value) override;
    bool Spsr(std::uint32_t* value) override;

private:
    tools::Status StopSession();
    tools::Status FinishStep();
    bool HaltedInThumb();

    tools::JtagClient& client_;
    std::optional<std::array<std::uint32_t, 17>> regs_;
    tools::BreakpointBook breaks_;  // GDB's Z0 and Z1
    bool stepping_ = false;
    bool running_ = false;
    WriteGather gather_;
    std::optional<tools::WorkArea> workArea_;
};

}  // namespace gdb
