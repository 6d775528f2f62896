// One loaded copy of the library, reached only through its six exports, as
// a host debugger reaches it: loaded by path at run time, entry points
// looked up by their plain names.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "arm7jtag/arm7jtag.h"
#include "tools/common/library.h"

namespace abitest {

// The tools' loader (tools/common/library.h), with the exports under the
// names these tests call them by.
class Library {
public:
    using EntryFn = void(ARM7JTAG_CALL*)(void*, void*);
    using QueryFn = int(ARM7JTAG_CALL*)(int);
    using IntFn = int(ARM7JTAG_CALL*)(void);
    using VoidFn = void(ARM7JTAG_CALL*)(void);

    explicit Library(const std::string& path) {
        std::string error;
        if (lib_.Open(path, &error)) Take(lib_.exports());
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool Loaded() const { return lib_.loaded(); }
    // All six entry points were found by name.
    bool Complete() const { return lib_.complete(); }

    void Unload() {
        lib_.Unload();
        Take(tools::Exports{});
    }

    void* Symbol(const char* name) const { return lib_.Symbol(name); }

    EntryFn entry = nullptr;
    QueryFn query = nullptr;
    IntFn process = nullptr;
    VoidFn setBreak = nullptr;
    IntFn lastError = nullptr;
    VoidFn clearLastError = nullptr;

private:
    void Take(const tools::Exports& e) {
        entry = e.entry;
        query = e.dbg_status;
        process = e.process;
        setBreak = e.process_break;
        lastError = e.last_error;
        clearLastError = e.clear_last_error;
    }

    tools::Library lib_;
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
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(p[off]) | static_cast<std::uint32_t>(p[off + 1]) << 8 |
            static_cast<std::uint32_t>(p[off + 2]) << 16 | static_cast<std::uint32_t>(p[off + 3]) << 24);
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
