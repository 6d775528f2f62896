// A command record built field by field, as a host builds it, and the
// result record read back: for tests and benchmarks that drive the library
// of their own process through Dll_Jtag_Entry.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "arm7jtag/arm7jtag.h"

namespace testsupport {

struct Result {
    std::int32_t echo = 0, status = 0, length = 0;
    std::vector<std::uint8_t> area;
    std::string Text() const { return std::string(reinterpret_cast<const char*>(area.data())); }
};

class Command {
public:
    explicit Command(std::int32_t code, std::int32_t kind = JTAG_KIND_LPT) : bytes_(JTAG_IN_MAX_SIZE, 0) {
        Put(JTAG_IN_KIND, kind);
        Put(JTAG_IN_CODE, code);
    }
    Command& Put(std::size_t offset, std::uint32_t value) {
        for (int k = 0; k < 4; ++k) bytes_[offset + k] = static_cast<std::uint8_t>(value >> (8 * k));
        return *this;
    }
    Command& PutPointer(std::size_t offset, const void* p) {
        return Put(offset, static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)));
    }
    Command& PutText(std::size_t offset, const char* text) {
        std::memcpy(bytes_.data() + offset, text, std::strlen(text) + 1);
        return *this;
    }
    Command& PutBytes(std::size_t offset, const void* p, std::size_t n) {
        std::memcpy(bytes_.data() + offset, p, n);
        return *this;
    }
    // The result record starts filled with 0xEE, so that a field the
    // library left unwritten shows.
    Result Send() {
        std::vector<std::uint8_t> out(JTAG_OUT_SIZE, 0xEE);
        Dll_Jtag_Entry(bytes_.data(), out.data());
        Result r;
        std::memcpy(&r.echo, out.data() + JTAG_OUT_ECHO, 4);
        std::memcpy(&r.status, out.data() + JTAG_OUT_STATUS, 4);
        std::memcpy(&r.length, out.data() + JTAG_OUT_LENGTH, 4);
        r.area.assign(out.begin() + JTAG_OUT_AREA, out.end());
        return r;
    }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace testsupport
