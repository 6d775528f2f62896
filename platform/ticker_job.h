// What a real-time ticker of either os half is asked to do: the procedure,
// its argument and the period. The request is checked and the os half's
// ticker record allocated here, once for both halves.
#pragma once

#include <new>

namespace platform {

struct TickerJob {
    void (*proc)(void*) = nullptr;
    void* arg = nullptr;
    int periodMs = 0;
};

// A new record of the os half's ticker type carrying the job, or nullptr
// when the job has no procedure or no period, or memory is short.
template <class Ticker>
Ticker* NewTicker(void (*proc)(void*), void* arg, int periodMs) {
    if (proc == nullptr || periodMs <= 0) return nullptr;
    auto* t = new (std::nothrow) Ticker;
    if (t == nullptr) return nullptr;
    t->proc = proc;
    t->arg = arg;
    t->periodMs = periodMs;
    return t;
}

}  // namespace platform
