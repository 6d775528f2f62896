// The detached worker thread on Linux.
//
// The library must stay loaded while its thread runs, even if the host
// unloads it meanwhile. The thread therefore holds its own reference to the
// library (dladdr finds our file, dlopen with RTLD_NOLOAD counts one more
// user) and gives it back when its work is done. Giving it back is the
// delicate part: the last dlclose unmaps the library, so dlclose must not
// return into the library's code. The thread's entry is a small assembly
// routine: it runs the work, then replaces its own frame by a tail jump to
// dlclose, so that dlclose returns straight to the thread start code of the
// C library, which ends the thread. No instruction of the library runs after
// dlclose has been entered.
//
// At the library's unload and at process exit (EndDetachedThreads) the
// threads still running are waited for, and from then on a thread that ends
// keeps its reference: during exit the library's own exit steps may still be
// running on the exiting thread, and a last dlclose from the worker would
// unmap the code under them. The process is ending; the reference goes with it.
#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <new>

#include "platform/platform.h"

namespace {

struct DetachedStart {
    void (*proc)(void*);
    void* arg;
    void* self;  // our reference to the library, given back at the end
};

// Threads inside their procedure, and whether the library's end has begun.
// Plain data under a statically initialised mutex: nothing here has a
// destructor that process exit could run while a thread still uses it.
pthread_mutex_t g_threadsLock = PTHREAD_MUTEX_INITIALIZER;
int g_threadsRunning = 0;
bool g_threadsEnding = false;

// Called by a thread whose procedure has returned: true when it may give
// its reference to the library back.
bool LeaveRunning() {
    pthread_mutex_lock(&g_threadsLock);
    --g_threadsRunning;
    const bool release = !g_threadsEnding;
    pthread_mutex_unlock(&g_threadsLock);
    return release;
}

// What the entry routine needs after the work: the reference to give back
// and the function that gives it back. Two machine words in registers
// (edx:eax on i386, rax:rdx on x86-64).
#if defined(__i386__)
using Release = std::uint64_t;
Release MakeRelease(void* handle) {
    const auto fn = reinterpret_cast<std::uintptr_t>(&dlclose);
    return (static_cast<std::uint64_t>(fn) << 32) | reinterpret_cast<std::uintptr_t>(handle);
}
constexpr Release kKeepReference = 0;  // no function: the thread just returns
#elif defined(__x86_64__)
struct Release {
    void* handle;
    void* fn;
};
Release MakeRelease(void* handle) { return {handle, reinterpret_cast<void*>(&dlclose)}; }
constexpr Release kKeepReference = {nullptr, nullptr};
#else
#error "the detached thread's entry routine is written for x86"
#endif

}  // namespace

// Runs the thread's work. Called only by a7_DetachedEntry below.
extern "C" __attribute__((visibility("hidden"), used)) Release a7_RunDetached(void* p) noexcept {
    const DetachedStart start = *static_cast<DetachedStart*>(p);
    delete static_cast<DetachedStart*>(p);
    try {
        start.proc(start.arg);
    } catch (...) {
        // Nothing may leave a thread; the work reports through its own state.
    }
    return LeaveRunning() ? MakeRelease(start.self) : kKeepReference;
}

extern "C" void* a7_DetachedEntry(void*);

// The thread's entry (void* (*)(void*)). The stack is kept 16-byte aligned
// for the call, as the ABI wants. The tail jump puts the reference where
// dlclose expects its argument, with the return address into the C
// library's thread start still in place. Without a function (the library's
// end has begun) the thread returns to the C library, reference kept.
#if defined(__i386__)
asm(R"(
    .text
    .p2align 4
    .type a7_DetachedEntry, @function
a7_DetachedEntry:
    subl    $8, %esp
    pushl   12(%esp)
    call    a7_RunDetached
    addl    $12, %esp
    testl   %edx, %edx
    jz      1f
    movl    %eax, 4(%esp)
    jmp     *%edx
1:  xorl    %eax, %eax
    ret
    .size a7_DetachedEntry, .-a7_DetachedEntry
)");
#else
asm(R"(
    .text
    .p2align 4
    .type a7_DetachedEntry, @function
a7_DetachedEntry:
    subq    $8, %rsp
    call    a7_RunDetached
    addq    $8, %rsp
    testq   %rdx, %rdx
    jz      1f
    movq    %rax, %rdi
    jmp     *%rdx
1:  xorl    %eax, %eax
    ret
    .size a7_DetachedEntry, .-a7_DetachedEntry
)");
#endif

namespace platform {
namespace {

// One more counted reference to the object holding this code. When this
// code is part of the program itself (tests that link the layers directly)
// the program's own handle serves: releasing it unmaps nothing.
void* ReferenceToSelf() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&a7_DetachedEntry), &info) != 0 && info.dli_fname != nullptr) {
        if (void* h = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD)) return h;
    }
    return dlopen(nullptr, RTLD_LAZY);
}

}  // namespace

bool StartDetachedThread(void (*proc)(void*), void* arg) {
    if (proc == nullptr) return false;
    void* self = ReferenceToSelf();
    if (self == nullptr) return false;
    auto* start = new (std::nothrow) DetachedStart{proc, arg, self};
    if (start == nullptr) {
        dlclose(self);
        return false;
    }
    pthread_mutex_lock(&g_threadsLock);
    ++g_threadsRunning;
    pthread_mutex_unlock(&g_threadsLock);
    pthread_attr_t attr;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        pthread_t thread;
        started = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
                  pthread_create(&thread, &attr, &a7_DetachedEntry, start) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) {
        pthread_mutex_lock(&g_threadsLock);
        --g_threadsRunning;
        pthread_mutex_unlock(&g_threadsLock);
        delete start;
        dlclose(self);  // the host still holds its own reference
    }
    return started;
}

ThreadsEnd EndDetachedThreads(int ms) {
    constexpr long kPollNs = 1000000;  // 1 ms
    timespec begin{};
    clock_gettime(CLOCK_MONOTONIC, &begin);
    pthread_mutex_lock(&g_threadsLock);
    g_threadsEnding = true;
    pthread_mutex_unlock(&g_threadsLock);
    for (;;) {
        pthread_mutex_lock(&g_threadsLock);
        const int running = g_threadsRunning;
        pthread_mutex_unlock(&g_threadsLock);
        if (running == 0) return ThreadsEnd::Ended;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const long long elapsedMs = (now.tv_sec - begin.tv_sec) * 1000LL + (now.tv_nsec - begin.tv_nsec) / 1000000LL;
        if (elapsedMs >= ms) return ThreadsEnd::StillRunning;
        timespec pause{0, kPollNs};
        while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
        }
    }
}

}  // namespace platform
