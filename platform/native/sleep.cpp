// Real-time sleeps for the real port.
#if defined(_WIN32)
#include <windows.h>

#include <atomic>

#include "platform/native/win32_sleep.h"
#else
#include <cerrno>
#include <ctime>
#endif

#include "platform/platform.h"

namespace platform {

#if defined(_WIN32)
namespace winsleep {
namespace {

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

constexpr UINT kFinePeriodMs = 1;
constexpr LONGLONG kTicksPerMs = 10000;  // 100 ns units

using PeriodCall = UINT(WINAPI*)(UINT);

// winmm is found at run time: a library that imports nothing beyond the
// core system DLLs loads on every system, and without winmm the pause is
// simply the plain Sleep.
struct Winmm {
    PeriodCall begin = nullptr;
    PeriodCall end = nullptr;
    Winmm() {
        if (HMODULE m = LoadLibraryW(L"winmm.dll")) {
            begin = reinterpret_cast<PeriodCall>(reinterpret_cast<void*>(GetProcAddress(m, "timeBeginPeriod")));
            end = reinterpret_cast<PeriodCall>(reinterpret_cast<void*>(GetProcAddress(m, "timeEndPeriod")));
            if (begin == nullptr || end == nullptr) begin = end = nullptr;
        }
    }
};

const Winmm& WinmmCalls() {
    static const Winmm calls;
    return calls;
}

std::atomic<int> g_held{0};
std::atomic<int> g_refused{0};

// One resolution request for the lifetime of the object.
class FineResolution {
public:
    FineResolution() : calls_(WinmmCalls()) {
        if (calls_.begin != nullptr && calls_.begin(kFinePeriodMs) == 0) {
            held_ = true;
            g_held.fetch_add(1);
        }
    }
    ~FineResolution() {
        if (!held_) return;
        if (calls_.end(kFinePeriodMs) != 0) g_refused.fetch_add(1);
        g_held.fetch_sub(1);
    }
    FineResolution(const FineResolution&) = delete;
    FineResolution& operator=(const FineResolution&) = delete;

private:
    const Winmm& calls_;
    bool held_ = false;
};

}  // namespace

bool SleepOnHighResolutionTimer(int ms) {
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (timer == nullptr) return false;
    LARGE_INTEGER due;
    due.QuadPart = -kTicksPerMs * ms;  // relative
    const bool armed = SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) != 0;
    if (armed) WaitForSingleObject(timer, INFINITE);
    CloseHandle(timer);
    return armed;
}

void SleepUnderFineResolution(int ms) {
    FineResolution fine;
    Sleep(static_cast<DWORD>(ms));
}

int ResolutionRequestsHeld() { return g_held.load(); }
int ResolutionReleasesRefused() { return g_refused.load(); }

}  // namespace winsleep
#endif

void SleepMs(int ms) {
    if (ms <= 0) return;
#if defined(_WIN32)
    if (!winsleep::SleepOnHighResolutionTimer(ms)) winsleep::SleepUnderFineResolution(ms);
#else
    timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    // A signal cuts the sleep short; sleep on for what remains.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
#endif
}

}  // namespace platform
