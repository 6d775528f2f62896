// The on-chip flash of an AT91SAM7S256-style microcontroller with its
// embedded flash controller, register-level from the data sheet (the
// addresses are in sam7_regs.h):
//
// - The boot window at 0 shows the flash after reset and the SRAM once
//   MC_RCR's remap command has toggled it; the core's reset undoes it.
// - Reads of the flash windows return the array. Word writes into them fill
//   the 256-byte page latch (the address within the page selects the word);
//   byte and halfword writes are not taken.
// - MC_FCR with the key 0x5A in bits 31..24 starts a command on page PAGEN
//   (bits 17..8): write page (the latch; with MC_FMR.NEBP clear the page is
//   erased first, else only bits are cleared), write page and lock, set and
//   clear a lock bit (the region of PAGEN), erase all, set and clear a
//   general-purpose NVM bit (number in PAGEN), set the security bit. A wrong
//   key or command sets PROGE; writing or erasing a locked region sets
//   LOCKE and changes nothing. FRDY is low while the command runs; commands
//   written meanwhile are not taken. LOCKE and PROGE clear when MC_FSR is
//   read. The latch is all ones again after each programming command.
// - DBGU_CIDR identifies the chip; the clock registers describe a 10 MHz
//   main oscillator (the board's clock) that the program may enable and
//   select; the master clock field starts on the slow clock as after reset.
//   Other system-controller registers read 0 and ignore writes.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "sim/flash/flash_device.h"
#include "sim/flash/flash_store.h"
#include "sim/flash/sam7_regs.h"
#include "sim/mem/memory.h"

namespace sim {

class Sam7EfcDevice final : public FlashDevice {
public:
    struct Timing {
        std::uint64_t page_erase_write = 1;  // write page with its erase
        std::uint64_t page_write = 1;        // write page without erase (NEBP)
        std::uint64_t nvm_bit = 1;           // lock, general-purpose NVM and security bits
        std::uint64_t erase_all = 1;
        std::uint32_t main_clock_hz = 10000000;  // the main oscillator: the board's clock
    };
    static Timing TimingFor(std::uint64_t cycles_per_us, std::uint32_t speedup);

    // The flash region must already be in memory; the SRAM is the memory
    // region at SAM7_SRAM_BASE, if any.
    Sam7EfcDevice(Memory& memory, const std::uint64_t& now, const Timing& timing);

    bool Claims(std::uint32_t address) const override;
    bool Read(BusCycle& cycle) override;
    bool Write(const BusCycle& cycle) override;
    void Sync() override;
    std::uint64_t NextEvent() const override;
    void CoreReset() override;

    FlashStore& Store() { return store_; }
    // Keeps the lock, general-purpose NVM and security bits in path (one
    // text line), created with all bits clear when missing. False with
    // *error set when it cannot be read, written or understood.
    bool AttachNvm(const std::string& path, std::string* error);
    bool Remapped() const { return remapped_; }
    std::uint16_t LockBits() const { return locks_; }
    // Latch writes not taken (byte and halfword).
    std::uint64_t LatchWritesDropped() const { return droppedLatchWrites_; }

private:
    enum class Op : std::uint8_t { None, WritePage, SetNvm, EraseAll };

    // The memory address a window address stands for (flash or SRAM), or
    // false when it is a register or nothing.
    bool Translate(std::uint32_t address, std::uint32_t* target) const;
    bool IsFlash(std::uint32_t target) const { return target - SAM7_FLASH_BASE < SAM7_FLASH_SIZE; }
    std::uint32_t ReadRegister(std::uint32_t address);
    void WriteRegister(std::uint32_t address, std::uint32_t value);
    void Command(std::uint32_t value);
    void Finish();
    bool SaveNvm();
    std::uint32_t Status() const;

    Memory& memory_;
    const std::uint64_t& now_;
    Timing timing_;
    FlashStore store_;
    std::uint32_t sramSize_ = 0;

    bool remapped_ = false;
    std::array<std::uint32_t, SAM7_PAGE_SIZE / 4> latch_{};
    std::uint32_t fmr_ = 0;
    bool locke_ = false, proge_ = false;
    std::uint16_t locks_ = 0;
    std::uint8_t gpnvm_ = 0;
    bool security_ = false;
    Op op_ = Op::None;
    std::uint64_t end_ = 0;
    std::uint32_t opPage_ = 0;
    std::uint32_t opCommand_ = 0;
    std::array<std::uint32_t, SAM7_PAGE_SIZE / 4> opData_{};
    // Power management controller.
    std::uint32_t mor_ = 0, pllr_ = CKGR_PLLR_RESET, mckr_ = 0;
    std::uint64_t droppedLatchWrites_ = 0;
    std::string nvmPath_;
};

}  // namespace sim
