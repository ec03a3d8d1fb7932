// The signals of the run: handlers that only record what arrived into the run's one signal
// record, the actions found at start, which a signal ignored then keeps, and the exit status of
// the run's end, for both programs.
#pragma once
#include <csignal>

// What the handlers recorded, for the run to act on where it waits or writes. The run sets
// inLineEntry itself; the handlers set the rest, and the run takes breakPending and
// repaintPending when it has acted on them. An ending signal stays recorded until the exit.
struct SignalRecord {
  volatile sig_atomic_t inLineEntry = 0;     // a line is being entered: SIGINT is the break key
  volatile sig_atomic_t breakPending = 0;    // SIGINT arrived during a line entry
  volatile sig_atomic_t endingSignal = 0;    // the number of the signal that ends the run, 0 if none
  volatile sig_atomic_t repaintPending = 0;  // SIGWINCH or SIGCONT: the screen must be sent again
};

// The exit status of a run ended by signal n from outside: 128 + n, as a shell shows it.
inline int statusAfterSignal(int signalNumber) { return 128 + signalNumber; }

// Installs the handlers for the run, which record into the run's signal record
// (runSignalRecord). Every signal whose default action ends the process records its number as
// the ending signal (the first one stays); SIGINT during a line entry (noteLineEntry) records a
// break instead. With a display, SIGTSTP, SIGTTOU and SIGTTIN record a stop, SIGCONT a resume
// and SIGWINCH a repaint (each also records a repaint, so that a key wait returns). SIGPIPE and
// SIGXFSZ are ignored: a failed write is reported by its error, not by death. A signal that was
// ignored at start stays ignored.
void installRunSignals(bool withDisplay);
// The run's one signal record, for the key wait (keyboard.h) to look at while it waits.
SignalRecord& runSignalRecord();
// The signal that ends the run, as the handlers recorded it: its number, 0 while none has come.
int endingSignal();
// For a run that looks on its way whether to stop: 0 while no ending signal is recorded, else
// the exit status it gives, 128 + n.
int endingSignalStatus();
// A line is being entered (SIGINT is the break key) or no longer is.
void noteLineEntry(bool entering);
bool lineEntryNoted();
// True once for a break (SIGINT during a line entry) recorded since the last call.
bool takeBreakRequest();
// True once for a repaint (SIGWINCH, SIGCONT, a stop) recorded since the last call.
bool takeRepaintRequest();
// Records a repaint as SIGWINCH does.
void recordRepaintRequest();
// Installs `handler` for `signalNumber` unless the signal was ignored at start; the recording
// signals are held back while it runs. No SA_RESTART: a signal interrupts a blocked wait.
void installSignalHandler(int signalNumber, void (*handler)(int), int flags);
// Records `signalNumber` as the signal that ends the run unless one is recorded already.
void recordEndingSignal(SignalRecord& signals, int signalNumber);

// Set by every recording handler; for waits that must wake on any signal (readStandardInputByte).
const volatile sig_atomic_t& signalArrivalFlag();
// Clears the arrival flag; the records themselves stay until taken.
void clearSignalArrival();
// The stop signal (SIGTSTP, SIGTTOU or SIGTTIN) that arrived since the last call, else 0.
int takeStopRequest();
// Whether a stop signal has arrived that takeStopRequest has not taken yet.
bool stopRequestPending();
// True once when SIGCONT arrived since the last call.
bool takeResumeNote();
// Stops the process as `stopSignal`'s default action does; returns once it is continued. For the
// terminal's suspend key (`wholeGroup`), the program's whole process group stops, as the terminal
// stops its foreground group: a shell script, make or another program that started this one
// stops with it, so that the shell gets the terminal back. A signal that ends the run and is sent
// while the program is stopped (kill %1) continues it, whether or not the sender sends SIGCONT:
// a short-lived watcher process in the group hands it on. An ending signal recorded already
// leaves the process running.
void stopLikeTerminalStop(int stopSignal, bool wholeGroup);

// The one function from the run's end to its exit status, the last look before exit, for both
// programs: holds every recording signal back, then gives 128 + n for the ending signal n
// recorded or held back, else `status`, the status of the run's own end. A signal sent after
// this is dropped at exit.
int exitStatusOfRun(int status);
