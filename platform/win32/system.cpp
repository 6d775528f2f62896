// Operating-system facts and device access on Windows.
#include <windows.h>

#include "platform/platform.h"

namespace platform {

bool IsNtFamily() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof(info);  // 148 bytes
    static_assert(sizeof(OSVERSIONINFOA) == 148);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExA(&info)) return false;
#pragma GCC diagnostic pop
    return info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

bool HostProgramPath(char* buf, std::size_t size) {
    if (buf == nullptr || size < 2) return false;
    const DWORD cap = size > MAXDWORD ? MAXDWORD : static_cast<DWORD>(size);
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetModuleFileNameA(nullptr, buf, cap);
    // A cut path comes back filling the whole buffer (and, on newer systems,
    // with ERROR_INSUFFICIENT_BUFFER).
    if (n == 0 || n >= cap || GetLastError() == ERROR_INSUFFICIENT_BUFFER) return false;
    buf[n] = '\0';
    return true;
}

char PathSeparator() { return '\\'; }

Handle OpenDevice(const char* name) {
    if (name == nullptr) return nullptr;
    HANDLE h = CreateFileA(name, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? nullptr : h;
}

void CloseDevice(Handle device) {
    if (device != nullptr) CloseHandle(device);
}

}  // namespace platform
