// The on-chip flash, its controller, the remap and the chip's identity.
#include "sim/flash/sam7_efc.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>

namespace sim {
namespace {

constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kErasedWord = 0xFFFFFFFFu;
// Typical times (microseconds) of the flash's operations.
constexpr std::uint64_t kPageEraseWriteUs = 6000;
constexpr std::uint64_t kPageWriteUs = 4000;
constexpr std::uint64_t kNvmBitUs = 4000;
constexpr std::uint64_t kEraseAllUs = 10000;
// The main oscillator is measured in 16 periods of the 32.768 kHz slow clock.
constexpr std::uint64_t kSlowClockHz = 32768;
constexpr std::uint64_t kMainfPeriods = 16;
constexpr std::uint32_t kPllrDiv = 0xFF, kPllrMul = 0x07FF0000;

std::uint64_t Scaled(std::uint64_t us, std::uint64_t cycles_per_us, std::uint32_t speedup) {
    return std::max<std::uint64_t>(1, us * cycles_per_us / std::max<std::uint32_t>(1, speedup));
}

}  // namespace

Sam7EfcDevice::Timing Sam7EfcDevice::TimingFor(std::uint64_t cycles_per_us, std::uint32_t speedup) {
    Timing t;
    t.page_erase_write = Scaled(kPageEraseWriteUs, cycles_per_us, speedup);
    t.page_write = Scaled(kPageWriteUs, cycles_per_us, speedup);
    t.nvm_bit = Scaled(kNvmBitUs, cycles_per_us, speedup);
    t.erase_all = Scaled(kEraseAllUs, cycles_per_us, speedup);
    t.main_clock_hz = static_cast<std::uint32_t>(cycles_per_us * 1000000u);
    return t;
}

Sam7EfcDevice::Sam7EfcDevice(Memory& memory, const std::uint64_t& now, const Timing& timing)
    : memory_(memory), now_(now), timing_(timing), store_(memory, SAM7_FLASH_BASE, SAM7_FLASH_SIZE) {
    store_.FillErased();
    latch_.fill(kErasedWord);
    const int sram = memory.RegionAt(SAM7_SRAM_BASE);
    if (sram != Memory::kNoRegion && memory.RegionBase(sram) == SAM7_SRAM_BASE) sramSize_ = memory.RegionSize(sram);
}

bool Sam7EfcDevice::Claims(std::uint32_t address) const {
    return address < SAM7_FLASH_BASE + SAM7_FLASH_WINDOW || address - SAM7_SYSC_BASE < SAM7_SYSC_WINDOW;
}

bool Sam7EfcDevice::Translate(std::uint32_t address, std::uint32_t* target) const {
    if (address < SAM7_BOOT_WINDOW) {
        if (!remapped_) {
            *target = SAM7_FLASH_BASE + address % SAM7_FLASH_SIZE;
            return true;
        }
        if (sramSize_ == 0) return false;
        *target = SAM7_SRAM_BASE + address % sramSize_;
        return true;
    }
    if (address - SAM7_FLASH_BASE < SAM7_FLASH_WINDOW) {
        *target = SAM7_FLASH_BASE + (address - SAM7_FLASH_BASE) % SAM7_FLASH_SIZE;
        return true;
    }
    return false;
}

bool Sam7EfcDevice::Read(BusCycle& cycle) {
    Sync();
    std::uint32_t target = 0;
    if (Translate(cycle.address, &target)) {
        BusCycle c = cycle;
        c.address = target;
        const bool ok = memory_.Read(c);
        cycle.data = c.data;
        return ok;
    }
    if (cycle.address - SAM7_SYSC_BASE >= SAM7_SYSC_WINDOW) return false;  // a remapped window without SRAM
    cycle.data = ReadRegister(cycle.address & ~3u);
    return true;
}

bool Sam7EfcDevice::Write(const BusCycle& cycle) {
    Sync();
    std::uint32_t target = 0;
    if (Translate(cycle.address, &target)) {
        if (!IsFlash(target)) {
            BusCycle c = cycle;
            c.address = target;
            return memory_.Write(c);
        }
        // The flash takes writes into its page latch, whole words only.
        if (cycle.mas != Mas::Word) {
            ++droppedLatchWrites_;
            return true;
        }
        latch_[(target % SAM7_PAGE_SIZE) / 4] = cycle.data;
        return true;
    }
    if (cycle.address - SAM7_SYSC_BASE >= SAM7_SYSC_WINDOW) return false;
    WriteRegister(cycle.address & ~3u, cycle.data);
    return true;
}

std::uint32_t Sam7EfcDevice::Status() const {
    return (op_ == Op::None ? MC_FSR_FRDY : 0u) | (locke_ ? MC_FSR_LOCKE : 0u) | (proge_ ? MC_FSR_PROGE : 0u) |
           (security_ ? MC_FSR_SECURITY : 0u) | (std::uint32_t{gpnvm_} << MC_FSR_GPNVM_SHIFT) |
           (std::uint32_t{locks_} << MC_FSR_LOCKS_SHIFT);
}

std::uint32_t Sam7EfcDevice::ReadRegister(std::uint32_t address) {
    switch (address) {
        case DBGU_CIDR: return SAM7S256_CIDR;
        case MC_FMR: return fmr_;
        case MC_FSR: {
            const std::uint32_t s = Status();
            locke_ = proge_ = false;  // cleared by the read
            return s;
        }
        case CKGR_MOR: return mor_;
        case CKGR_MCFR: {
            if (!(mor_ & CKGR_MOR_MOSCEN)) return 0;
            const auto mainf = static_cast<std::uint32_t>(
                (std::uint64_t{timing_.main_clock_hz} * kMainfPeriods + kSlowClockHz / 2) / kSlowClockHz);
            return CKGR_MCFR_MAINRDY | (mainf & 0xFFFF);
        }
        case CKGR_PLLR: return pllr_;
        case PMC_MCKR: return mckr_;
        case PMC_SR: {
            const bool locked = (pllr_ & kPllrDiv) != 0 && (pllr_ & kPllrMul) != 0;
            return ((mor_ & CKGR_MOR_MOSCEN) ? PMC_SR_MOSCS : 0u) | (locked ? PMC_SR_LOCK : 0u) | PMC_SR_MCKRDY;
        }
        default: return 0;  // DBGU_EXID, MC_ASR, MC_AASR and registers not modelled
    }
}

void Sam7EfcDevice::WriteRegister(std::uint32_t address, std::uint32_t value) {
    switch (address) {
        case MC_RCR:
            if (value & MC_RCR_RCB) remapped_ = !remapped_;
            break;
        case MC_FMR: fmr_ = value & MC_FMR_MASK; break;
        case MC_FCR: Command(value); break;
        case CKGR_MOR: mor_ = value; break;
        case CKGR_PLLR: pllr_ = value; break;
        case PMC_MCKR: mckr_ = value; break;
        default: break;
    }
}

void Sam7EfcDevice::Command(std::uint32_t value) {
    if (op_ != Op::None) return;  // FRDY low: not taken
    const std::uint32_t command = value & MC_FCR_FCMD_MASK;
    const std::uint32_t page = (value & MC_FCR_PAGEN_MASK) >> MC_FCR_PAGEN_SHIFT;
    const bool known = command == MC_FCMD_WP || command == MC_FCMD_SLB || command == MC_FCMD_WPL ||
                       command == MC_FCMD_CLB || command == MC_FCMD_EA || command == MC_FCMD_SGPB ||
                       command == MC_FCMD_CGPB || command == MC_FCMD_SSB;
    locke_ = proge_ = false;
    if ((value & MC_FCR_KEY_MASK) != MC_FCR_KEY || !known) {
        proge_ = true;
        return;
    }
    const std::uint16_t regionBit = static_cast<std::uint16_t>(1u << (page / SAM7_PAGES_PER_REGION));
    opPage_ = page;
    opCommand_ = command;
    switch (command) {
        case MC_FCMD_WP:
        case MC_FCMD_WPL:
            if (locks_ & regionBit) {
                locke_ = true;
                return;
            }
            for (std::size_t i = 0; i < latch_.size(); ++i) {
                const std::uint32_t offset = page * SAM7_PAGE_SIZE + static_cast<std::uint32_t>(4 * i);
                // Without the erase, programming only clears bits.
                opData_[i] = (fmr_ & MC_FMR_NEBP) ? store_.Word(offset) & latch_[i] : latch_[i];
            }
            op_ = Op::WritePage;
            end_ = now_ + ((fmr_ & MC_FMR_NEBP) ? timing_.page_write : timing_.page_erase_write);
            return;
        case MC_FCMD_EA:
            if (locks_ != 0) {
                locke_ = true;
                return;
            }
            op_ = Op::EraseAll;
            end_ = now_ + timing_.erase_all;
            return;
        default:  // the non-volatile bits
            op_ = Op::SetNvm;
            end_ = now_ + timing_.nvm_bit;
            return;
    }
}

void Sam7EfcDevice::Sync() {
    if (op_ != Op::None && now_ >= end_) Finish();
}

void Sam7EfcDevice::Finish() {
    const std::uint16_t regionBit = static_cast<std::uint16_t>(1u << (opPage_ / SAM7_PAGES_PER_REGION));
    switch (opCommand_) {
        case MC_FCMD_WP:
        case MC_FCMD_WPL:
            for (std::size_t i = 0; i < opData_.size(); ++i)
                store_.SetWord(opPage_ * SAM7_PAGE_SIZE + static_cast<std::uint32_t>(4 * i), opData_[i]);
            if (opCommand_ == MC_FCMD_WPL) locks_ |= regionBit;
            latch_.fill(kErasedWord);  // re-initialised after each programming command
            break;
        case MC_FCMD_EA: store_.Erase(0, SAM7_FLASH_SIZE); break;
        case MC_FCMD_SLB: locks_ |= regionBit; break;
        case MC_FCMD_CLB: locks_ &= static_cast<std::uint16_t>(~regionBit); break;
        case MC_FCMD_SGPB:
            if (opPage_ < SAM7_GPNVM_BITS) gpnvm_ |= static_cast<std::uint8_t>(1u << opPage_);
            break;
        case MC_FCMD_CGPB:
            if (opPage_ < SAM7_GPNVM_BITS) gpnvm_ &= static_cast<std::uint8_t>(~(1u << opPage_));
            break;
        case MC_FCMD_SSB: security_ = true; break;
        default: break;
    }
    store_.Save();
    if (opCommand_ != MC_FCMD_WP && opCommand_ != MC_FCMD_EA) SaveNvm();  // the non-volatile bits changed
    op_ = Op::None;
}

bool Sam7EfcDevice::AttachNvm(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (in.is_open()) {
        std::string line;
        std::getline(in, line);
        unsigned locks = 0, gpnvm = 0, security = 0;
        if (std::sscanf(line.c_str(), "locks=%x gpnvm=%x security=%u", &locks, &gpnvm, &security) != 3 ||
            locks > 0xFFFF || gpnvm >= (1u << SAM7_GPNVM_BITS) || security > 1) {
            *error = "flash bits file " + path + " is not \"locks=0x.... gpnvm=0x. security=0|1\"";
            return false;
        }
        locks_ = static_cast<std::uint16_t>(locks);
        gpnvm_ = static_cast<std::uint8_t>(gpnvm);
        security_ = security != 0;
    }
    nvmPath_ = path;
    if (!in.is_open() && !SaveNvm()) {
        *error = "cannot create flash bits file " + path;
        return false;
    }
    return true;
}

bool Sam7EfcDevice::SaveNvm() {
    if (nvmPath_.empty()) return true;
    std::ofstream out(nvmPath_, std::ios::trunc);
    char line[64];
    std::snprintf(line, sizeof line, "locks=0x%04x gpnvm=0x%x security=%u\n", unsigned{locks_}, unsigned{gpnvm_},
                  security_ ? 1u : 0u);
    out << line;
    return static_cast<bool>(out.flush());
}

std::uint64_t Sam7EfcDevice::NextEvent() const { return op_ == Op::None ? kNever : end_; }

void Sam7EfcDevice::CoreReset() {
    // The chip's reset: boot window back on the flash, controller and clock
    // registers at their reset values; the non-volatile bits stay.
    Sync();
    remapped_ = false;
    fmr_ = 0;
    locke_ = proge_ = false;
    mor_ = 0;
    pllr_ = CKGR_PLLR_RESET;
    mckr_ = 0;
}

}  // namespace sim
