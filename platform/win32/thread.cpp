// The detached worker thread on Windows. The thread holds its own reference
// to this DLL while it runs and ends with FreeLibraryAndExitThread, which
// gives the reference back without returning into the DLL's code, so a host
// that unloads the DLL meanwhile cannot pull the code from under it.
#include <windows.h>

#include <new>

#include "platform/platform.h"

namespace platform {
namespace {

struct DetachedStart {
    void (*proc)(void*);
    void* arg;
    HMODULE self;
};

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
    FreeLibraryAndExitThread(start.self, kThreadExitCode);
}

}  // namespace

bool StartDetachedThread(void (*proc)(void*), void* arg) {
    if (proc == nullptr) return false;
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                            reinterpret_cast<LPCSTR>(&DetachedEntry), &self)) {
        return false;
    }
    auto* start = new (std::nothrow) DetachedStart{proc, arg, self};
    if (start == nullptr) {
        FreeLibrary(self);
        return false;
    }
    HANDLE thread = CreateThread(nullptr, 0, &DetachedEntry, start, 0, nullptr);
    if (thread == nullptr) {
        delete start;
        FreeLibrary(self);
        return false;
    }
    CloseHandle(thread);  // detached: nobody waits for it
    return true;
}

}  // namespace platform
