// Running the tools as a user would: a child process with its own
// environment, its output captured, and a time limit that kills it.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

using Env = std::vector<std::pair<std::string, std::string>>;

struct ProcessResult {
    int exitCode = -1;  // 128 + signal when killed by a signal
    bool timedOut = false;
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const Env& env, int timeoutMs);

// argv run with its address space limited to limitKiB (ulimit -v): an
// allocation the program could make on a large machine fails there.
std::vector<std::string> WithMemoryLimit(std::vector<std::string> argv, long limitKiB);

// A client socket connected to address:port, or -1. Tests use loopback
// addresses only (127.0.0.0/8). receiveBuffer > 0 makes its receive window
// that small (bytes), so that a client that does not read stalls the server
// soon.
int ConnectLoopback(int port, const char* address = "127.0.0.1", int receiveBuffer = 0);

// A client connection made by ConnectLoopback, closed with its owner.
class LoopbackClient {
public:
    LoopbackClient() = default;
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;
    ~LoopbackClient() { Close(); }
    bool Connect(int port, const char* address = "127.0.0.1", int receiveBuffer = 0) {
        fd_ = ConnectLoopback(port, address, receiveBuffer);
        return fd_ >= 0;
    }
    int fd() const { return fd_; }
    void Close();

private:
    int fd_ = -1;
};

// Sends unit again and again on fd without ever reading, until maxBytes are
// sent or nothing more was taken for stallMs; the count of bytes sent.
std::size_t SendWithoutReading(int fd, const std::string& unit, std::size_t maxBytes, int stallMs);

// A file of size bytes that takes no room (a hole): for tests of inputs too
// large to read.
bool MakeSparseFile(const std::string& path, unsigned long long size);

// A child that keeps running while the test talks to it.
class BackgroundProcess {
public:
    ~BackgroundProcess();
    bool Start(const std::vector<std::string>& argv, const Env& env);
    // The next line of its standard output, or "" after timeoutMs.
    std::string ReadLine(int timeoutMs);
    // Waits for the end (killing it after timeoutMs); the exit code as above.
    int Wait(int timeoutMs, bool* timedOut);
    std::string ErrorOutput();
    // Waits until its standard error holds text; false after timeoutMs.
    bool WaitForError(const std::string& text, int timeoutMs);
    void Signal(int signal);
    // True while the child has not ended (its exit status is then kept for Wait).
    bool Running();
    std::string Output() const { return pending_; }

private:
    int pid_ = -1;
    int status_ = -1;  // the exit status Running() collected
    int out_ = -1;
    int err_ = -1;
    std::string pending_;
    std::string errText_;
};

// The child ends by itself within withinMs with exit code `code` (128 +
// signal for a signal); otherwise a failure that says how it ended and what
// it wrote to its standard error.
inline testing::AssertionResult EndsWith(BackgroundProcess& p, int code, int withinMs) {
    bool timedOut = false;
    const int got = p.Wait(withinMs, &timedOut);
    if (!timedOut && got == code) return testing::AssertionSuccess();
    return testing::AssertionFailure() << (timedOut ? "still running after " + std::to_string(withinMs) + " ms" : "")
                                       << " exit code " << got << ", not " << code << "; its errors:\n"
                                       << p.ErrorOutput();
}

}  // namespace e2e
