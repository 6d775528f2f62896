// Pauses of the real-port library on Windows. A plain Sleep(1) lasts a
// whole scheduler tick (15.6 ms by default) unless a finer timer resolution
// is in force, which would make every 1 ms pause of the driver fifteen
// times too long. Two ways to a 1 ms pause, the first where the system has
// it:
//   - a high-resolution waitable timer (Windows 10 1803 and later): nothing
//     to request or release;
//   - otherwise a 1 ms timer-resolution request (winmm's timeBeginPeriod)
//     held only for the length of the pause and always released, so that
//     nothing is held between pauses, when a command ends or when the
//     library is unloaded.
// SleepMs (platform.h) picks between them; the parts are here for tests.
#pragma once

#if defined(_WIN32)

namespace platform::winsleep {

// False, with no pause made, when the system offers no such timer.
bool SleepOnHighResolutionTimer(int ms);
// Sleep(ms) under a 1 ms resolution request, released before it returns.
void SleepUnderFineResolution(int ms);
// Resolution requests made and not yet released, by every thread.
int ResolutionRequestsHeld();
// Releases the system refused (a release without its request).
int ResolutionReleasesRefused();

}  // namespace platform::winsleep

#endif
