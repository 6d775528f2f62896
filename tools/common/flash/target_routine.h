// A routine of ours run on the halted core, in the board's work area.
//
// The routine's code goes to the start of the work area, a data buffer
// follows it. A call sets r0-r4, puts the core in SVC mode with IRQ and FIQ
// masked in ARM state, sets the hardware breakpoint on the routine's end
// (offset 4: every routine ends by branching there), resumes the core and
// waits for it to stop there. The registers the routine may change (r0-r12
// of the user bank, r14_svc, pc, cpsr, or fewer as its footprint says) and
// every byte of the work area it
// used are saved first and put back by End (or the destructor), and the
// hardware unit is handed back to the breakpoint book: afterwards the core
// is as it was, also when a call fails or never comes back.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "firmware/routines/routine_calls.h"
#include "tools/common/board_description.h"
#include "tools/common/breakpoints.h"
#include "tools/common/jtag_client.h"

namespace tools {

class TargetRoutine {
public:
    // Offsets inside every routine: where the core starts, where it stops.
    static constexpr std::uint32_t kEntryOffset = ROUTINE_ENTRY_OFFSET;
    static constexpr std::uint32_t kDoneOffset = ROUTINE_DONE_OFFSET;

    // What a routine of ours may touch, when it says less than every
    // register: the registers it changes besides pc and cpsr, as names of
    // the current mode (r0-r7 are the same in every mode), and whether the
    // placed code is read back (a routine whose answers prove it ran need
    // not be). Each register saved and put back costs a register transfer.
    struct Footprint {
        std::vector<std::string> registers;
        bool checkCode = true;
        int results = 4;  // of r0..r3, those its caller reads back (each a register transfer)
    };

    // book: whose hardware breakpoint goes back into the unit afterwards
    // (null: the unit is cleared). footprint: null for a routine that may
    // change r0-r12, r14_svc, pc and cpsr.
    TargetRoutine(JtagClient& client, const WorkArea& area, std::span<const std::uint8_t> code,
                  BreakpointBook* book, const Footprint* footprint = nullptr);
    ~TargetRoutine();
    TargetRoutine(const TargetRoutine&) = delete;
    TargetRoutine& operator=(const TargetRoutine&) = delete;

    // Saves the registers and the code's part of the work area, places the
    // code and checks that it landed (a work area that is not RAM fails here).
    Status Begin();
    std::uint32_t buffer_address() const { return area_.base + codeSize_; }
    std::uint32_t buffer_size() const { return area_.size - codeSize_; }

    // Data into (and out of) the buffer, from its start. Writes of 4096 bytes
    // and more run on the library's fast path.
    Status WriteBuffer(const std::uint8_t* bytes, std::uint32_t length);
    Status ReadBuffer(std::uint32_t length, std::vector<std::uint8_t>* bytes);
    // Saves the first length bytes of the buffer, which the routine is about
    // to write (WriteBuffer saves what it covers by itself).
    Status ReserveBuffer(std::uint32_t length);

    // Runs the routine with r0-r4 = in; *out gets r0-r3 as it stopped.
    // what names the operation for messages. Fails when the core does not
    // reach the routine's end within timeout: then the core is stopped.
    Status Call(const std::array<std::uint32_t, 5>& in, std::chrono::milliseconds timeout,
                std::array<std::uint32_t, 4>* out, const std::string& what);
    // Call in two halves, for a routine the tool talks to while it runs (over
    // the comms channel): Start resumes the core in the routine, Finish
    // waits for its end as Call does (a timeout of 0 stops it where it is).
    Status Start(const std::array<std::uint32_t, 5>& in, const std::string& what);
    // Start for a routine that takes no arguments: r0-r4 stay as they are.
    Status Start(const std::string& what);
    Status Finish(std::chrono::milliseconds timeout, std::array<std::uint32_t, 4>* out, const std::string& what);

    // Puts back the work area, the registers and the hardware unit. The
    // first failure is reported; everything is still tried.
    Status End();

private:
    Status SaveArea(std::uint32_t end);
    Status SaveRegisters();  // what End puts back, read once
    // Bytes into the work area from its base (the code, or what was saved).
    Status WriteArea(const std::vector<std::uint8_t>& bytes);
    Status StartWith(const std::array<std::uint32_t, 5>* in, const std::string& what);

    JtagClient& client_;
    WorkArea area_;
    std::span<const std::uint8_t> code_;
    std::uint32_t codeSize_;
    BreakpointBook* book_;
    bool begun_ = false;
    std::vector<std::uint8_t> saved_;  // the work area from its base, as far as it was used
    std::vector<std::string> savedNames_;  // what Begin saves and End puts back, cpsr last
    bool checkCode_ = true;
    int results_ = 4;             // r0.. that Finish reads back
    bool libraryKeeps_ = false;   // the library's routine call keeps the program's registers
    bool inRoutineCall_ = false;  // running by that call: Finish ends it
    std::vector<std::uint32_t> regs_;  // savedNames_, in order; empty while the library keeps them
};

}  // namespace tools
