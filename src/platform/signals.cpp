// Signal handlers that only record, into the run's signal record and sig_atomic_t flags, so that
// no handler ever runs the program's own code; and the exit status the records give.
#include "platform/signals.h"

#include <initializer_list>

namespace {

// Signals whose default action ends the process and that end the run as SIGTERM does (128 + n).
constexpr int endingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2, SIGALRM,
                                 SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGSTKFLT, SIGIO};
// Ignored for the run: a write past a file-size limit or into a closed pipe fails with its error.
constexpr int ignoredSignals[] = {SIGPIPE, SIGXFSZ};

SignalRecord* recordsInto = nullptr;
volatile sig_atomic_t arrived = 0;
volatile sig_atomic_t stopRequested = 0;
volatile sig_atomic_t resumed = 0;

// The signals whose handlers record; blocked in every handler so the records change one at a time.
sigset_t recordingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : endingSignals) sigaddset(&set, signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) sigaddset(&set, signalNumber);
  for (int signalNumber : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(&set, signalNumber);
  return set;
}

void onEndingSignal(int signalNumber) {
  if (signalNumber == SIGINT && recordsInto->inLineEntry) {
    recordsInto->breakPending = 1;  // the line entry takes it as the break key
  } else {
    recordEndingSignal(*recordsInto, signalNumber);
  }
  arrived = 1;
}

void onDisplaySignal(int signalNumber) {
  if (signalNumber == SIGTSTP) stopRequested = 1;
  if (signalNumber == SIGCONT) resumed = 1;
  recordsInto->repaintPending = 1;
  arrived = 1;
}

bool ignoredAtStart(int signalNumber) {
  struct sigaction found {};
  return sigaction(signalNumber, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
}

// Holds every recording signal back, then gives the ending signal recorded or held back, 0 if none.
int holdBackAndTakeEndingSignal(const SignalRecord& signals) {
  sigset_t held = recordingSet();
  sigprocmask(SIG_BLOCK, &held, nullptr);
  if (signals.endingSignal != 0) return signals.endingSignal;
  sigset_t waiting;
  sigemptyset(&waiting);
  if (sigpending(&waiting) != 0) return 0;
  for (int signalNumber : endingSignals)
    if (sigismember(&waiting, signalNumber) == 1) return signalNumber;
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    if (sigismember(&waiting, signalNumber) == 1) return signalNumber;
  return 0;
}

}  // namespace

void installRunSignals(SignalRecord& signals, bool withDisplay) {
  recordsInto = &signals;
  for (int signalNumber : ignoredSignals) signal(signalNumber, SIG_IGN);
  for (int signalNumber : endingSignals) installSignalHandler(signalNumber, onEndingSignal, 0);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    installSignalHandler(signalNumber, onEndingSignal, 0);
  if (!withDisplay) return;
  for (int signalNumber : {SIGTSTP, SIGCONT, SIGWINCH}) installSignalHandler(signalNumber, onDisplaySignal, 0);
}

void installSignalHandler(int signalNumber, void (*handler)(int), int flags) {
  if (ignoredAtStart(signalNumber)) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  action.sa_mask = recordingSet();
  sigaction(signalNumber, &action, nullptr);
}

void recordEndingSignal(SignalRecord& signals, int signalNumber) {
  if (signals.endingSignal == 0) signals.endingSignal = signalNumber;
}

const volatile sig_atomic_t& signalArrivalFlag() { return arrived; }

void clearSignalArrival() { arrived = 0; }

bool takeStopRequest() {
  if (!stopRequested) return false;
  stopRequested = 0;
  return true;
}

bool takeResumeNote() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

void stopLikeTerminalStop(bool wholeGroup) {
  struct sigaction ours {};
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  sigaction(SIGTSTP, &byDefault, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigset_t previous;
  sigprocmask(SIG_UNBLOCK, &stop, &previous);
  if (wholeGroup)
    kill(0, SIGTSTP);  // this process among them: stops here until SIGCONT
  else
    raise(SIGTSTP);  // stops here until SIGCONT
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  sigaction(SIGTSTP, &ours, nullptr);
}

int exitStatusAfterSignals(const SignalRecord& signals, int status) {
  int signalNumber = holdBackAndTakeEndingSignal(signals);
  return signalNumber != 0 ? statusAfterSignal(signalNumber) : status;
}
