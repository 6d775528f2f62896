// The command handlers of the dispatcher's table (host/dispatch.cpp).
//
// A handler reads its command's fields from the command record, calls one
// operation and returns the operation's integer result (engine/result_codes.h,
// host/result_codes.h); the dispatcher then turns that result into status and
// message by the row's outcome list. A handler writes data or a listing into
// the result record only for a successful result, and never a status or a
// message.
//
// The dispatcher has already reset the result record and set the echo, and
// it runs with the entry lock held and no background transfer running.
#pragma once

#include <cstdint>

#include "host/records.h"
#include "host/result_codes.h"

namespace host {

using CommandHandler = std::int32_t (*)(const CommandRecord& in, ResultRecord& out);

// One declaration per row, each defined in the host/cmd_*.cpp file named.
std::int32_t HandleName(const CommandRecord& in, ResultRecord& out);          // 17  cmd_info.cpp
std::int32_t HandleVersion(const CommandRecord& in, ResultRecord& out);       // 18  cmd_info.cpp
std::int32_t HandleOpen(const CommandRecord& in, ResultRecord& out);          // 19  cmd_open.cpp
std::int32_t HandleAttach(const CommandRecord& in, ResultRecord& out);        // 33  cmd_session.cpp
std::int32_t HandleSysDown(const CommandRecord& in, ResultRecord& out);       // 34  cmd_session.cpp
std::int32_t HandleDownload(const CommandRecord& in, ResultRecord& out);      // 35  cmd_memory.cpp
std::int32_t HandleRun(const CommandRecord& in, ResultRecord& out);           // 36  cmd_session.cpp
std::int32_t HandleStop(const CommandRecord& in, ResultRecord& out);          // 37  cmd_session.cpp
std::int32_t HandleReset(const CommandRecord& in, ResultRecord& out);         // 38  cmd_session.cpp
std::int32_t HandleHwBreak(const CommandRecord& in, ResultRecord& out);       // 49  cmd_breakpoints.cpp
std::int32_t HandleSwBreak(const CommandRecord& in, ResultRecord& out);       // 50  cmd_breakpoints.cpp
std::int32_t HandleClearBreak(const CommandRecord& in, ResultRecord& out);    // 51  cmd_breakpoints.cpp
std::int32_t HandleSetReg(const CommandRecord& in, ResultRecord& out);        // 65  cmd_registers.cpp
std::int32_t HandleReadRegs(const CommandRecord& in, ResultRecord& out);      // 66  cmd_registers.cpp
std::int32_t HandleReadIce(const CommandRecord& in, ResultRecord& out);       // 67  cmd_session.cpp
std::int32_t HandleWriteMem(const CommandRecord& in, ResultRecord& out);      // 81, 83  cmd_memory.cpp
std::int32_t HandleReadMem(const CommandRecord& in, ResultRecord& out);       // 82, 84  cmd_memory.cpp
std::int32_t HandleAddRegion(const CommandRecord& in, ResultRecord& out);     // 85  cmd_memory.cpp
std::int32_t HandleListRegions(const CommandRecord& in, ResultRecord& out);   // 86  cmd_memory.cpp
std::int32_t HandleDccRead(const CommandRecord& in, ResultRecord& out);       // 97  cmd_dcc.cpp
std::int32_t HandleDccWrite(const CommandRecord& in, ResultRecord& out);      // 98  cmd_dcc.cpp
std::int32_t HandleReadProtocol(const CommandRecord& in, ResultRecord& out);  // 99  cmd_memory.cpp
std::int32_t HandleWatchSet(const CommandRecord& in, ResultRecord& out);      // 100 cmd_units.cpp
std::int32_t HandleUnitClear(const CommandRecord& in, ResultRecord& out);     // 101 cmd_units.cpp
std::int32_t HandleUnitBreak(const CommandRecord& in, ResultRecord& out);     // 102 cmd_units.cpp
std::int32_t HandleStopReason(const CommandRecord& in, ResultRecord& out);    // 103 cmd_units.cpp
std::int32_t HandleHaltInPlace(const CommandRecord& in, ResultRecord& out);   // 104 cmd_units.cpp
std::int32_t HandleResetHalt(const CommandRecord& in, ResultRecord& out);     // 105 cmd_units.cpp
std::int32_t HandleDccStream(const CommandRecord& in, ResultRecord& out);     // 110 cmd_dcc.cpp
std::int32_t HandleRoutineRun(const CommandRecord& in, ResultRecord& out);    // 111 cmd_routine.cpp
std::int32_t HandleRoutineEnd(const CommandRecord& in, ResultRecord& out);    // 112 cmd_routine.cpp
std::int32_t HandleWriteShortFast(const CommandRecord& in, ResultRecord& out);  // 113 cmd_routine.cpp

}  // namespace host
