// Unicorn's ARMv4T system model (TI925T) as the second opinion in the
// lockstep test: RAM at 0, the IRQ timer's window answered by the test, one
// instruction per Step, every data write recorded.
//
// Where Unicorn is not a whole ARM7TDMI: it reports SWI, undefined
// instructions and accesses to unmapped memory to its host instead of taking
// the exception vector, has no
// IRQ input, and shows the A and E bits of later architectures in the CPSR.
// The lockstep test performs the architectural entry itself (EnterException)
// and masks those bits.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <unicorn/unicorn.h>

#include "tests/sim/diff_common/fw_runner.h"

namespace fwtest {

class UnicornModel {
public:
    enum class Outcome { Executed, SoftwareInterrupt, Undefined, DataAbort, PrefetchAbort, Failed };

    UnicornModel() = default;
    ~UnicornModel();
    UnicornModel(const UnicornModel&) = delete;
    UnicornModel& operator=(const UnicornModel&) = delete;

    // Opens the model with RAM of the given size at 0 and the device window.
    // Returns "" or Unicorn's error text.
    std::string Open(bool bigEndian, std::uint32_t ramSize);
    void WriteMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes);
    std::vector<std::uint8_t> ReadMemory(std::uint32_t address, std::uint32_t size);

    // Runs one instruction at the current PC in the current state.
    Outcome Step();
    std::string LastError() const { return error_; }

    std::uint32_t Reg(unsigned r);  // r0..r15 of the current mode
    void SetReg(unsigned r, std::uint32_t value);
    std::uint32_t Cpsr();
    void SetCpsr(std::uint32_t value);  // switches banks with the mode
    std::uint32_t Spsr();
    void SetSpsr(std::uint32_t value);
    bool Thumb() { return (Cpsr() & FW_PSR_T) != 0; }

    // Data writes of the last Step (device writes included).
    const std::vector<Access>& Writes() const { return writes_; }
    // Device reads of the next Step are answered from this queue (what the
    // simulated device returned); a read with nothing queued is recorded as
    // a mismatch and answered 0.
    std::deque<Access> deviceReads;
    std::vector<std::string> deviceMismatches;

private:
    static void OnWrite(uc_engine*, uc_mem_type, std::uint64_t address, int size, std::int64_t value, void* self);
    static void OnInterrupt(uc_engine*, std::uint32_t number, void* self);
    static std::uint64_t OnDeviceRead(uc_engine*, std::uint64_t offset, unsigned size, void* self);
    static void OnDeviceWrite(uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value, void* self);

    uc_engine* uc_ = nullptr;
    std::int64_t interrupt_ = -1;
    std::vector<Access> writes_;
    std::string error_;
};

}  // namespace fwtest
