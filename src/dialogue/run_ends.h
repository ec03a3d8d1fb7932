// The two ends of the run: the start-up checks before the dialogue, and every way the run ends
// after it (normal end, error report, break, start-up report, end by a signal from outside).
//   try { runStartupChecks(); runInstaller(); } catch (const RaisedError& raised) { return endAfter(raised); }
//   return endNormally();
#pragma once
#include "services/errors.h"

// Exit statuses: 0 the normal end, 1 after a report, 130 after the break; after a signal n from
// outside, 128 + n whatever else the end reports (exitStatusOfRun, platform/signals.h).
enum ExitStatus : int { exitNormal = 0, exitAfterReport = 1, exitAfterBreak = 130 };

// Start-up checks before the dialogue: DOS version, NO87, memory, then consoleStart. A failed
// check raises its start-up code.
void runStartupChecks();

// The normal end: every channel closed, the console restored. Returns the exit status.
int endNormally();
// The end after a raised code: its report, every channel closed (a channel that fails to close
// gives a fresh report, once per channel), the key prompt, the console restored. Returns the
// exit status.
int endAfter(const RaisedError& raised);
