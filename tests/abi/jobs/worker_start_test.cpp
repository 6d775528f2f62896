// A job whose worker thread cannot be started: the transfer lock is given
// back, so the library keeps answering, and the job reports its failure.
// The host runs in a process of its own (no_thread_host.cpp) where thread
// creation fails.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;
#endif

namespace {

#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
TEST(WorkerStart, ThreadThatCannotStartFailsTheJob) {
    GTEST_SKIP() << "needs an address-space limit that stops thread creation (Linux, no sanitizer)";
}
#else
TEST(WorkerStart, ThreadThatCannotStartFailsTheJob) {
    // The helper is a second copy of the library: give it names of its own.
    std::vector<std::string> env;
    const char* scope = std::getenv("ARM7JTAG_OBJECT_SCOPE");
    env.push_back(std::string("ARM7JTAG_OBJECT_SCOPE=") + (scope ? scope : "abi_jobs") + ".no_thread_host");
    for (char** e = environ; *e != nullptr; ++e)
        if (std::string(*e).rfind("ARM7JTAG_OBJECT_SCOPE=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    char path[] = NO_THREAD_HOST;
    char* argv[] = {path, nullptr};

    pid_t child = 0;
    ASSERT_EQ(posix_spawn(&child, path, nullptr, nullptr, argv, envp.data()), 0);
    int status = 0;
    pid_t done = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the library hung after a job without a worker";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the step of no_thread_host.cpp that failed";
}
#endif

}  // namespace
