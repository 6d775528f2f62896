// The operating-system half of the platform seam, on the system it was built
// for (under Wine for the Windows build).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;

std::string UniqueName(const char* what) {
    return std::string("a7-platform-test-") + what + "-" +
           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

TEST(Guard, SecondCreationFindsTheFirstAndTheNameIsFreedByClosing) {
    const std::string name = UniqueName("guard");
    platform::Handle first = nullptr;
    ASSERT_EQ(platform::CreateGuard(name.c_str(), 200, &first), platform::GuardResult::Created);
    ASSERT_NE(first, nullptr);

    platform::Handle second = nullptr;
    EXPECT_EQ(platform::CreateGuard(name.c_str(), 200, &second), platform::GuardResult::AlreadyExists);
    EXPECT_EQ(second, nullptr);

    platform::CloseGuard(first);
    platform::Handle third = nullptr;
    EXPECT_EQ(platform::CreateGuard(name.c_str(), 200, &third), platform::GuardResult::Created);
    platform::CloseGuard(third);
}

// A second thread that waits for the lock: whether it has it yet.
class Taker {
public:
    explicit Taker(platform::Handle sem)
        : thread_([this, sem] {
              taken_ = platform::WaitSemaphore(sem);
          }) {}
    bool Taken() const { return taken_; }
    void Join() { thread_.join(); }

private:
    std::atomic<bool> taken_{false};
    std::thread thread_;
};

TEST(Locks, TransferLockIsGivenBackByAnotherThreadAndStartsFree) {
    platform::Handle sem = platform::CreateNamedSemaphore(UniqueName("sem").c_str());
    ASSERT_NE(sem, nullptr);
    ASSERT_TRUE(platform::WaitSemaphore(sem));  // free at creation

    Taker waiter(sem);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(waiter.Taken());
    std::thread([&] { platform::ReleaseSemaphore(sem); }).join();
    waiter.Join();
    EXPECT_TRUE(waiter.Taken());

    // Giving back a free lock leaves a lock of one: one taker, not two.
    platform::ReleaseSemaphore(sem);
    platform::ReleaseSemaphore(sem);
    ASSERT_TRUE(platform::WaitSemaphore(sem));
    Taker other(sem);
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(other.Taken());
    platform::ReleaseSemaphore(sem);
    other.Join();
    EXPECT_TRUE(other.Taken());
    platform::ReleaseSemaphore(sem);
    platform::CloseSemaphore(sem);
}

TEST(Locks, EntryLockExcludesOtherThreads) {
    platform::Handle m = platform::CreateNamedMutex(UniqueName("mutex").c_str());
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(platform::WaitMutex(m));
    std::atomic<bool> entered{false};
    std::thread other([&] {
        entered = platform::WaitMutex(m);
        if (entered) platform::ReleaseMutex(m);
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(entered);
    platform::ReleaseMutex(m);
    other.join();
    EXPECT_TRUE(entered);
    platform::CloseMutex(m);
    EXPECT_FALSE(platform::WaitMutex(nullptr));
    EXPECT_FALSE(platform::WaitSemaphore(nullptr));
}

TEST(Thread, DetachedThreadRunsItsProcedure) {
    static std::atomic<int> ran{0};
    static int arg = 7;
    ran = 0;
    ASSERT_TRUE(platform::StartDetachedThread([](void* p) { ran = *static_cast<int*>(p); }, &arg));
    for (int i = 0; i < 5000 && ran == 0; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(ran, 7);
    EXPECT_FALSE(platform::StartDetachedThread(nullptr, nullptr));
}

TEST(System, HostProgramPathNamesThisProgramAndRefusesASmallBuffer) {
    char path[4096];
    ASSERT_TRUE(platform::HostProgramPath(path, sizeof path));
    const std::string p(path);
    const auto sep = p.find_last_of(platform::PathSeparator());
    ASSERT_NE(sep, std::string::npos);
    EXPECT_EQ(p.substr(sep + 1).rfind("unit_host", 0), 0u) << p;

    char tiny[4];
    EXPECT_FALSE(platform::HostProgramPath(tiny, sizeof tiny));
    EXPECT_FALSE(platform::HostProgramPath(nullptr, 100));
}

TEST(System, OpeningAMissingDeviceFails) {
#if defined(_WIN32)
    EXPECT_EQ(platform::OpenDevice("\\\\.\\a7-no-such-device"), nullptr);
    EXPECT_TRUE(platform::IsNtFamily());  // Wine reports the NT family
#else
    EXPECT_EQ(platform::OpenDevice("/dev/a7-no-such-device"), nullptr);
    EXPECT_FALSE(platform::IsNtFamily());
    platform::Handle h = platform::OpenDevice("/dev/null");
    EXPECT_NE(h, nullptr);
    platform::CloseDevice(h);
#endif
    EXPECT_EQ(platform::OpenDevice(nullptr), nullptr);
}

}  // namespace
