// The signals that end a tool: the first sets the flag and is remembered
// for the exit status; a second ends the process at once, also after the
// flag was cleared for the clean end. Each case runs in a child process.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "tools/common/end_signals.h"

namespace {

TEST(EndSignals, TheFirstAsksForTheCleanEndASecondEndsAtOnce) {
    const struct {
        int first, second;
        const char* name;
    } cases[] = {{SIGINT, SIGINT, "SIGINT"}, {SIGTERM, SIGHUP, "SIGTERM"}, {SIGHUP, SIGTERM, "SIGHUP"}};
    for (const auto& c : cases) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            tools::InstallInterruptHandler();
            std::raise(c.first);
            if (!tools::Interrupted() || tools::InterruptExitStatus() != 128 + c.first ||
                std::string(tools::InterruptName()) != c.name)
                _exit(3);
            tools::ClearInterrupt();  // the clean end begins
            std::raise(c.second);
            _exit(4);  // only when the second signal did not end the process
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << c.name;
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.second) << c.name;
    }
}

}  // namespace
#endif
