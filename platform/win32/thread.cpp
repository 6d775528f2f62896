// The detached worker thread on Windows. The thread holds its own reference
// to this DLL while it runs and ends with FreeLibraryAndExitThread, which
// gives the reference back without returning into the DLL's code, so a host
// that unloads the DLL meanwhile cannot pull the code from under it.
//
// At the DLL's end (EndDetachedThreads) the threads still inside their
// procedure are waited for. At process exit Windows has already ended every
// other thread before the DLL's exit steps run: a thread cut off inside its
// procedure shows as ended by the system, and whatever it was using may be
// half updated.
#include <windows.h>

#include <atomic>
#include <new>

#include "platform/platform.h"

namespace platform {
namespace {

// One tracked thread: its handle (kept until the slot is reused) and
// whether it is inside its procedure.
struct ThreadSlot {
    std::atomic<HANDLE> handle{nullptr};
    std::atomic<bool> inProc{false};
};

// More than the library ever runs at once (one transfer worker).
constexpr int kThreadSlots = 8;
ThreadSlot g_slots[kThreadSlots];

struct DetachedStart {
    void (*proc)(void*);
    void* arg;
    HMODULE self;
    ThreadSlot* slot;  // null when no slot was free
};

// A free slot (its old handle closed), marked as taken; null when all hold
// threads still inside their procedure.
ThreadSlot* TakeSlot() {
    for (ThreadSlot& s : g_slots) {
        bool expected = false;
        if (!s.inProc.compare_exchange_strong(expected, true)) continue;
        if (HANDLE old = s.handle.exchange(nullptr)) CloseHandle(old);
        return &s;
    }
    return nullptr;
}

void FreeSlot(ThreadSlot* slot) {
    if (slot != nullptr) slot->inProc.store(false);
}

// Exit code of the worker thread.
constexpr DWORD kThreadExitCode = 1;

DWORD WINAPI DetachedEntry(LPVOID p) {
    const DetachedStart start = *static_cast<DetachedStart*>(p);
    delete static_cast<DetachedStart*>(p);
    try {
        start.proc(start.arg);
    } catch (...) {
        // Nothing may leave a thread; the work reports through its own state.
    }
    FreeSlot(start.slot);
    FreeLibraryAndExitThread(start.self, kThreadExitCode);
}

}  // namespace

bool StartDetachedThread(void (*proc)(void*), void* arg) {
    if (proc == nullptr) return false;
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCSTR>(&DetachedEntry), &self)) {
        return false;
    }
    ThreadSlot* slot = TakeSlot();
    auto* start = new (std::nothrow) DetachedStart{proc, arg, self, slot};
    if (start == nullptr) {
        FreeSlot(slot);
        FreeLibrary(self);
        return false;
    }
    HANDLE thread = CreateThread(nullptr, 0, &DetachedEntry, start, 0, nullptr);
    if (thread == nullptr) {
        FreeSlot(slot);
        delete start;
        FreeLibrary(self);
        return false;
    }
    // Detached: nobody joins it; the handle only tells the DLL's end whether
    // the system has ended it.
    if (slot != nullptr)
        slot->handle.store(thread);
    else
        CloseHandle(thread);
    return true;
}

ThreadsEnd EndDetachedThreads(int ms) {
    const ULONGLONG begin = GetTickCount64();
    for (;;) {
        bool running = false;
        bool cut = false;
        for (ThreadSlot& s : g_slots) {
            if (!s.inProc.load()) continue;
            const HANDLE h = s.handle.load();
            if (h != nullptr && WaitForSingleObject(h, 0) == WAIT_OBJECT_0)
                cut = true;  // ended by the system inside its procedure
            else
                running = true;
        }
        if (!running) return cut ? ThreadsEnd::Cut : ThreadsEnd::Ended;
        if (GetTickCount64() - begin >= static_cast<ULONGLONG>(ms)) return ThreadsEnd::StillRunning;
        Sleep(1);
    }
}

}  // namespace platform
