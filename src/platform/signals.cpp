// Signal handlers that only record, into the run's signal record and sig_atomic_t flags, so that
// no handler ever runs the program's own code; and the exit status the records give.
#include "platform/signals.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace {

// Signals whose default action ends the process and that end the run as SIGTERM does (128 + n).
constexpr int endingSignals[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1,   SIGUSR2, SIGALRM,
                                 SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,  SIGSTKFLT, SIGIO};
// Ignored for the run: a write past a file-size limit or into a closed pipe fails with its error.
constexpr int ignoredSignals[] = {SIGPIPE, SIGXFSZ};

// The stops taken as the suspend key is: the terminal is given back first.
constexpr int stopSignals[] = {SIGTSTP, SIGTTOU, SIGTTIN};

SignalRecord runSignals;  // the run's one record: the handlers record here
volatile sig_atomic_t arrived = 0;
volatile sig_atomic_t stopRequested = 0;  // the stop signal that arrived, 0 if none
volatile sig_atomic_t resumed = 0;

// The signals whose handlers record; blocked in every handler so the records change one at a time.
sigset_t recordingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : endingSignals) sigaddset(&set, signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) sigaddset(&set, signalNumber);
  for (int signalNumber : stopSignals) sigaddset(&set, signalNumber);
  for (int signalNumber : {SIGCONT, SIGWINCH}) sigaddset(&set, signalNumber);
  return set;
}

void onEndingSignal(int signalNumber) {
  if (signalNumber == SIGINT && runSignals.inLineEntry) {
    runSignals.breakPending = 1;  // the line entry takes it as the break key
  } else {
    recordEndingSignal(runSignals, signalNumber);
  }
  arrived = 1;
}

void onDisplaySignal(int signalNumber) {
  if (signalNumber == SIGTSTP || signalNumber == SIGTTOU || signalNumber == SIGTTIN) stopRequested = signalNumber;
  if (signalNumber == SIGCONT) resumed = 1;
  runSignals.repaintPending = 1;
  arrived = 1;
}

bool ignoredAtStart(int signalNumber) {
  struct sigaction found {};
  return sigaction(signalNumber, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
}

// Holds every recording signal back, then gives the ending signal recorded or held back, 0 if none.
int holdBackAndTakeEndingSignal() {
  sigset_t held = recordingSet();
  sigprocmask(SIG_BLOCK, &held, nullptr);
  if (runSignals.endingSignal != 0) return runSignals.endingSignal;
  sigset_t waiting;
  sigemptyset(&waiting);
  if (sigpending(&waiting) != 0) return 0;
  for (int signalNumber : endingSignals)
    if (sigismember(&waiting, signalNumber) == 1) return signalNumber;
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    if (sigismember(&waiting, signalNumber) == 1) return signalNumber;
  return 0;
}

// The ending signals that are the run's (a handler records them), for the stop watcher.
sigset_t runEndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  auto addIfOurs = [&](int signalNumber) {
    struct sigaction found {};
    if (sigaction(signalNumber, nullptr, &found) == 0 && found.sa_handler == onEndingSignal)
      sigaddset(&set, signalNumber);
  };
  for (int signalNumber : endingSignals) addIfOurs(signalNumber);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) addIfOurs(signalNumber);
  return set;
}

// A stopped process takes no signal but SIGKILL until it is continued, and not every shell's
// kill continues a stopped job (dash's does not). So for the time of a stop a watcher process in
// the program's process group, which no stop signal stops, waits for a signal that ends the run
// and hands it on to the program with SIGCONT; SIGCONT to the group (fg, bg) ends it. It dies with
// the program. Returns its process id, -1 when there is none (the stop then goes on without).
pid_t startStopWatcher() {
  sigset_t watched = runEndingSignals();
  sigaddset(&watched, SIGCONT);
  sigset_t held = watched, previous;
  for (int signalNumber : stopSignals) sigaddset(&held, signalNumber);
  sigprocmask(SIG_BLOCK, &held, &previous);  // until the watcher waits for them
  pid_t program = getpid();
  pid_t watcher = fork();
  if (watcher != 0) {
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    return watcher;
  }
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != program) _exit(0);
  for (int signalNumber : stopSignals) signal(signalNumber, SIG_IGN);
  int signalNumber;
  while ((signalNumber = sigwaitinfo(&watched, nullptr)) < 0 && errno == EINTR) {
  }
  if (signalNumber > 0 && signalNumber != SIGCONT) {
    kill(program, signalNumber);
    kill(program, SIGCONT);
  }
  _exit(0);
}

void endStopWatcher(pid_t watcher) {
  if (watcher <= 0) return;
  kill(watcher, SIGKILL);
  while (waitpid(watcher, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

void installRunSignals(bool withDisplay) {
  for (int signalNumber : ignoredSignals) signal(signalNumber, SIG_IGN);
  for (int signalNumber : endingSignals) installSignalHandler(signalNumber, onEndingSignal, 0);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    installSignalHandler(signalNumber, onEndingSignal, 0);
  if (!withDisplay) return;
  for (int signalNumber : stopSignals) installSignalHandler(signalNumber, onDisplaySignal, 0);
  for (int signalNumber : {SIGCONT, SIGWINCH}) installSignalHandler(signalNumber, onDisplaySignal, 0);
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

SignalRecord& runSignalRecord() { return runSignals; }

int endingSignal() { return runSignals.endingSignal; }

int endingSignalStatus() { return runSignals.endingSignal != 0 ? statusAfterSignal(runSignals.endingSignal) : 0; }

void noteLineEntry(bool entering) { runSignals.inLineEntry = entering ? 1 : 0; }

bool lineEntryNoted() { return runSignals.inLineEntry != 0; }

bool takeBreakRequest() {
  if (!runSignals.breakPending) return false;
  runSignals.breakPending = 0;
  return true;
}

bool takeRepaintRequest() {
  if (!runSignals.repaintPending) return false;
  runSignals.repaintPending = 0;
  return true;
}

void recordRepaintRequest() { runSignals.repaintPending = 1; }

const volatile sig_atomic_t& signalArrivalFlag() { return arrived; }

void clearSignalArrival() { arrived = 0; }

bool stopRequestPending() { return stopRequested != 0; }

int takeStopRequest() {
  int signalNumber = stopRequested;
  stopRequested = 0;
  return signalNumber;
}

bool takeResumeNote() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

void stopLikeTerminalStop(int stopSignal, bool wholeGroup) {
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  struct sigaction ours {};
  sigaction(stopSignal, &byDefault, &ours);
  pid_t watcher = startStopWatcher();
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, stopSignal);
  sigset_t previous;
  sigprocmask(SIG_UNBLOCK, &stop, &previous);
  // One recorded while the watcher started ends the run instead of a stop.
  if (runSignals.endingSignal == 0) {
    if (wholeGroup)
      kill(0, stopSignal);  // this process among them: stops here until SIGCONT
    else
      raise(stopSignal);  // stops here until SIGCONT
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  endStopWatcher(watcher);
  sigaction(stopSignal, &ours, nullptr);
}

int exitStatusOfRun(int status) {
  int signalNumber = holdBackAndTakeEndingSignal();
  return signalNumber != 0 ? statusAfterSignal(signalNumber) : status;
}
