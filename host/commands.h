// The command handlers of the dispatcher's table (host/dispatch.cpp).
//
// A handler reads its command's fields from the command record, calls one
// operation and returns the operation's result, of the operation's own
// family type (engine/result_codes.h, host/result_codes.h); the dispatcher
// then turns that result into status and message by the row's outcome list,
// which names results of the same type. A handler writes data or a listing into
// the result record only for a successful result, and never a status or a
// message.
//
// The dispatcher has already reset the result record and set the echo, and
// it runs with the entry lock held and no background transfer running.
#pragma once

#include <cstdint>

#include "engine/result_codes.h"
#include "host/records.h"
#include "host/result_codes.h"

namespace host {

// One declaration per row, each defined in the host/cmd_*.cpp file named.
AnswerResult HandleName(const CommandRecord& in, ResultRecord& out);                    // 17  cmd_info.cpp
AnswerResult HandleVersion(const CommandRecord& in, ResultRecord& out);                 // 18  cmd_info.cpp
OpenResult HandleOpen(const CommandRecord& in, ResultRecord& out);                      // 19  cmd_open.cpp
engine::AttachResult HandleAttach(const CommandRecord& in, ResultRecord& out);          // 33  cmd_session.cpp
engine::SysDownResult HandleSysDown(const CommandRecord& in, ResultRecord& out);        // 34  cmd_session.cpp
engine::WriteResult HandleDownload(const CommandRecord& in, ResultRecord& out);         // 35  cmd_memory.cpp
engine::StateResult HandleRun(const CommandRecord& in, ResultRecord& out);              // 36  cmd_session.cpp
engine::StopResult HandleStop(const CommandRecord& in, ResultRecord& out);              // 37  cmd_session.cpp
engine::AttachResult HandleReset(const CommandRecord& in, ResultRecord& out);           // 38  cmd_session.cpp
engine::BreakResult HandleHwBreak(const CommandRecord& in, ResultRecord& out);          // 49  cmd_breakpoints.cpp
engine::BreakResult HandleSwBreak(const CommandRecord& in, ResultRecord& out);          // 50  cmd_breakpoints.cpp
engine::BreakResult HandleClearBreak(const CommandRecord& in, ResultRecord& out);       // 51  cmd_breakpoints.cpp
engine::RegResult HandleSetReg(const CommandRecord& in, ResultRecord& out);             // 65  cmd_registers.cpp
engine::RegResult HandleReadRegs(const CommandRecord& in, ResultRecord& out);           // 66  cmd_registers.cpp
engine::DumpResult HandleReadIce(const CommandRecord& in, ResultRecord& out);           // 67  cmd_session.cpp
engine::WriteResult HandleWriteMem(const CommandRecord& in, ResultRecord& out);         // 81, 83  cmd_memory.cpp
engine::ReadResult HandleReadMem(const CommandRecord& in, ResultRecord& out);           // 82, 84  cmd_memory.cpp
RegionResult HandleAddRegion(const CommandRecord& in, ResultRecord& out);               // 85  cmd_memory.cpp
AnswerResult HandleListRegions(const CommandRecord& in, ResultRecord& out);             // 86  cmd_memory.cpp
engine::DccResult HandleDccRead(const CommandRecord& in, ResultRecord& out);            // 97  cmd_dcc.cpp
engine::DccResult HandleDccWrite(const CommandRecord& in, ResultRecord& out);           // 98  cmd_dcc.cpp
engine::ProtocolResult HandleReadProtocol(const CommandRecord& in, ResultRecord& out);  // 99  cmd_memory.cpp
engine::UnitResult HandleWatchSet(const CommandRecord& in, ResultRecord& out);          // 100 cmd_units.cpp
engine::UnitResult HandleUnitClear(const CommandRecord& in, ResultRecord& out);         // 101 cmd_units.cpp
engine::UnitResult HandleUnitBreak(const CommandRecord& in, ResultRecord& out);         // 102 cmd_units.cpp
AnswerResult HandleStopReason(const CommandRecord& in, ResultRecord& out);              // 103 cmd_units.cpp
engine::AttachResult HandleHaltInPlace(const CommandRecord& in, ResultRecord& out);     // 104 cmd_units.cpp
engine::AttachResult HandleResetHalt(const CommandRecord& in, ResultRecord& out);       // 105 cmd_units.cpp
engine::DccResult HandleDccStream(const CommandRecord& in, ResultRecord& out);          // 110 cmd_dcc.cpp
engine::RoutineResult HandleRoutineRun(const CommandRecord& in, ResultRecord& out);     // 111 cmd_routine.cpp
engine::StopResult HandleRoutineEnd(const CommandRecord& in, ResultRecord& out);        // 112 cmd_routine.cpp
engine::WriteResult HandleWriteShortFast(const CommandRecord& in, ResultRecord& out);   // 113 cmd_routine.cpp

}  // namespace host
