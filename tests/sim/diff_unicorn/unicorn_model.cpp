#include "tests/sim/diff_unicorn/unicorn_model.h"

#include "sim/dev/irq_timer_regs.h"

namespace fwtest {

namespace {

// Unicorn's interrupt number for an SWI (the QEMU exception index).
constexpr std::uint32_t kUnicornSwi = 2;

int RegId(unsigned r) {
    if (r <= 12) return UC_ARM_REG_R0 + static_cast<int>(r);
    if (r == 13) return UC_ARM_REG_SP;
    if (r == 14) return UC_ARM_REG_LR;
    return UC_ARM_REG_PC;
}

std::uint32_t ReadUcReg(uc_engine* uc, int id) {
    std::uint32_t v = 0;
    uc_reg_read(uc, id, &v);
    return v;
}

void WriteUcReg(uc_engine* uc, int id, std::uint32_t value) { uc_reg_write(uc, id, &value); }

std::uint32_t Mask(unsigned size) { return size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1u; }

}  // namespace

UnicornModel::~UnicornModel() {
    if (uc_) uc_close(uc_);
}

std::string UnicornModel::Open(bool bigEndian, std::uint32_t ramSize) {
    const int mode = UC_MODE_ARM | (bigEndian ? UC_MODE_BIG_ENDIAN : 0);
    uc_err e = uc_open(UC_ARCH_ARM, static_cast<uc_mode>(mode), &uc_);
    if (e != UC_ERR_OK) return uc_strerror(e);
    e = uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_TI925T);
    if (e == UC_ERR_OK) e = uc_mem_map(uc_, 0, ramSize, UC_PROT_ALL);
    if (e == UC_ERR_OK)
        e = uc_mmio_map(uc_, IRQ_TIMER_BASE, IRQ_TIMER_WINDOW, &OnDeviceRead, this, &OnDeviceWrite, this);
    uc_hook hook;
    if (e == UC_ERR_OK)
        e = uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(&OnWrite), this, 0, ramSize - 1);
    if (e == UC_ERR_OK) e = uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(&OnInterrupt), this, 1, 0);
    return e == UC_ERR_OK ? "" : uc_strerror(e);
}

void UnicornModel::WriteMemory(std::uint32_t address, const std::vector<std::uint8_t>& bytes) {
    uc_mem_write(uc_, address, bytes.data(), bytes.size());
}

std::vector<std::uint8_t> UnicornModel::ReadMemory(std::uint32_t address, std::uint32_t size) {
    std::vector<std::uint8_t> bytes(size);
    uc_mem_read(uc_, address, bytes.data(), size);
    return bytes;
}

UnicornModel::Outcome UnicornModel::Step() {
    writes_.clear();
    interrupt_ = -1;
    const std::uint32_t pc = Reg(15);
    const std::uint64_t begin = pc | (Thumb() ? 1u : 0u);
    const uc_err e = uc_emu_start(uc_, begin, 0xFFFFFFFFull, 0, 1);
    if (interrupt_ == kUnicornSwi) return Outcome::SoftwareInterrupt;
    if ((e == UC_ERR_EXCEPTION || e == UC_ERR_INSN_INVALID) && Reg(15) == pc) return Outcome::Undefined;
    if ((e == UC_ERR_READ_UNMAPPED || e == UC_ERR_WRITE_UNMAPPED) && Reg(15) == pc) return Outcome::DataAbort;
    // A jump to unmapped memory fails at the fetch of the target, within the
    // same run: the PC is then the target.
    if (e == UC_ERR_FETCH_UNMAPPED) return Outcome::PrefetchAbort;
    if (e != UC_ERR_OK) {
        error_ = uc_strerror(e);
        return Outcome::Failed;
    }
    if (interrupt_ >= 0) {
        error_ = "unexpected interrupt " + std::to_string(interrupt_);
        return Outcome::Failed;
    }
    return Outcome::Executed;
}

std::uint32_t UnicornModel::Reg(unsigned r) { return ReadUcReg(uc_, RegId(r)); }
void UnicornModel::SetReg(unsigned r, std::uint32_t value) { WriteUcReg(uc_, RegId(r), value); }
std::uint32_t UnicornModel::Cpsr() { return ReadUcReg(uc_, UC_ARM_REG_CPSR); }
void UnicornModel::SetCpsr(std::uint32_t value) { WriteUcReg(uc_, UC_ARM_REG_CPSR, value); }
std::uint32_t UnicornModel::Spsr() { return ReadUcReg(uc_, UC_ARM_REG_SPSR); }
void UnicornModel::SetSpsr(std::uint32_t value) { WriteUcReg(uc_, UC_ARM_REG_SPSR, value); }

void UnicornModel::OnWrite(uc_engine*, uc_mem_type, std::uint64_t address, int size, std::int64_t value, void* self) {
    const unsigned n = static_cast<unsigned>(size);
    static_cast<UnicornModel*>(self)->writes_.push_back(
        {sim::CycleType::Write, static_cast<std::uint32_t>(address), n, static_cast<std::uint32_t>(value) & Mask(n)});
}

void UnicornModel::OnInterrupt(uc_engine* uc, std::uint32_t number, void* self) {
    static_cast<UnicornModel*>(self)->interrupt_ = number;
    uc_emu_stop(uc);
}

std::uint64_t UnicornModel::OnDeviceRead(uc_engine*, std::uint64_t offset, unsigned size, void* self) {
    auto* m = static_cast<UnicornModel*>(self);
    const std::uint32_t address = IRQ_TIMER_BASE + static_cast<std::uint32_t>(offset);
    for (auto it = m->deviceReads.begin(); it != m->deviceReads.end(); ++it) {
        if (it->address == address && it->size == size) {
            const std::uint32_t v = it->value;
            m->deviceReads.erase(it);
            return v;
        }
    }
    m->deviceMismatches.push_back("device read at " + Hex(address) + " that the simulated core did not make");
    return 0;
}

void UnicornModel::OnDeviceWrite(uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value, void* self) {
    static_cast<UnicornModel*>(self)->writes_.push_back({sim::CycleType::Write,
                                                         IRQ_TIMER_BASE + static_cast<std::uint32_t>(offset), size,
                                                         static_cast<std::uint32_t>(value) & Mask(size)});
}

}  // namespace fwtest
