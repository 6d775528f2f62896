#include "host/instance.h"

#include <cstdlib>

#include "engine/session_open.h"
#include "host/worker.h"

namespace host {

int g_instanceOwner = 0;
platform::Handle g_guardSection = nullptr;
platform::Handle g_entryLock = nullptr;
platform::Handle g_transferLock = nullptr;

namespace {

constexpr const char* kScopeVariable = "ARM7JTAG_OBJECT_SCOPE";
constexpr std::size_t kMaxScope = 64;

bool ScopeCharAllowed(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
}

// The library's lifetime: load steps at static initialisation (before the
// host can call anything), unload steps when the library is unloaded.
struct Lifetime {
    Lifetime() { InstanceLoad(); }
    ~Lifetime() { InstanceUnload(); }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
};

// How long the library's end waits for a background job to let go. A job
// stops at its next progress report once asked; this bounds a cable that
// hangs a transfer.
constexpr int kJobEndWaitMs = 3000;

// The unload steps, once, from whichever comes first: the exit handler
// registered at the first command, or the library's static destruction.
void RunUnloadSteps() { InstanceUnload(); }

bool g_unloadStepsArranged = false;
bool g_unloaded = false;

}  // namespace

std::string ObjectName(const char* name) {
    std::string result(name);
    const char* scope = std::getenv(kScopeVariable);
    if (scope == nullptr || scope[0] == '\0') return result;
    result += '.';
    for (std::size_t i = 0; scope[i] != '\0' && i < kMaxScope; ++i) {
        result += ScopeCharAllowed(scope[i]) ? scope[i] : '_';
    }
    return result;
}

void InstanceLoad() {
    try {
        platform::Handle section = nullptr;
        switch (platform::CreateGuard(ObjectName(kGuardName).c_str(), kGuardSize, &section)) {
            case platform::GuardResult::Created: g_guardSection = section; break;
            case platform::GuardResult::AlreadyExists:
            case platform::GuardResult::Failed:
                g_guardSection = nullptr;
                g_instanceOwner = 0;
                return;
        }
        if (g_entryLock == nullptr) {
            g_entryLock = platform::CreateNamedMutex(ObjectName(kEntryLockName).c_str());
        }
        if (g_transferLock == nullptr) {
            g_transferLock = platform::CreateNamedSemaphore(ObjectName(kTransferLockName).c_str());
        }
        g_instanceOwner = 1;
    } catch (...) {
        // Out of memory while naming the objects: this copy stays inactive.
        g_instanceOwner = 0;
    }
}

void InstanceUnload() {
    if (g_unloaded) return;
    g_unloaded = true;
    // A background job still drives the port (and, in the simulated
    // library, the board behind it): it is asked to stop and waited for
    // before anything it uses goes. One that does not let go in time, or
    // that the system cut off half-way (Windows ends every other thread
    // before a DLL's exit steps), keeps all of it: the process is ending.
    const bool workerGone = WorkerEnd(kJobEndWaitMs) == platform::ThreadsEnd::Ended;
    if (g_instanceOwner == 1 && g_guardSection != nullptr) {
        platform::CloseGuard(g_guardSection);
        g_guardSection = nullptr;
    }
    g_instanceOwner = 0;
    if (!workerGone) return;
    if (g_entryLock != nullptr) {
        platform::CloseMutex(g_entryLock);
        g_entryLock = nullptr;
    }
    if (g_transferLock != nullptr) {
        platform::CloseSemaphore(g_transferLock);
        g_transferLock = nullptr;
    }
    if (!platform::PortQuiesce()) return;
    engine::ParkCable();
    platform::PortShutdown();
}

void ArrangeUnloadSteps() {
    if (g_unloadStepsArranged) return;
    // Registered at the first command rather than at load, so that at
    // process exit the steps run before the static destructors of this
    // library and of the C++ runtime objects created at load: exit handlers
    // run in reverse order of registration, at a library's unload and at
    // process exit alike. Whatever the steps and a running job use is either
    // free of destructors or torn down by the steps themselves.
    g_unloadStepsArranged = std::atexit(&RunUnloadSteps) == 0;
}

namespace {
Lifetime g_lifetime;
}  // namespace

}  // namespace host
