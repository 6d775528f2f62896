// A small library that starts one detached worker through the platform seam,
// for the test that unloads a library while its worker still runs.
#include <atomic>
#include <chrono>
#include <thread>

#include "platform/platform.h"

#if defined(_WIN32)
#define A7_TEST_EXPORT extern "C" __declspec(dllexport)
#else
#define A7_TEST_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

struct Work {
    std::atomic<int>* done;
    int ms;
};

Work g_work;

}  // namespace

// Starts a worker that sleeps ms milliseconds and then sets *done to 1.
A7_TEST_EXPORT int a7_start_worker(std::atomic<int>* done, int ms) {
    g_work = {done, ms};
    return platform::StartDetachedThread(
               [](void* p) {
                   const Work w = *static_cast<Work*>(p);
                   std::this_thread::sleep_for(std::chrono::milliseconds(w.ms));
                   w.done->store(1);
               },
               &g_work)
               ? 1
               : 0;
}
