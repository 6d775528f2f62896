// The real-time ticker on Linux: a joinable thread that waits on a
// condition variable for one period at a time, so that a stop request ends
// the wait at once.
#include <pthread.h>

#include <cerrno>
#include <ctime>
#include <new>

#include "platform/platform.h"
#include "platform/ticker_job.h"

namespace platform {
namespace {

struct Ticker : TickerJob {
    pthread_mutex_t lock;
    pthread_cond_t wake;
    bool stop = false;
    pthread_t thread{};
};

constexpr long kNsPerMs = 1000000L;
constexpr long kNsPerSecond = 1000000000L;

timespec After(const timespec& t, int ms) {
    timespec r = t;
    r.tv_sec += ms / 1000;
    r.tv_nsec += static_cast<long>(ms % 1000) * kNsPerMs;
    if (r.tv_nsec >= kNsPerSecond) {
        r.tv_nsec -= kNsPerSecond;
        ++r.tv_sec;
    }
    return r;
}

void* TickerMain(void* p) {
    Ticker& t = *static_cast<Ticker*>(p);
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    pthread_mutex_lock(&t.lock);
    while (!t.stop) {
        next = After(next, t.periodMs);
        while (!t.stop && pthread_cond_timedwait(&t.wake, &t.lock, &next) != ETIMEDOUT) {
        }
        if (t.stop) break;
        pthread_mutex_unlock(&t.lock);
        t.proc(t.arg);
        pthread_mutex_lock(&t.lock);
        // A host that kept the thread from running for long does not get a
        // burst of ticks afterwards.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > next.tv_sec + 1) next = now;
    }
    pthread_mutex_unlock(&t.lock);
    return nullptr;
}

}  // namespace

Handle StartTicker(void (*proc)(void*), void* arg, int periodMs) {
    auto* t = NewTicker<Ticker>(proc, arg, periodMs);
    if (t == nullptr) return nullptr;
    pthread_condattr_t attr;
    bool ok = pthread_mutex_init(&t->lock, nullptr) == 0;
    if (ok && pthread_condattr_init(&attr) == 0) {
        ok = pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) == 0 && pthread_cond_init(&t->wake, &attr) == 0;
        pthread_condattr_destroy(&attr);
    } else {
        ok = false;
    }
    if (ok && pthread_create(&t->thread, nullptr, &TickerMain, t) == 0) return t;
    delete t;
    return nullptr;
}

bool StopTicker(Handle ticker, int /*waitMs*/) {
    if (ticker == nullptr) return true;
    Ticker* t = static_cast<Ticker*>(ticker);
    pthread_mutex_lock(&t->lock);
    t->stop = true;
    pthread_cond_signal(&t->wake);
    pthread_mutex_unlock(&t->lock);
    // The thread only waits for its period, so the join is short; Linux does
    // not end threads behind the library's back at process exit.
    pthread_join(t->thread, nullptr);
    pthread_cond_destroy(&t->wake);
    pthread_mutex_destroy(&t->lock);
    delete t;
    return true;
}

}  // namespace platform
