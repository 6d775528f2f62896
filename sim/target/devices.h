// Peripherals fitted beside the memory: the periodic IRQ timer of sim/dev,
// the flash of sim/flash, and the bus that routes their windows to them
// ahead of the memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "sim/dev/irq_timer.h"
#include "sim/flash/flash_device.h"
#include "sim/mem/memory.h"
#include "sim/target/target.h"

namespace sim {

// The board's bus with devices: the timer's window, then the flash's, then
// memory. After a write to the flash the device's next event is noted where
// the board's clock looks for it: only a write starts a timed operation (a
// command cycle of the CFI part, MC_FCR of the EFC). A read may end one (its
// Sync), which leaves the noted event at or before now: the clock's next
// look syncs the device and notes its next event.
class BoardBus final : public Bus {
public:
    BoardBus(Memory& memory, IrqTimer* timer, FlashDevice* flash, std::uint64_t& flash_event_at)
        : memory_(memory), timer_(timer), flash_(flash), flashEventAt_(flash_event_at) {}
    bool Read(BusCycle& cycle) override {
        return Route<false>(cycle.address, [&cycle](auto& device) { return device.Read(cycle); });
    }
    bool Write(const BusCycle& cycle) override {
        return Route<true>(cycle.address, [&cycle](auto& device) { return device.Write(cycle); });
    }

private:
    // The first device whose window holds `address` makes the access.
    template <bool kWrite, class Access>
    bool Route(std::uint32_t address, Access access) {
        if (timer_ && timer_->Contains(address)) return access(*timer_);
        if (flash_ && flash_->Claims(address)) {
            const bool ok = access(*flash_);
            if constexpr (kWrite) flashEventAt_ = flash_->NextEvent();
            return ok;
        }
        return access(memory_);
    }

    Memory& memory_;
    IrqTimer* timer_;
    FlashDevice* flash_;
    std::uint64_t& flashEventAt_;
};

struct Target::Devices {
    Devices(Memory& memory, bool timer, std::unique_ptr<FlashDevice> flash, std::uint64_t& flash_event_at)
        : timer_(timer ? std::optional<IrqTimer>(IrqTimer{}) : std::nullopt),
          flash_(std::move(flash)),
          bus_(memory, timer_ ? &*timer_ : nullptr, flash_.get(), flash_event_at) {
        if (timer_) timer_->Reset();
    }
    BoardBus& bus() { return bus_; }
    bool IrqLine() const { return timer_ && timer_->IrqLine(); }
    // One cycle the core ran at system speed.
    void Clock() {
        if (timer_) timer_->Tick(1);
    }
    IrqTimer* Timer() { return timer_ ? &*timer_ : nullptr; }
    FlashDevice* Flash() { return flash_.get(); }

private:
    std::optional<IrqTimer> timer_;
    std::unique_ptr<FlashDevice> flash_;
    BoardBus bus_;
};

}  // namespace sim
