// arm7sim-bitbang as a child process for the OpenOCD checks: started with
// "--port 0" among its arguments, it prints the port it took, which Port()
// gives (0 when it did not start); the server ends with the object.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "command_output.h"

namespace openocd_check {

class BitbangServer {
public:
    BitbangServer(const std::string& program, const std::vector<std::string>& args) {
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], STDOUT_FILENO);
            close(out[0]);
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(out[1]);
        FILE* f = fdopen(out[0], "r");
        char line[128] = {};
        unsigned p = 0;
        if (f && std::fgets(line, sizeof line, f) && std::sscanf(line, "listening on 127.0.0.1:%u", &p) == 1)
            port_ = static_cast<int>(p);
        if (f) std::fclose(f);
    }
    ~BitbangServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    BitbangServer(const BitbangServer&) = delete;
    BitbangServer& operator=(const BitbangServer&) = delete;
    int Port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// OpenOCD in batch mode with the configuration `config`
// (tests/common/openocd_config.h), then init, `commands` and shutdown,
// bounded by `seconds`. Its whole output. The configuration file is `cfg`,
// written for the run and removed after it.
inline std::string RunOpenocdBatch(const std::string& cfg, const std::string& config, const std::string& commands,
                                   int seconds) {
    std::ofstream(cfg) << config;
    const std::string cmd = "timeout -k 5 " + std::to_string(seconds) + " openocd -f " + cfg + " -c 'init' -c '" +
                            commands + "' -c 'shutdown' 2>&1";
    const std::string output = CommandOutput(cmd);
    std::remove(cfg.c_str());
    return output;
}

}  // namespace openocd_check
