// The simulated target behind the io half of the platform seam.
//
// PortOut/PortIn at the configured port base reach the adapter's data,
// status and control registers; every other address answers nothing (reads
// 0xFF). SleepMs advances simulated time: a running core runs for that many
// simulated milliseconds, and the call returns at once. With real time on,
// the board also runs the real time that passes between accesses, at its
// own clock (at most 10 ms of it at once).
//
// The first port access creates the target from the configuration found in
// the environment and in the file arm7sim.ini beside the host program (see
// README, "Simulated target configuration"). In-process tests take the
// target from here, or re-create it with a configuration of their own.
#pragma once

#include <cstdint>
#include <string>

#include "sim/target/target.h"

namespace platform::simbind {

inline constexpr std::uint16_t kDefaultPortBase = 0x378;  // LPT1

struct BindingConfig {
    sim::TargetConfig target;
    std::uint16_t port_base = kDefaultPortBase;
    // The board runs on in real time while no port access arrives (key
    // "realtime"). Off unless asked for; a board built from the environment
    // has it on unless the key says 0.
    bool real_time = false;
    // Where the board's state goes when the library lets it go (key "dump",
    // board_dump.h); empty: nowhere.
    std::string dump_path;
};

// The target the port functions talk to (created on first use).
sim::Target& SimTarget();
// Throws the old target away and builds a fresh one (memory, core in reset,
// images loaded, TAP in Test-Logic-Reset).
void RecreateSimTarget(const BindingConfig& config);
// As the binding builds it by itself: arm7sim.ini beside the host program,
// then the ARM7SIM_... environment variables over it.
BindingConfig ConfigFromEnvironment();
// Parses one "key=value" setting (the ini file's lines; the environment
// variables without their ARM7SIM_ prefix, lower case). False, with config
// unchanged, when the key is unknown or the value malformed.
bool ApplySetting(BindingConfig& config, const std::string& key, const std::string& value);
std::uint16_t SimPortBase();
// Port accesses made through the binding since the target was created.
std::uint64_t SimPortAccesses();
// True while the board runs on in real time between port accesses.
bool SimRealTime();

}  // namespace platform::simbind
