// The exports' lock rules, with this test program as the active instance:
// commands and status queries wait while a transfer holds the transfer lock
// or another thread holds the entry lock; the four flag exports never wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/byte_order.h"
#include "arm7jtag/arm7jtag.h"
#include "host/host.h"
#include "host/instance.h"
#include "host/records.h"
#include "engine/progress.h"
#include "host/transfer_status.h"
#include "platform/platform.h"

namespace {

using namespace std::chrono_literals;

// Long enough for a call that does not wait to have returned many times over.
constexpr auto kSettle = 200ms;

struct Blocked {
    std::atomic<bool> returned{false};
    std::uint8_t in[JTAG_IN_MAX_SIZE] = {};
    std::uint8_t out[JTAG_OUT_SIZE] = {};
    int query = 0;
};

class EntryLocks : public ::testing::Test {
protected:
    void SetUp() override {
        host::HostResetForTest();
        ASSERT_EQ(host::g_instanceOwner, 1);
        ASSERT_NE(host::g_entryLock, nullptr);
        ASSERT_NE(host::g_transferLock, nullptr);
    }
};

void StartCommand(Blocked& b, std::thread& t) {
    base::StoreLe32(b.in + JTAG_IN_KIND, JTAG_KIND_NET);
    base::StoreLe32(b.in + JTAG_IN_CODE, JTAG_CMD_NAME);
    t = std::thread([&b] {
        Dll_Jtag_Entry(b.in, b.out);
        b.returned = true;
    });
}

void StartQuery(Blocked& b, std::thread& t) {
    t = std::thread([&b] {
        b.query = getDbgStatus(1);
        b.returned = true;
    });
}

using Starter = void (*)(Blocked&, std::thread&);

class WhileTransferRuns : public EntryLocks, public ::testing::WithParamInterface<Starter> {};

TEST_P(WhileTransferRuns, CallWaitsUntilTheTransferLockIsGivenBackAndFlagsAnswerAtOnce) {
    // A running job holds the transfer lock; the worker gives it back from
    // a thread of its own.
    ASSERT_TRUE(platform::WaitSemaphore(host::g_transferLock));
    Blocked b;
    std::thread caller;
    GetParam()(b, caller);
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(b.returned);

    engine::PublishProgress(42);
    EXPECT_EQ(getJtagProcess(), 42);
    setJtagProcessBreak();
    EXPECT_TRUE(engine::BreakRequested());
    EXPECT_EQ(jtagGetLastError(), 1);
    jtagClearLastError();
    EXPECT_EQ(getJtagProcess(), 0);
    EXPECT_FALSE(engine::BreakRequested());
    EXPECT_FALSE(b.returned);

    std::thread worker([] { platform::ReleaseSemaphore(host::g_transferLock); });
    worker.join();
    caller.join();
    EXPECT_TRUE(b.returned);

    // Neither call keeps the transfer lock: it can be taken again at once.
    ASSERT_TRUE(platform::WaitSemaphore(host::g_transferLock));
    platform::ReleaseSemaphore(host::g_transferLock);
}

INSTANTIATE_TEST_SUITE_P(EntryAndQuery, WhileTransferRuns, ::testing::Values(&StartCommand, &StartQuery),
                         [](const auto& info) { return info.index == 0 ? "Command" : "StatusQuery"; });

TEST_F(EntryLocks, CommandWaitsForAnotherThreadHoldingTheEntryLock) {
    std::atomic<bool> release{false};
    std::atomic<bool> held{false};
    std::atomic<bool> waited{false};
    std::thread owner([&] {
        held = platform::WaitMutex(host::g_entryLock);
        waited = true;
        while (!release) std::this_thread::sleep_for(1ms);
        if (held) platform::ReleaseMutex(host::g_entryLock);
    });
    while (!waited) std::this_thread::sleep_for(1ms);
    if (!held) {
        release = true;
        owner.join();
        FAIL() << "the other thread could not take the entry lock";
    }

    Blocked b;
    std::thread caller;
    StartCommand(b, caller);
    std::this_thread::sleep_for(kSettle);
    EXPECT_FALSE(b.returned);
    EXPECT_EQ(getJtagProcess(), 0);

    release = true;
    owner.join();
    caller.join();
    EXPECT_EQ(base::LoadLe32(b.out + JTAG_OUT_STATUS), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.out + JTAG_OUT_AREA), "Arm7tdmi");
}

}  // namespace
