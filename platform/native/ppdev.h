// The parallel port through Linux's ppdev driver (/dev/parportN), the way
// for users without CAP_SYS_RAWIO: members of the device's group (lp on
// Debian) may open it. The port table's address picks the device: the
// kernel lists each port's base address in
// /proc/sys/dev/parport/parportN/base-addr.
//
// A claimed device carries the port's three registers: writes of data and
// control and reads of data, status and control are one ioctl each
// (PPWDATA, PPWCONTROL, PPRDATA, PPRSTATUS, PPRCONTROL). The busy wait after
// every access stays with the cable layer, as for the port instructions.
#pragma once

#include <cstdint>

namespace platform::ppdev {

inline constexpr unsigned kPortRegisters = 3;  // data, status, control
inline constexpr int kNoParport = -1;

// The number N of the kernel's parportN whose base address is base, looked
// up under procRoot; kNoParport when none is (no parport driver, or another
// address).
int FindParport(const char* procRoot, std::uint16_t base);

// The name of the device now holding parportN ("none" when it is free);
// false when the kernel does not say.
bool ActiveDevice(const char* procRoot, int parport, char* name, unsigned size);

enum class Claim : std::uint8_t {
    Claimed,   // the device is ours until ReleaseAll (or the process ends)
    NoDevice,  // no ppdev device for this address: the raw grant is the way
    Denied,    // the device exists but this user may not open it
    Busy,      // another program holds the port
    Failed,    // the device exists but could not be opened or claimed
};

// Opens and claims the device of the port at base, exclusively where the
// kernel allows it (no other driver registered on the port). A device
// claimed before is kept. *device receives the device file's name when
// there is one (also on failure).
Claim ClaimPort(std::uint16_t base, char* device, unsigned size);

// The port's registers through a claimed device. False when no claimed
// device covers port (nothing done then).
bool Out(std::uint16_t port, std::uint8_t value);
bool In(std::uint16_t port, std::uint8_t* value);

// True when some device is claimed (the fast test of every access).
bool AnyClaimed();

// Gives every claim back and closes the devices; later accesses to their
// ports are dropped. Runs by itself at unload and at process exit.
void ReleaseAll();

}  // namespace platform::ppdev
