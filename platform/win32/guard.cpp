// Instance guard on Windows: a named section backed by the paging file.
// Its existence alone marks the active copy; it is never mapped. The system
// frees the name when the last handle closes, also when a process dies.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

GuardResult CreateGuard(const char* name, std::size_t size, Handle* handle) {
    if (name == nullptr || handle == nullptr) return GuardResult::Failed;
    HANDLE section =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, static_cast<DWORD>(size), name);
    if (section == nullptr) return GuardResult::Failed;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(section);
        return GuardResult::AlreadyExists;
    }
    *handle = section;
    return GuardResult::Created;
}

void CloseGuard(Handle handle) {
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
}

}  // namespace platform
