// The single-instance guard and the two named locks: module data of the
// exports, set up when the library is loaded and closed when it is unloaded.
//
// Only one loaded copy of the library on the machine drives the cable: the
// copy that created the guard section. A refused copy creates no locks and
// answers every command with the refusal.
#pragma once

#include <cstddef>
#include <string>

#include "platform/platform.h"

namespace host {

// 1 when this copy is the active instance, 0 when it was refused.
extern int g_instanceOwner;
// The guard section while this copy owns it; null (the invalid-handle
// marker) after a refusal or once closed.
extern platform::Handle g_guardSection;
// Entry lock "MutexToJtagEntry": one command or status query at a time.
extern platform::Handle g_entryLock;
// Transfer lock "MutexToJtagDownload": taken by a job starter, given back by
// the worker thread when the job ends.
extern platform::Handle g_transferLock;

inline constexpr const char* kGuardName = "jtag_dll_share_mem";
inline constexpr std::size_t kGuardSize = 200;
inline constexpr const char* kEntryLockName = "MutexToJtagEntry";
inline constexpr const char* kTransferLockName = "MutexToJtagDownload";

// The system name of one of the named objects above. Normally the name
// itself; a process started with ARM7JTAG_OBJECT_SCOPE set (the test
// harness does so, one scope per test) uses name.scope, so that copies in
// different scopes never meet each other.
std::string ObjectName(const char* name);

// Load: create the guard and, for the active copy, the locks.
void InstanceLoad();
// Unload (or process exit), once: stop and wait for a running background job
// (bounded), close guard and locks, park the TAP when a port was selected,
// and let the port binding give back what stands behind the port.
void InstanceUnload();
// Called after every command and status query: arranges, once, that the
// unload steps run at unload or process exit before the library's static
// objects are destroyed.
void ArrangeUnloadSteps();

}  // namespace host
