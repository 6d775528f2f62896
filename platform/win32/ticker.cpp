// The real-time ticker on Windows: a thread that waits on a stop event for
// one period at a time.
//
// Stopping must work inside the DLL's unload, where the loader lock is held:
// a thread that exits takes that lock, so the stopped thread does not exit.
// It signals that it is done and parks in the same kernel call
// (SignalObjectAndWait), never to return into the DLL's code, which may be
// unmapped right after. At process exit Windows has ended the thread before
// the DLL's exit steps; its handle then reads signalled.
#include <windows.h>

#include <new>

#include "platform/platform.h"
#include "platform/ticker_job.h"

namespace platform {
namespace {

struct Ticker : TickerJob {
    HANDLE stop = nullptr;  // set by StopTicker
    HANDLE done = nullptr;  // set by the thread as it parks
    HANDLE park = nullptr;  // never set
    HANDLE thread = nullptr;
};

DWORD WINAPI TickerMain(LPVOID p) {
    Ticker& t = *static_cast<Ticker*>(p);
    while (WaitForSingleObject(t.stop, static_cast<DWORD>(t.periodMs)) == WAIT_TIMEOUT) t.proc(t.arg);
    SignalObjectAndWait(t.done, t.park, INFINITE, FALSE);
    return 0;  // not reached
}

void CloseEvents(Ticker* t) {
    if (t->stop) CloseHandle(t->stop);
    if (t->done) CloseHandle(t->done);
    if (t->park) CloseHandle(t->park);
}

}  // namespace

Handle StartTicker(void (*proc)(void*), void* arg, int periodMs) {
    auto* t = NewTicker<Ticker>(proc, arg, periodMs);
    if (t == nullptr) return nullptr;
    t->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    t->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    t->park = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (t->stop && t->done && t->park) t->thread = CreateThread(nullptr, 0, &TickerMain, t, 0, nullptr);
    if (t->thread != nullptr) return t;
    CloseEvents(t);
    delete t;
    return nullptr;
}

bool StopTicker(Handle ticker, int waitMs) {
    if (ticker == nullptr) return true;
    Ticker* t = static_cast<Ticker*>(ticker);
    SetEvent(t->stop);
    const HANDLE ends[] = {t->done, t->thread};
    const DWORD r = WaitForMultipleObjects(2, ends, FALSE, static_cast<DWORD>(waitMs));
    // The parked thread keeps its events and its record; a handful of
    // handles per unload, gone with the process.
    return r == WAIT_OBJECT_0;
}

}  // namespace platform
