#include "tools/common/target_words.h"

#include "base/byte_order.h"
#include "base/numbers.h"
#include "tools/common/target_memory.h"

namespace tools {

namespace {

constexpr std::uint32_t kWordBytes = 4;
constexpr std::uint32_t kHalfBytes = 2;

}  // namespace

TargetWords::TargetWords(JtagClient& client, ByteSource source) : client_(client), source_(std::move(source)) {}

Status TargetWords::Load(std::uint32_t address, std::uint32_t size, std::uint32_t* value) {
    std::vector<std::uint8_t> b;
    Status s = source_ ? source_(address, size, &b) : ReadTarget(client_, address, size, &b);
    if (s && b.size() != size) return Status::Fail("short read at " + base::Hex32(address));
    if (s) *value = base::LoadTarget(b.data(), size, client_.big_endian());
    return s;
}

Status TargetWords::Word(std::uint32_t address, std::uint32_t* value) { return Load(address, kWordBytes, value); }

Status TargetWords::Half(std::uint32_t address, std::uint16_t* value) {
    std::uint32_t v = 0;
    Status s = Load(address, kHalfBytes, &v);
    if (s) *value = static_cast<std::uint16_t>(v);
    return s;
}

Status TargetWords::Instruction(std::uint32_t address, bool thumb, std::uint32_t* value) {
    return Load(address, thumb ? kHalfBytes : kWordBytes, value);
}

Status TargetWords::WriteWord(std::uint32_t address, std::uint32_t value) {
    std::uint8_t b[kWordBytes];
    base::Store32(b, value, client_.big_endian());
    return WriteTarget(client_, address, b, kWordBytes, false);
}

bool TargetWords::Spsr(std::uint32_t* value) {
    std::vector<std::uint32_t> w;
    if (!client_.ReadRegisters({"spsr"}, &w)) return false;
    *value = w[0];
    return true;
}

bool CpuStateOfBank(std::span<const std::uint32_t> bank, CpuState* cpu) {
    if (bank.size() < kUsrBankWords) return false;
    for (std::size_t i = 0; i < cpu->r.size(); ++i) cpu->r[i] = bank[i];
    cpu->cpsr = bank[kUsrBankCpsr];
    return true;
}

}  // namespace tools
