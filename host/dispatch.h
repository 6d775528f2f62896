// The command dispatcher: one command record in, one result record out.
#pragma once

namespace host {

// Decodes the command record and fills the result record. A null result
// pointer makes it do nothing. Called only by Dll_Jtag_Entry, with the entry
// lock held and no background transfer running.
void DllEntry(void* p_jtag_input, void* p_jtag_output);

}  // namespace host
