// Starting further host processes for the instance tests: the probe
// program, run once to completion, or kept running as the holder of a copy.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#define a7_popen _popen
#define a7_pclose _pclose
#else
#include <signal.h>
#define a7_popen popen
#define a7_pclose pclose
#endif

namespace abitest {

// A path the system's own calls take: under Wine the build's Unix paths are
// reached through drive Z:.
inline std::string NativePath(std::string path) {
#if defined(_WIN32)
    if (!path.empty() && path[0] == '/') {
        for (char& c : path)
            if (c == '/') c = '\\';
        path = "Z:" + path;
    }
#endif
    return path;
}

// Runs a command line to completion and returns what it printed.
inline std::string RunToEnd(const std::string& command) {
    std::string out;
    FILE* p = a7_popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
    a7_pclose(p);
    return out;
}

// A process that keeps a copy loaded until its input is closed.
class Holder {
public:
    // command must make the process write its id to marker and then wait
    // for the end of its input.
    Holder(const std::string& command, std::string marker) : marker_(std::move(marker)) {
        std::remove(marker_.c_str());
        pipe_ = a7_popen(command.c_str(), "w");
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (pipe_ != nullptr && pid_ <= 0 && std::chrono::steady_clock::now() < until) {
            std::ifstream f(marker_);
            if (!(f >> pid_)) pid_ = 0;
            if (pid_ <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ~Holder() { End(); }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    bool Running() const { return pid_ > 0; }

    // Ends the process the ordinary way: its input ends, it unloads and exits.
    void End() {
        if (pipe_ != nullptr) a7_pclose(pipe_);
        pipe_ = nullptr;
        std::remove(marker_.c_str());
    }

    // Ends the process without giving it any chance to clean up.
    void Kill() {
        if (pid_ > 0) {
#if defined(_WIN32)
            HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid_));
            if (h != nullptr) {
                TerminateProcess(h, 9);
                WaitForSingleObject(h, 10000);
                CloseHandle(h);
            }
#else
            kill(static_cast<pid_t>(pid_), SIGKILL);
#endif
        }
        End();
    }

private:
    std::string marker_;
    FILE* pipe_ = nullptr;
    long pid_ = 0;
};

}  // namespace abitest
