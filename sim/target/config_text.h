// Text settings of a simulated target ("key=value"), shared by the driver's
// simulated binding (arm7sim.ini, ARM7SIM_... variables) and the tools:
//
//   ram=BASE:SIZE            the RAM region (default 0:0x100000)
//   rom=BASE:SIZE[,...]      read-only regions beside the RAM
//   endian=little|big        byte order of core and memory
//   image=PATH[@ADDR][;...]  images loaded in order: an ELF, Intel HEX or
//                            S-record file by its own addresses, anything
//                            else as raw bytes at ADDR
//   irq=0|1                  fit the periodic IRQ timer
//   fault=none|never-ready|ready-after:N|tdo-low|tdo-high|no-adapter
//   sense=present|absent|ack-absent|pe-absent|unplug:N
//   wait=N                   memory wait states per bus access at system speed
//   flash=KIND[,file=PATH]   am29lv160db@BASE[,protect=SECTORS] (x16 CFI
//                            part on the external bus), at91sam7s256
//                            (on-chip flash, controller, remap; sets the RAM
//                            to its SRAM), or none; the contents persist in
//                            PATH
//   flashtime=N              flash operations N times faster than typical
//   clock=N                  core cycles per port access (default 1)
//
// Numbers are decimal or 0x-prefixed hexadecimal.
#pragma once

#include <cstdint>
#include <string>

#include "sim/target/target.h"

namespace sim {

// Applies one setting. False, with config unchanged, when the key is unknown
// or the value malformed. Relative image paths are taken from base_dir
// (with its trailing separator) when it is given.
bool ApplyTargetSetting(TargetConfig& config, const std::string& key, const std::string& value,
                        const std::string& base_dir = {});

// A number as the settings write it.
bool ParseNumber(const std::string& text, std::uint32_t* out);

// Splits a settings-file line into key and value, trimmed. False for blank
// lines, comments ('#' or ';' first) and lines without '='.
bool SplitSettingLine(const std::string& line, std::string* key, std::string* value);

}  // namespace sim
