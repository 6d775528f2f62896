// The simulated board served over remote-bitbang on loopback, one fresh
// board per client, counting what each OpenOCD session sends: pin writes
// ('0'..'7') and TDO reads ('R'). The board runs at its own clock in real
// time while a client is connected, as arm7sim-bitbang does (Pace::RealTime),
// or, for figures in modelled time, advances a fixed slice of board time
// for each quiet slice and counts it (Pace::Modelled). For the benchmarks
// that hold this driver against OpenOCD.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/target/real_time_pace.h"
#include "sim/target/target.h"
#include "tools/arm7sim-bitbang/bitbang_session.h"
#include "tools/common/tcp.h"

namespace benchocd {

constexpr int kQuietSliceMs = 10;

struct Counts {
    std::uint64_t pins = 0;
    std::uint64_t reads = 0;
    std::uint64_t quietMs = 0;  // modelled pace: board time the client let pass without a request
    std::uint64_t Total() const { return pins + reads; }
};

// The simulated board over remote-bitbang, one fresh board per client.
class CountingServer {
public:
    enum class Pace { RealTime, Modelled };
    // config: the board each client gets.
    explicit CountingServer(sim::TargetConfig config = {}, Pace pace = Pace::RealTime)
        : config_(std::move(config)), pace_(pace) {}
    bool Start() {
        std::string error;
        if (!listener_.Listen(0, &error)) return false;
        thread_ = std::thread([this] { Serve(); });
        return true;
    }
    ~CountingServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    std::uint16_t Port() const { return listener_.port(); }
    // Marks the session about to start; WaitSession gives its counts.
    void ExpectSession() {
        std::lock_guard<std::mutex> g(m_);
        marker_ = sessions_.size();
    }
    Counts WaitSession() {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait_for(g, std::chrono::seconds(600), [&] { return sessions_.size() > marker_; });
        return sessions_.size() > marker_ ? sessions_.back() : Counts{};
    }

private:
    void Serve() {
        char buf[4096];
        std::string replies;
        while (!stop_) {
            tools::TcpConnection client = listener_.Accept(100);
            if (!client.open()) continue;
            sim::Target target{config_};
            bitbang::Session session(target);
            sim::RealTimePace pace(target.CyclesPerMs(), kQuietSliceMs);
            Counts c;
            while (!stop_) {
                const long n = client.Receive(buf, sizeof buf, kQuietSliceMs);
                if (pace_ == Pace::Modelled) {
                    if (n == 0) {
                        target.AdvanceMs(kQuietSliceMs);
                        c.quietMs += kQuietSliceMs;
                        continue;
                    }
                } else {
                    // The board runs the real time it waited at its own clock;
                    // the requests' own cycles are part of the next wait's.
                    target.RunSystemCycles(pace.Take());
                    pace.Ran();
                    if (n == 0) continue;
                    pace.Spent(static_cast<std::uint64_t>(n) * target.CyclesPerAccess());
                }
                if (n < 0) break;
                for (long i = 0; i < n; ++i) {
                    if (buf[i] >= '0' && buf[i] <= '7')
                        ++c.pins;
                    else if (buf[i] == 'R')
                        ++c.reads;
                }
                replies.clear();
                const bool more = session.Feed(buf, static_cast<std::size_t>(n), replies);
                if (!replies.empty() && !client.SendAll(replies.data(), replies.size())) break;
                if (!more) break;
            }
            std::lock_guard<std::mutex> g(m_);
            sessions_.push_back(c);
            cv_.notify_all();
        }
    }

    sim::TargetConfig config_;
    Pace pace_;
    tools::TcpListener listener_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Counts> sessions_;
    std::size_t marker_ = 0;
};

}  // namespace benchocd
