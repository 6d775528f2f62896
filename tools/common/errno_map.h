// The host's errno values as the numbers the program's C library knows:
// GDB's File-I/O numbers, and newlib's for the errors GDB's list lacks
// (ENOTEMPTY, EOVERFLOW, ELOOP, ...). The host's own values differ between
// hosts (Linux, the Windows C runtime), so they are looked up by name.
#pragma once

namespace tools {

// Any value the table does not hold becomes EIO, never an unknown number.
int FileIoError(int hostErrno);

#if defined(_WIN32)
// A Windows system error code (GetLastError) likewise.
int FileIoErrorFromWin32(unsigned long code);
#endif

}  // namespace tools
