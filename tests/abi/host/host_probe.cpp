// a7_host_probe: a minimal host program. Loads one copy of the library and
// drives its exports from the command line, one step per argument group,
// printing one line per step. The instance-guard tests start it as a second
// copy in another process; ./run demo uses it to show what a host sees.
//
//   a7_host_probe <library> step...
//     info                 name, version and the target status query
//     entry <kind> <code>  one command; prints echo, status, length, text
//                          (the result record starts filled with 0x5A bytes)
//     query <selector>     getDbgStatus
//     flags                jtagGetLastError and getJtagProcess
//     break | clear        setJtagProcessBreak | jtagClearLastError
//     hold <file>          writes its process id to <file>, then keeps the
//                          library loaded until its input ends
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <process.h>
#define a7_getpid _getpid
#else
#include <unistd.h>
#define a7_getpid getpid
#endif

#include "tests/abi/host/library.h"

namespace {

constexpr std::uint8_t kFill = 0x5A;

void Entry(abitest::Library& lib, std::int32_t kind, std::int32_t code) {
    abitest::Records r;
    std::memset(r.out, kFill, sizeof r.out);
    r.Command(kind, code);
    lib.entry(r.in, r.out);
    // Text up to the first zero byte, but never into the fill pattern.
    std::string text = r.Text();
    const auto fillAt = text.find(static_cast<char>(kFill));
    if (fillAt != std::string::npos) text.resize(fillAt);
    std::printf("entry echo=%d status=%d length=%d text=%s\n", r.Echo(), r.Status(), r.Length(), text.c_str());
}

void Info(abitest::Library& lib) {
    abitest::Records r;
    r.Command(JTAG_KIND_SIM, JTAG_CMD_NAME);
    lib.entry(r.in, r.out);
    std::printf("processor: %s (status %d)\n", r.Text().c_str(), r.Status());
    r.Command(JTAG_KIND_SIM, JTAG_CMD_VERSION);
    lib.entry(r.in, r.out);
    std::printf("version:   %s (status %d)\n", r.Text().c_str(), r.Status());
    const int status = lib.query(0);
    std::printf("target status word: 0x%08X (session state 0x%X)\n", static_cast<unsigned>(status),
                static_cast<unsigned>(status) >> JTAG_STATUS_SESSION_SHIFT);
    std::printf("cable lines: %d\n", lib.query(1));
    std::printf("last error: %d, progress: %d%%\n", lib.lastError(), lib.process());
}

bool Hold(const char* file) {
    FILE* f = std::fopen(file, "w");
    if (f == nullptr) return false;
    std::fprintf(f, "%d\n", static_cast<int>(a7_getpid()));
    std::fclose(f);
    while (std::getchar() != EOF) {
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <library> step...\n", argv[0]);
        return 2;
    }
    abitest::Library lib(argv[1]);
    if (!lib.Loaded() || !lib.Complete()) {
        std::fprintf(stderr, "%s: cannot load %s with its six entry points\n", argv[0], argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string step = argv[i];
        const bool hasArg = i + 1 < argc;
        if (step == "info") {
            Info(lib);
        } else if (step == "entry" && i + 2 < argc) {
            Entry(lib, std::atoi(argv[i + 1]), std::atoi(argv[i + 2]));
            i += 2;
        } else if (step == "query" && hasArg) {
            std::printf("query %d\n", lib.query(std::atoi(argv[++i])));
        } else if (step == "flags") {
            std::printf("flags lasterror=%d process=%d\n", lib.lastError(), lib.process());
        } else if (step == "break") {
            lib.setBreak();
        } else if (step == "clear") {
            lib.clearLastError();
        } else if (step == "hold" && hasArg) {
            if (!Hold(argv[++i])) return 1;
        } else {
            std::fprintf(stderr, "%s: unknown step %s\n", argv[0], step.c_str());
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
