#include "host/instance.h"

#include <cstdlib>

#include "cable/cable.h"

namespace host {

int g_instanceOwner = 0;
platform::Handle g_guardSection = nullptr;
platform::Handle g_entryLock = nullptr;
platform::Handle g_transferLock = nullptr;

namespace {

constexpr const char* kScopeVariable = "ARM7JTAG_OBJECT_SCOPE";
constexpr std::size_t kMaxScope = 64;

bool ScopeCharAllowed(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '-' || c == '_';
}

// The library's lifetime: load steps at static initialisation (before the
// host can call anything), unload steps when the library is unloaded.
struct Lifetime {
    Lifetime() { InstanceLoad(); }
    ~Lifetime() { InstanceUnload(); }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;
};

// Leaves the target's TAP parked in Test-Logic-Reset at unload; with no port
// selected no port is touched.
void ParkTap() {
    if (cable::LptSelected()) cable::TapReset(false);
}

bool g_tapParkingArranged = false;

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
        case platform::GuardResult::Created:
            g_guardSection = section;
            break;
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
    if (g_instanceOwner == 1 && g_guardSection != nullptr) {
        platform::CloseGuard(g_guardSection);
        g_guardSection = nullptr;
    }
    if (g_entryLock != nullptr) {
        platform::CloseMutex(g_entryLock);
        g_entryLock = nullptr;
    }
    if (g_transferLock != nullptr) {
        platform::CloseSemaphore(g_transferLock);
        g_transferLock = nullptr;
    }
    // Without an exit handler (none could be registered) the TAP is parked
    // here, last, as well as the port binding still allows.
    if (!g_tapParkingArranged) ParkTap();
    g_instanceOwner = 0;
}

void ArrangeTapParking() {
    if (g_tapParkingArranged || !cable::LptSelected()) return;
    // Registered only now, after the port (and whatever stands behind it)
    // has come alive, so that it runs at unload before any of that is torn
    // down: exit handlers of a library run in reverse order of registration
    // at its unload or at process exit.
    g_tapParkingArranged = std::atexit(&ParkTap) == 0;
}

namespace {
Lifetime g_lifetime;
}  // namespace

}  // namespace host
