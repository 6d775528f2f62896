// OpenOCD's configuration for the simulated board behind arm7sim-bitbang on
// loopback: the remote-bitbang adapter and OpenOCD's own servers, the
// ARM7TDMI's TAP (IR 4 bits, capture 0b0001, the board's IDCODE) and the
// target on it. The OpenOCD checks and benchmarks write it as a file.
#pragma once

#include <string>

namespace openocd_config {

// The adapter at 127.0.0.1:bitbangPort, no reset lines unless the board
// asks for them, OpenOCD's servers on loopback only: gdbPort is "disabled"
// or a port number; telnet and Tcl are off.
inline std::string Adapter(int bitbangPort, const std::string& gdbPort = "disabled") {
    return "adapter driver remote_bitbang\n"
           "remote_bitbang host 127.0.0.1\n"
           "remote_bitbang port " +
           std::to_string(bitbangPort) +
           "\n"
           "adapter speed 1000\n"
           "reset_config none\n"
           "bindto 127.0.0.1\n"
           "gdb_port " +
           gdbPort + "\ntelnet_port disabled\ntcl_port disabled\n";
}

// The ARM7TDMI's TAP as a chain declares it.
inline constexpr char kArmTap[] = "jtag newtap sim cpu -irlen 4 -ircapture 0x1 -irmask 0xf -expected-id 0x3f0f0f0f\n";

// The ARM7TDMI target on that TAP, in the board's byte order.
inline std::string ArmTarget(bool bigEndian = false) {
    return std::string("target create sim.cpu arm7tdmi -endian ") + (bigEndian ? "big" : "little") +
           " -chain-position sim.cpu\n";
}

// RAM for OpenOCD's on-target routines (checksums, flash algorithms) at
// `base`, not saved around them.
inline std::string WorkArea(const std::string& base) {
    return "sim.cpu configure -work-area-phys " + base + " -work-area-size 0x4000 -work-area-backup 0\n";
}

// The whole configuration for a board whose chain holds the ARM7TDMI alone,
// then `extra` (work area, flash banks).
inline std::string OpenocdConfig(int bitbangPort, const std::string& gdbPort = "disabled",
                                 const std::string& extra = "", bool bigEndian = false) {
    return Adapter(bitbangPort, gdbPort) + kArmTap + ArmTarget(bigEndian) + extra;
}

}  // namespace openocd_config
