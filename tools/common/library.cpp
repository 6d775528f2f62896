#include "tools/common/library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

#include <cstdio>

#include "arm7jtag_install_layout.h"

namespace tools {

namespace {

#if defined(_WIN32)
void* OpenShared(const std::string& path, std::string* error) {
    HMODULE h = LoadLibraryA(path.c_str());
    if (h == nullptr) *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
    return reinterpret_cast<void*>(h);
}
void* FindSymbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), name));
}
void CloseShared(void* handle) { FreeLibrary(static_cast<HMODULE>(handle)); }
#else
void* OpenShared(const std::string& path, std::string* error) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (h == nullptr) {
        const char* why = dlerror();
        *error = "cannot load " + path + (why != nullptr ? std::string(": ") + why : std::string());
    }
    return h;
}
void* FindSymbol(void* handle, const char* name) { return dlsym(handle, name); }
void CloseShared(void* handle) { dlclose(handle); }
#endif

template <typename Fn>
void Resolve(void* handle, const char* name, Fn* out, std::string* error) {
    void* p = FindSymbol(handle, name);
    *out = reinterpret_cast<Fn>(p);
    if (p == nullptr && error->empty()) *error = std::string("the library has no export ") + name;
}

// Looks up all six, also past a missing one; *error names the first missing.
void ResolveAll(void* h, Exports* e, std::string* error) {
    error->clear();
    Resolve(h, "Dll_Jtag_Entry", &e->entry, error);
    Resolve(h, "getDbgStatus", &e->dbg_status, error);
    Resolve(h, "getJtagProcess", &e->process, error);
    Resolve(h, "setJtagProcessBreak", &e->process_break, error);
    Resolve(h, "jtagGetLastError", &e->last_error, error);
    Resolve(h, "jtagClearLastError", &e->clear_last_error, error);
}

}  // namespace

std::string LibraryFileName(bool simulated) {
#if defined(_WIN32)
    return simulated ? "arm7jtag-sim.dll" : "arm7jtag.dll";
#else
    return std::string(simulated ? "libarm7jtag-sim.so." : "libarm7jtag.so.") + ARM7JTAG_SOVERSION;
#endif
}

std::string ExecutableFolder() {
#if defined(_WIN32)
    char buf[MAX_PATH + 1];
    DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return "";
    std::string p(buf, n);
    std::size_t cut = p.find_last_of("\\/");
#else
    char buf[PATH_MAX + 1];
    ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return "";
    std::string p(buf, static_cast<std::size_t>(n));
    std::size_t cut = p.find_last_of('/');
#endif
    return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}

std::string DefaultLibraryPath(bool simulated) {
    const std::string beside = ExecutableFolder() + LibraryFileName(simulated);
    const std::string installed = ExecutableFolder() + ARM7JTAG_LIB_FROM_BIN + LibraryFileName(simulated);
    if (std::FILE* f = std::fopen(beside.c_str(), "rb")) {
        std::fclose(f);
        return beside;
    }
    if (std::FILE* f = std::fopen(installed.c_str(), "rb")) {
        std::fclose(f);
        return installed;
    }
    return beside;  // the load then names the file that is missing
}

bool RunsInstalled() {
    const std::string installed = ExecutableFolder() + ARM7JTAG_LIB_FROM_BIN + LibraryFileName(false);
    std::FILE* f = std::fopen(installed.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

Library::~Library() { Unload(); }

bool Library::Load(const std::string& path, std::string* error) {
    if (!Open(path, error)) return false;
    if (complete()) return true;
    *error = missing_ + " (" + path + ")";
    Unload();
    return false;
}

bool Library::Open(const std::string& path, std::string* error) {
    Unload();
    void* h = OpenShared(path, error);
    if (h == nullptr) return false;
    ResolveAll(h, &exports_, &missing_);
    handle_ = h;
    path_ = path;
    return true;
}

bool Library::complete() const {
    return exports_.entry && exports_.dbg_status && exports_.process && exports_.process_break && exports_.last_error &&
           exports_.clear_last_error;
}

void* Library::Symbol(const char* name) const { return handle_ == nullptr ? nullptr : FindSymbol(handle_, name); }

void Library::Unload() {
    if (handle_ != nullptr) CloseShared(handle_);
    handle_ = nullptr;
    exports_ = Exports{};
    path_.clear();
}

}  // namespace tools
