#include "tools/common/library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>
#endif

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
bool Resolve(void* handle, const char* name, Fn* out, std::string* error) {
    void* p = FindSymbol(handle, name);
    *out = reinterpret_cast<Fn>(p);
    if (p == nullptr && error->empty()) *error = std::string("the library has no export ") + name;
    return p != nullptr;
}

// Looks up all six, also past a missing one; *error names the first missing.
bool ResolveAll(void* h, Exports* e, std::string* error) {
    error->clear();
    bool ok = Resolve(h, "Dll_Jtag_Entry", &e->entry, error);
    ok = Resolve(h, "getDbgStatus", &e->dbgStatus, error) && ok;
    ok = Resolve(h, "getJtagProcess", &e->process, error) && ok;
    ok = Resolve(h, "setJtagProcessBreak", &e->processBreak, error) && ok;
    ok = Resolve(h, "jtagGetLastError", &e->lastError, error) && ok;
    ok = Resolve(h, "jtagClearLastError", &e->clearLastError, error) && ok;
    return ok;
}

}  // namespace

std::string LibraryFileName(bool simulated) {
#if defined(_WIN32)
    return simulated ? "arm7jtag-sim.dll" : "arm7jtag.dll";
#else
    return simulated ? "libarm7jtag-sim.so" : "libarm7jtag.so";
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

Library::~Library() { Unload(); }

bool Library::Load(const std::string& path, std::string* error) {
    if (!Open(path, error)) return false;
    if (complete()) return true;
    std::string missing;
    ResolveAll(handle_, &exports_, &missing);
    *error = missing + " (" + path + ")";
    Unload();
    return false;
}

bool Library::Open(const std::string& path, std::string* error) {
    Unload();
    void* h = OpenShared(path, error);
    if (h == nullptr) return false;
    std::string missing;
    ResolveAll(h, &exports_, &missing);
    handle_ = h;
    path_ = path;
    return true;
}

bool Library::complete() const {
    return exports_.entry && exports_.dbgStatus && exports_.process && exports_.processBreak && exports_.lastError &&
           exports_.clearLastError;
}

void* Library::Symbol(const char* name) const { return handle_ == nullptr ? nullptr : FindSymbol(handle_, name); }

void Library::Unload() {
    if (handle_ != nullptr) CloseShared(handle_);
    handle_ = nullptr;
    exports_ = Exports{};
    path_.clear();
}

}  // namespace tools
