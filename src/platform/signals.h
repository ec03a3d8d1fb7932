// The signals of the run: handlers that only record what arrived (or, for a crash, give the
// terminal back and die), and the actions found at start, which a signal ignored then keeps.
#pragma once
#include <csignal>

#include "platform/keyboard.h"
#include "platform/terminal.h"

// The exit status of a run ended by signal n from outside: 128 + n, as a shell shows it.
inline int statusAfterSignal(int signalNumber) { return 128 + signalNumber; }

// Installs the handlers for the run. Every signal whose default action ends the process records
// its number in keyboard.signalPending (the first one stays); SIGINT during a line entry
// (keyboard.inLineEntry) sets keyboard.breakPending instead. With a display (fd >= 0), SIGTSTP
// records a stop, SIGCONT a resume and SIGWINCH a repaint (each also sets keyboard.repaintPending,
// so a key wait returns), and SEGV, BUS, ILL, FPE, ABRT, TRAP and SYS restore the display and
// re-raise. SIGPIPE and SIGXFSZ are ignored: a failed write is reported by its error, not by death.
// A signal that was ignored at start stays ignored. The records live as long as the program.
void installRunSignals(KeyboardRecord& keyboard, const TerminalDisplay& display);

// Set by every recording handler; for waits that must wake on any signal (readStandardInputByte).
const volatile sig_atomic_t& signalArrivalFlag();
// Clears the arrival flag; the records themselves stay until taken.
void clearSignalArrival();
// True once when SIGTSTP arrived since the last call.
bool takeStopRequest();
// True once when SIGCONT arrived since the last call.
bool takeResumeNote();
// Stops the process as SIGTSTP's default action does; returns once it is continued. For the
// terminal's suspend key (`wholeGroup`), the program's whole process group stops, as the terminal
// stops its foreground group: a shell script, make or another program that started this one
// stops with it, so that the shell gets the terminal back.
void stopLikeTerminalStop(bool wholeGroup);

// The last look before exit: holds every recording signal back, then gives the number of the
// ending signal recorded or held back, 0 if none. A signal sent after this is dropped at exit.
int holdBackAndTakeEndingSignal(const KeyboardRecord& keyboard);
