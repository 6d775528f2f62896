// How the tools end on a signal. SIGINT (Ctrl-C), SIGTERM and SIGHUP (on
// Windows the console's Ctrl-C, Ctrl-Break and close events) only set a
// flag, so that the tool can stop a transfer through the library, put back
// every word it patched into target memory and leave the target as a
// detach does; a second signal ends the process at once.
#pragma once

namespace tools {

void InstallInterruptHandler();
// True once a signal has come.
bool Interrupted();
// Forgets the flag, so that the clean end's own waits and transfers run to
// their end; a later signal still ends the process at once.
void ClearInterrupt();
// 128 + the first signal's number (130 for Ctrl-C), as shells report it.
int InterruptExitStatus();
// The first signal's name ("SIGTERM"), "" before any came.
const char* InterruptName();

}  // namespace tools
