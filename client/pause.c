/* The clock and the pause between polls of a background job or a running
   core: the library answers at once, so the client waits between looks. */
#if defined(_WIN32)
#include <windows.h>
#else
#define _POSIX_C_SOURCE 200809L
#include <time.h>
#endif

#include "client/record.h"

#if defined(_WIN32)
int64_t a7c_now_ms(void) { return (int64_t)GetTickCount64(); }
void a7c_pause_ms(int ms) { Sleep((DWORD)ms); }
#else
int64_t a7c_now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (int64_t)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}
void a7c_pause_ms(int ms) {
    struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}
#endif
