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
#include <dlfcn.h>
#include <pthread.h>

#include <cstdint>
#include <new>

#include "platform/platform.h"

namespace {

struct DetachedStart {
    void (*proc)(void*);
    void* arg;
    void* self;  // our reference to the library, given back at the end
};

// What the entry routine needs after the work: the reference to give back
// and the function that gives it back. Two machine words in registers
// (edx:eax on i386, rax:rdx on x86-64).
#if defined(__i386__)
using Release = std::uint64_t;
Release MakeRelease(void* handle) {
    const auto fn = reinterpret_cast<std::uintptr_t>(&dlclose);
    return (static_cast<std::uint64_t>(fn) << 32) | reinterpret_cast<std::uintptr_t>(handle);
}
#elif defined(__x86_64__)
struct Release {
    void* handle;
    void* fn;
};
Release MakeRelease(void* handle) { return {handle, reinterpret_cast<void*>(&dlclose)}; }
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
    return MakeRelease(start.self);
}

extern "C" void* a7_DetachedEntry(void*);

// The thread's entry (void* (*)(void*)). The stack is kept 16-byte aligned
// for the call, as the ABI wants. The tail jump puts the reference where
// dlclose expects its argument, with the return address into the C
// library's thread start still in place.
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
    movl    %eax, 4(%esp)
    jmp     *%edx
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
    movq    %rax, %rdi
    jmp     *%rdx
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
    pthread_attr_t attr;
    bool started = false;
    if (pthread_attr_init(&attr) == 0) {
        pthread_t thread;
        started = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED) == 0 &&
                  pthread_create(&thread, &attr, &a7_DetachedEntry, start) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) {
        delete start;
        dlclose(self);  // the host still holds its own reference
    }
    return started;
}

}  // namespace platform
