// Words of target memory as the core's loads and stores see them: 16- and
// 32-bit values in the byte order the session attached with, over the
// byte-exact reads and writes of target_memory.h. The next-PC decoder reads
// instructions and the SPSR of the halted core through the same reader.
#pragma once

#include <cstdint>
#include <functional>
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
    Status WriteWord(std::uint32_t address, std::uint32_t value);

    bool Read32(std::uint32_t address, std::uint32_t* value) override { return Word(address, value).ok(); }
    bool Read16(std::uint32_t address, std::uint16_t* value) override { return Half(address, value).ok(); }
    bool Spsr(std::uint32_t* value) override;

private:
    Status Load(std::uint32_t address, std::uint32_t size, std::uint32_t* value);

    JtagClient& client_;
    ByteSource source_;
};

}  // namespace tools
