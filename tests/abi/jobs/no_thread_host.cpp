// A host program that drives the library in a process where no new thread
// can be started (its address space is limited to what it already uses, so
// a thread's stack cannot be mapped). Started by the WorkerStart test; its
// exit code names the first step that went wrong, 0 when none did.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

#include "host_session.h"

int main() {
    jobs::OpenAndAttach();
    if (testing::Test::HasFatalFailure()) return 2;

    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    if (pages == 0) return 10;
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (1u << 20);
    const rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_AS, &rl) != 0) return 11;

    using namespace jobs;
    static std::uint8_t buffer[4096];
    jtagClearLastError();
    if (ReadMem(0x10000, buffer, sizeof buffer).status != 0) return 12;
    if (jtagGetLastError() != JTAG_JOB_READ_FAILED) return 13;
    jtagClearLastError();
    if (WriteMem(0x10000, buffer, sizeof buffer).status != 0) return 14;
    if (jtagGetLastError() != JTAG_JOB_WRITE_FAILED) return 15;
    jtagClearLastError();
    if (Download(0x10000, 0x10000, buffer, sizeof buffer, 0).status != 0) return 16;
    if (jtagGetLastError() != JTAG_JOB_DOWNLOAD_FAILED) return 17;
    // The transfer lock was given back: commands and status queries answer.
    if (Command(JTAG_CMD_NAME).Send().Text() != "Arm7tdmi") return 18;
    if ((getDbgStatus(0) >> JTAG_STATUS_SESSION_SHIFT) != 0x300) return 19;
    return 0;
}
