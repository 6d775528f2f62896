#include "tools/common/end_signals.h"

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

namespace tools {

namespace {

constexpr int kSigInt = 2;
constexpr int kSigHup = 1;
constexpr int kSigTerm = 15;
constexpr int kSignalExitBase = 128;

std::atomic<bool> g_interrupted{false};
// The first signal's number, 0 before any came; never cleared, so that a
// second signal, also during the clean end, ends the process at once.
std::atomic<int> g_first{0};

// What a signal does, from a signal handler or the console's handler
// thread: only lock-free atomics and the immediate end.
void Take(int number) {
    int none = 0;
    if (!g_first.compare_exchange_strong(none, number)) {
#if defined(_WIN32)
        ExitProcess(static_cast<UINT>(kSignalExitBase + number));
#else
        _exit(kSignalExitBase + number);
#endif
    }
    g_interrupted.store(true);
}

#if defined(_WIN32)
// How long a close, log-off or shutdown event is held while the main thread
// ends cleanly: Windows ends the process when the handler returns, and at
// the latest after about five seconds.
constexpr DWORD kCloseHoldMs = 4500;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT: Take(kSigInt); return TRUE;
        case CTRL_BREAK_EVENT: Take(kSigTerm); return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            Take(kSigHup);
            Sleep(kCloseHoldMs);  // the main thread's exit ends the process before
            return TRUE;
        default: return FALSE;
    }
}
#else
extern "C" void OnSignal(int number) { Take(number); }
#endif

}  // namespace

void InstallInterruptHandler() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no restart: a blocking wait returns and looks at the flag
    for (int number : {SIGINT, SIGTERM, SIGHUP}) sigaction(number, &action, nullptr);
#endif
}

bool Interrupted() { return g_interrupted.load(); }
void ClearInterrupt() { g_interrupted.store(false); }
int InterruptExitStatus() { return kSignalExitBase + g_first.load(); }

const char* InterruptName() {
    switch (g_first.load()) {
        case kSigInt: return "SIGINT";
        case kSigHup: return "SIGHUP";
        case kSigTerm: return "SIGTERM";
        default: return "";
    }
}

}  // namespace tools
