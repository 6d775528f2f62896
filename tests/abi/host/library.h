// One loaded copy of the library, reached only through its six exports, as
// a host debugger reaches it: loaded by path at run time, entry points
// looked up by their plain names.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "arm7jtag/arm7jtag.h"

namespace abitest {

class Library {
public:
    using EntryFn = void(ARM7JTAG_CALL*)(void*, void*);
    using QueryFn = int(ARM7JTAG_CALL*)(int);
    using IntFn = int(ARM7JTAG_CALL*)(void);
    using VoidFn = void(ARM7JTAG_CALL*)(void);

    explicit Library(const std::string& path) { Load(path); }
    ~Library() { Unload(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool Loaded() const { return handle_ != nullptr; }
    // All six entry points were found by name.
    bool Complete() const {
        return entry && query && process && setBreak && lastError && clearLastError;
    }

    void Unload() {
        if (handle_ == nullptr) return;
#if defined(_WIN32)
        FreeLibrary(static_cast<HMODULE>(handle_));
#else
        dlclose(handle_);
#endif
        handle_ = nullptr;
        entry = nullptr;
        query = nullptr;
        process = nullptr;
        setBreak = nullptr;
        lastError = nullptr;
        clearLastError = nullptr;
    }

    void* Symbol(const char* name) const {
        if (handle_ == nullptr) return nullptr;
#if defined(_WIN32)
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
        return dlsym(handle_, name);
#endif
    }

    EntryFn entry = nullptr;
    QueryFn query = nullptr;
    IntFn process = nullptr;
    VoidFn setBreak = nullptr;
    IntFn lastError = nullptr;
    VoidFn clearLastError = nullptr;

private:
    void Load(const std::string& path) {
#if defined(_WIN32)
        handle_ = LoadLibraryA(path.c_str());
#else
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
        if (handle_ == nullptr) return;
        entry = reinterpret_cast<EntryFn>(Symbol("Dll_Jtag_Entry"));
        query = reinterpret_cast<QueryFn>(Symbol("getDbgStatus"));
        process = reinterpret_cast<IntFn>(Symbol("getJtagProcess"));
        setBreak = reinterpret_cast<VoidFn>(Symbol("setJtagProcessBreak"));
        lastError = reinterpret_cast<IntFn>(Symbol("jtagGetLastError"));
        clearLastError = reinterpret_cast<VoidFn>(Symbol("jtagClearLastError"));
    }

    void* handle_ = nullptr;
};

// A command record and a result record as byte arrays, as a host lays them
// out.
struct Records {
    std::uint8_t in[JTAG_IN_MAX_SIZE] = {};
    std::uint8_t out[JTAG_OUT_SIZE] = {};

    static void Put(std::uint8_t* p, std::size_t off, std::int32_t v) {
        const auto u = static_cast<std::uint32_t>(v);
        p[off] = static_cast<std::uint8_t>(u);
        p[off + 1] = static_cast<std::uint8_t>(u >> 8);
        p[off + 2] = static_cast<std::uint8_t>(u >> 16);
        p[off + 3] = static_cast<std::uint8_t>(u >> 24);
    }
    static std::int32_t Get(const std::uint8_t* p, std::size_t off) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[off]) |
                                         static_cast<std::uint32_t>(p[off + 1]) << 8 |
                                         static_cast<std::uint32_t>(p[off + 2]) << 16 |
                                         static_cast<std::uint32_t>(p[off + 3]) << 24);
    }
    void Command(std::int32_t kind, std::int32_t code) {
        Put(in, JTAG_IN_KIND, kind);
        Put(in, JTAG_IN_CODE, code);
    }
    std::int32_t Echo() const { return Get(out, JTAG_OUT_ECHO); }
    std::int32_t Status() const { return Get(out, JTAG_OUT_STATUS); }
    std::int32_t Length() const { return Get(out, JTAG_OUT_LENGTH); }
    const std::uint8_t* Area() const { return out + JTAG_OUT_AREA; }
    // The area's text up to its first zero byte (the whole area at most).
    std::string Text() const {
        const char* a = reinterpret_cast<const char*>(Area());
        std::size_t n = 0;
        while (n < JTAG_OUT_AREA_SIZE && a[n] != '\0') ++n;
        return std::string(a, n);
    }
};

}  // namespace abitest
