// The two locks on Linux. The instance guard already admits only one active
// copy per machine, so the locks need only serve the threads of this
// process; their names are not published.
//
// The entry lock behaves like a Windows mutex: owned by the taking thread,
// which may take it again. The transfer lock is a binary semaphore that any
// thread may give back; giving back a free lock leaves it free.
#include <condition_variable>
#include <mutex>

#include "platform/platform.h"

namespace platform {
namespace {

struct BinarySemaphore {
    std::mutex m;
    std::condition_variable freed;
    bool taken = false;
};

}  // namespace

Handle CreateNamedMutex(const char* /*name*/) { return new (std::nothrow) std::recursive_mutex; }

bool WaitMutex(Handle mutex) {
    if (mutex == nullptr) return false;
    try {
        static_cast<std::recursive_mutex*>(mutex)->lock();
    } catch (...) {
        return false;
    }
    return true;
}

void ReleaseMutex(Handle mutex) {
    if (mutex != nullptr) static_cast<std::recursive_mutex*>(mutex)->unlock();
}

void CloseMutex(Handle mutex) { delete static_cast<std::recursive_mutex*>(mutex); }

Handle CreateNamedSemaphore(const char* /*name*/) { return new (std::nothrow) BinarySemaphore; }

bool WaitSemaphore(Handle sem) {
    if (sem == nullptr) return false;
    auto* s = static_cast<BinarySemaphore*>(sem);
    try {
        std::unique_lock lock(s->m);
        s->freed.wait(lock, [s] { return !s->taken; });
        s->taken = true;
    } catch (...) {
        return false;
    }
    return true;
}

void ReleaseSemaphore(Handle sem) {
    if (sem == nullptr) return;
    auto* s = static_cast<BinarySemaphore*>(sem);
    {
        std::lock_guard lock(s->m);
        s->taken = false;
    }
    s->freed.notify_one();
}

void CloseSemaphore(Handle sem) { delete static_cast<BinarySemaphore*>(sem); }

}  // namespace platform
