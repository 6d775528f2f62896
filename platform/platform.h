// The one seam between the driver and the world.
//
// Everything above this folder (host/, engine/, cable/) reaches the operating
// system, the parallel port and the passage of time only through these
// functions. Two halves are bound at link time:
//
//   os half  (platform/posix, platform/win32): instance guard, named locks,
//            the detached worker thread, OS-family test, host-program path,
//            device open/close.
//   io half  (platform/native, platform/sim, platform/record): byte port
//            in/out, the grant of port access, and millisecond sleeps. The
//            simulated binding turns a sleep into simulated time, so a sleep
//            belongs with the port it waits for.
//
// No header of the OS is included here or above this folder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

using Handle = void*;

// ---- os half -------------------------------------------------------------

enum class [[nodiscard]] GuardResult{
    Created,        // this process now holds the named guard
    AlreadyExists,  // another copy holds it; nothing is kept open
    Failed,         // the guard could not be created at all
};

// Named guard object whose existence marks the active instance. On success
// *handle receives what CloseGuard releases.
GuardResult CreateGuard(const char* name, std::size_t size, Handle* handle);
void CloseGuard(Handle handle);

// Named mutex owned by the thread that takes it (the entry lock).
[[nodiscard]] Handle CreateNamedMutex(const char* name);
[[nodiscard]] bool WaitMutex(Handle mutex);  // waits without time limit; false on failure
void ReleaseMutex(Handle mutex);
void CloseMutex(Handle mutex);

// Named binary lock that a thread other than the taker may give back (the
// transfer lock). Created free.
[[nodiscard]] Handle CreateNamedSemaphore(const char* name);
[[nodiscard]] bool WaitSemaphore(Handle sem);  // waits without time limit; false on failure
void ReleaseSemaphore(Handle sem);
void CloseSemaphore(Handle sem);

// Starts one detached thread of normal priority running proc(arg). The
// library stays loaded while the thread runs. Returns false when no thread
// could be started (proc is then not run).
[[nodiscard]] bool StartDetachedThread(void (*proc)(void*), void* arg);

enum class [[nodiscard]] ThreadsEnd{
    Ended,         // no thread is inside its procedure any more
    Cut,           // the system ended a thread inside its procedure (Windows
                   // ends every other thread before a DLL's exit steps)
    StillRunning,  // a thread still runs its procedure after the wait
};

// The library's end (its unload, or process exit): from now on a thread
// that ends keeps its reference to the library (the process is ending, and
// a last release could unload the code under the exit steps still running),
// and this waits up to ms milliseconds of real time for the threads that are
// still inside their procedure. May be called again to wait longer.
ThreadsEnd EndDetachedThreads(int ms);

// A real-time tick on a thread of its own: proc(arg) runs every periodMs
// milliseconds of real time until StopTicker. Null when no thread could be
// started.
[[nodiscard]] Handle StartTicker(void (*proc)(void*), void* arg, int periodMs);
// Stops the ticker and gives back its handle. True when proc no longer runs
// and never will again; false when the thread could not be seen to finish
// within waitMs (at process exit Windows has already ended it, possibly
// inside proc): whatever proc uses must then be left alone.
[[nodiscard]] bool StopTicker(Handle ticker, int waitMs);

// True on the NT family of Windows (where port access needs a kernel device).
bool IsNtFamily();

// Full path of the host program's executable (not this library) into buf.
// Returns false when it cannot be obtained or does not fit in size bytes
// including the terminator.
[[nodiscard]] bool HostProgramPath(char* buf, std::size_t size);

// Path separator of host-program paths ('\\' on Windows, '/' elsewhere).
char PathSeparator();

// Opens a device by name for reading (exclusive, existing only).
// Returns nullptr on failure.
[[nodiscard]] Handle OpenDevice(const char* name);
void CloseDevice(Handle device);

// ---- io half -------------------------------------------------------------

// Asks for direct access to the three registers of the port at base on
// platforms where that is a per-process grant (Linux ioperm). Windows grants
// it through the device open above and answers true here.
[[nodiscard]] bool ArrangePortAccess(std::uint16_t base);

// Why the last ArrangePortAccess was refused, where the platform knows more
// than the refusal: the port's device (Linux ppdev) and what stood in the
// way. *device receives the device's name ("" when there is none).
enum class PortAccessFault : std::uint8_t {
    None,          // granted, or nothing more is known
    DeviceDenied,  // the port's device exists but this user may not open it
    DeviceBusy,    // another program holds the port's device
    DeviceFailed,  // the port's device exists but could not be opened or claimed
    NoRawAccess,   // no device for the port, and the raw grant was refused
};
PortAccessFault LastPortAccessFault(const char** device);

// True where the grant of port access is the open of the kernel's
// port-access device (the NT family of Windows with a real port). The
// simulated port needs no grant, whatever the OS.
bool PortAccessNeedsDevice();

void PortOut(std::uint16_t port, std::uint8_t value);
std::uint8_t PortIn(std::uint16_t port);

// Sleeps at least ms milliseconds (simulated time in the simulator binding).
void SleepMs(int ms);

// The library's last io steps, at unload or process exit once no worker
// uses the port any more. PortQuiesce stops whatever drives the far side of
// the port by itself (the simulated board's real-time runner) and answers
// false when that could not be seen to stop: the port must then be left
// alone. PortShutdown gives back what stands behind the port (the simulated
// binding destroys its board; the real port has nothing to give back).
[[nodiscard]] bool PortQuiesce();
void PortShutdown();

}  // namespace platform
