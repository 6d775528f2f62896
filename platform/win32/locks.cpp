// The two named locks on Windows: a mutex for the entry lock and a
// semaphore of one for the transfer lock, which the worker thread gives
// back although the host's thread took it.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

Handle CreateNamedMutex(const char* name) { return CreateMutexA(nullptr, FALSE, name); }

bool WaitMutex(Handle mutex) {
    if (mutex == nullptr) return false;
    // An abandoned mutex (its owner thread ended holding it) is still ours now.
    const DWORD r = WaitForSingleObject(mutex, INFINITE);
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

void ReleaseMutex(Handle mutex) {
    if (mutex != nullptr) ::ReleaseMutex(mutex);
}

void CloseMutex(Handle mutex) {
    if (mutex != nullptr) CloseHandle(mutex);
}

Handle CreateNamedSemaphore(const char* name) { return CreateSemaphoreA(nullptr, 1, 1, name); }

bool WaitSemaphore(Handle sem) {
    if (sem == nullptr) return false;
    return WaitForSingleObject(sem, INFINITE) == WAIT_OBJECT_0;
}

void ReleaseSemaphore(Handle sem) {
    // Giving back a free lock fails in the system and leaves it free.
    if (sem != nullptr) ::ReleaseSemaphore(sem, 1, nullptr);
}

void CloseSemaphore(Handle sem) {
    if (sem != nullptr) CloseHandle(sem);
}

}  // namespace platform
