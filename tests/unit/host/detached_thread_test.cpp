// A detached worker keeps its library loaded: the host may unload the
// library while the worker runs, the code stays until the worker is done,
// and then the library really goes away.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace {

using namespace std::chrono_literals;
using StartFn = int (*)(std::atomic<int>*, int);

#if defined(_WIN32)
std::string NativePath(std::string p) {
    if (!p.empty() && p[0] == '/') {
        for (char& c : p)
            if (c == '/') c = '\\';
        p = "Z:" + p;
    }
    return p;
}
void* Open(const std::string& path) { return LoadLibraryA(NativePath(path).c_str()); }
void Close(void* h) { FreeLibrary(static_cast<HMODULE>(h)); }
void* Find(void* h, const char* name) { return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(h), name)); }
bool StillLoaded(const std::string& path) {
    const std::string base = path.substr(path.find_last_of('/') + 1);
    return GetModuleHandleA(base.c_str()) != nullptr;
}
#else
void* Open(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
void Close(void* h) { dlclose(h); }
void* Find(void* h, const char* name) { return dlsym(h, name); }
bool StillLoaded(const std::string& path) {
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) dlclose(h);
    return h != nullptr;
}
#endif

TEST(DetachedThread, LibraryOutlivesTheHostsUnloadUntilItsWorkerEnds) {
    static std::atomic<int> done{0};
    for (int round = 0; round < 3; ++round) {
        done = 0;
        void* lib = Open(A7_DETACHED_LIB);
        ASSERT_NE(lib, nullptr);
        auto start = reinterpret_cast<StartFn>(Find(lib, "a7_start_worker"));
        ASSERT_NE(start, nullptr);
        ASSERT_EQ(start(&done, 300), 1);
        Close(lib);  // the host lets go while the worker sleeps

        EXPECT_TRUE(StillLoaded(A7_DETACHED_LIB)) << "round " << round;
        for (int i = 0; i < 5000 && done == 0; ++i) std::this_thread::sleep_for(1ms);
        ASSERT_EQ(done, 1);
        bool gone = false;
        for (int i = 0; i < 2000 && !gone; ++i) {
            gone = !StillLoaded(A7_DETACHED_LIB);
            if (!gone) std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(gone) << "round " << round;
    }
}

}  // namespace
