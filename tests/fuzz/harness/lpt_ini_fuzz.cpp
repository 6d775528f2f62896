// Arbitrary lpt.ini contents, read the way an open reads them: the file
// beside the program that loaded the library (this harness, which lives in
// a folder of its own for that reason).
//
// Whatever the file holds, the port table keeps its shape (status and
// control one and two above data) and the busy-wait count stays
// non-negative.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cable/state.h"
#include "platform/platform.h"

namespace {

std::string g_iniPath;

std::string IniBesideProgram() {
    char path[4096] = {};
    if (!platform::HostProgramPath(path, sizeof path)) std::abort();
    std::string p(path);
    const std::size_t cut = p.find_last_of(platform::PathSeparator());
    if (cut == std::string::npos) std::abort();
    return p.substr(0, cut + 1) + "lpt.ini";
}

void CheckTable() {
    if (cable::g_ioDelay < 0) std::abort();
    for (int i = 0; i < cable::kLptCount; ++i) {
        const auto data = static_cast<std::uint32_t>(cable::g_lptData[i]);
        if (static_cast<std::uint32_t>(cable::g_lptStatus[i]) != data + 1) std::abort();
        if (static_cast<std::uint32_t>(cable::g_lptControl[i]) != data + 2) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_iniPath = IniBesideProgram();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(g_iniPath.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    cable::CableResetForTest(true);
    static_cast<void>(cable::ReadLptIni());  // only the port table is looked at
    CheckTable();
    return 0;
}
