// Words of target memory as the core's loads and stores see them: 16- and
// 32-bit values in the byte order the session attached with, over the
// byte-exact reads and writes of target_memory.h. The next-PC decoder reads
// instructions and the SPSR of the halted core through the same reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "tools/common/jtag_client.h"
#include "tools/common/next_pc.h"

namespace tools {

class TargetWords : public CpuReader {
public:
    // The bytes the words are made of: those of target memory (ReadTarget)
    // unless a holder of breakpoint patterns shows the program's own bytes.
    using ByteSource = std::function<Status(std::uint32_t address, std::uint32_t length, std::vector<std::uint8_t>*)>;
    explicit TargetWords(JtagClient& client, ByteSource source = {});

    Status Word(std::uint32_t address, std::uint32_t* value);
    Status Half(std::uint32_t address, std::uint16_t* value);
    // The instruction at address in the given state: a Thumb halfword or an
    // ARM word.
    Status Instruction(std::uint32_t address, bool thumb, std::uint32_t* value);
    Status WriteWord(std::uint32_t address, std::uint32_t value);

    bool Read32(std::uint32_t address, std::uint32_t* value) override { return Word(address, value).ok(); }
    bool Read16(std::uint32_t address, std::uint16_t* value) override { return Half(address, value).ok(); }
    bool Spsr(std::uint32_t* value) override;

private:
    Status Load(std::uint32_t address, std::uint32_t size, std::uint32_t* value);

    JtagClient& client_;
    ByteSource source_;
};

// The library's "usr" register bank (ReadBank): r0..r15, then the CPSR.
inline constexpr std::size_t kUsrBankWords = 17;
inline constexpr std::size_t kUsrBankCpsr = 16;

// The decoder's view of the core from such a bank; false when the bank is
// shorter.
bool CpuStateOfBank(std::span<const std::uint32_t> bank, CpuState* cpu);

}  // namespace tools
