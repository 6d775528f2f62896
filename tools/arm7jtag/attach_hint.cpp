#include "tools/arm7jtag/attach_hint.h"

#include <array>
#include <cstdint>

namespace cli {
namespace {

// Words of the EmbeddedICE dump (command 67).
constexpr std::size_t kDumpDebugStatus = 1;
constexpr std::size_t kDumpCommsControl = 2;
constexpr std::uint32_t kDebugStatusDbgack = 1u << 0;
// Comms control bits 31:28: the EmbeddedICE version, 0001 on the ARM7TDMI.
// A parked or absent TAP reads all ones or all zeros there.
constexpr int kVersionShift = 28;
constexpr std::uint32_t kArm7tdmiVersion = 1;

constexpr char kVectorHint[] =
    "\nhint: the target answers, but its core did not stop: nothing may be mapped at the exception vectors "
    "(address 0); a core whose every instruction fetch aborts is never stopped by a breakpoint";

}  // namespace

tools::Status WithAttachHint(tools::JtagClient& client, const tools::Status& failed) {
    std::array<std::uint32_t, JTAG_ICE_DUMP_WORDS> ice{};
    if (!client.ReadIce(&ice)) return failed;
    const bool iceAnswers = (ice[kDumpCommsControl] >> kVersionShift) == kArm7tdmiVersion;
    const bool coreRuns = (ice[kDumpDebugStatus] & kDebugStatusDbgack) == 0;
    if (!iceAnswers || !coreRuns) return failed;
    return tools::Status::Fail(failed.message() + kVectorHint);
}

}  // namespace cli
