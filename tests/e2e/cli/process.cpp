#include "process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace e2e {

namespace {

using Clock = std::chrono::steady_clock;

int Spawn(const std::vector<std::string>& argv, const Env& env, int* outFd, int* errFd) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    *outFd = out[0];
    *errFd = err[0];
    return pid;
}

// Reads what is there from the fds into the strings; false when both closed.
bool Drain(int fds[2], std::string* texts[2], int timeoutMs) {
    pollfd p[2];
    int n = 0;
    int which[2];
    for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0) {
            p[n] = {fds[i], POLLIN, 0};
            which[n++] = i;
        }
    if (n == 0) return false;
    if (poll(p, static_cast<nfds_t>(n), timeoutMs) <= 0) return true;
    for (int k = 0; k < n; ++k) {
        if ((p[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        char buf[4096];
        ssize_t r = read(p[k].fd, buf, sizeof buf);
        if (r <= 0) {
            close(fds[which[k]]);
            fds[which[k]] = -1;
        } else {
            texts[which[k]]->append(buf, static_cast<std::size_t>(r));
        }
    }
    return true;
}

int ExitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, const Env& env, int timeoutMs) {
    ProcessResult r;
    int fds[2];
    int pid = Spawn(argv, env, &fds[0], &fds[1]);
    if (pid < 0) return r;
    std::string* texts[2] = {&r.out, &r.err};
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Drain(fds, texts, 50)) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            r.timedOut = true;
            break;
        }
    }
    for (int fd : fds)
        if (fd >= 0) close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exitCode = ExitCode(status);
    return r;
}

BackgroundProcess::~BackgroundProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
    if (err_ >= 0) close(err_);
}

bool BackgroundProcess::Start(const std::vector<std::string>& argv, const Env& env) {
    pid_ = Spawn(argv, env, &out_, &err_);
    return pid_ > 0;
}

std::string BackgroundProcess::ReadLine(int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pending_.find('\n') == std::string::npos && Clock::now() < deadline) {
        int fds[2] = {out_, err_};
        std::string* texts[2] = {&pending_, &errText_};
        if (!Drain(fds, texts, 50)) break;
        out_ = fds[0];
        err_ = fds[1];
    }
    std::size_t nl = pending_.find('\n');
    if (nl == std::string::npos) return "";
    std::string line = pending_.substr(0, nl);
    pending_.erase(0, nl + 1);
    return line;
}

bool BackgroundProcess::Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = status;
    pid_ = -1;
    return false;
}

int BackgroundProcess::Wait(int timeoutMs, bool* timedOut) {
    *timedOut = false;
    if (pid_ <= 0) return ExitCode(status_);
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (true) {
        int fds[2] = {out_, err_};
        std::string* texts[2] = {&pending_, &errText_};
        Drain(fds, texts, 20);
        out_ = fds[0];
        err_ = fds[1];
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) break;
        if (Clock::now() > deadline) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            *timedOut = true;
            break;
        }
    }
    pid_ = -1;
    return ExitCode(status);
}

std::string BackgroundProcess::ErrorOutput() { return errText_; }

bool BackgroundProcess::WaitForError(const std::string& text, int timeoutMs) {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (errText_.find(text) == std::string::npos) {
        if (Clock::now() > deadline) return false;
        int fds[2] = {out_, err_};
        std::string* texts[2] = {&pending_, &errText_};
        if (!Drain(fds, texts, 20)) return errText_.find(text) != std::string::npos;
        out_ = fds[0];
        err_ = fds[1];
    }
    return true;
}

std::vector<std::string> WithMemoryLimit(std::vector<std::string> argv, long limitKiB) {
    argv.insert(argv.begin(), {"/bin/sh", "-c", "ulimit -v " + std::to_string(limitKiB) + " && exec \"$0\" \"$@\""});
    return argv;
}

int ConnectLoopback(int port, const char* address, int receiveBuffer) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, address, &a.sin_addr) != 1 || (ntohl(a.sin_addr.s_addr) >> 24) != 127) return -1;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    // Before connect: the window is agreed on at the handshake.
    if (receiveBuffer > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
    close(fd);
    return -1;
}

void LoopbackClient::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

std::size_t SendWithoutReading(int fd, const std::string& unit, std::size_t maxBytes, int stallMs) {
    std::size_t sent = 0;
    auto lastProgress = std::chrono::steady_clock::now();
    while (sent < maxBytes) {
        const ssize_t n = send(fd, unit.data(), unit.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        const auto now = std::chrono::steady_clock::now();
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            lastProgress = now;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) break;
        if (now - lastProgress > std::chrono::milliseconds(stallMs)) break;
        usleep(10 * 1000);
    }
    return sent;
}

bool MakeSparseFile(const std::string& path, unsigned long long size) {
    ProcessResult r = RunProcess({"truncate", "-s", std::to_string(size), path}, {}, 10000);
    return r.exitCode == 0;
}

void BackgroundProcess::Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

}  // namespace e2e
