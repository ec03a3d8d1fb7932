// Signal handlers that only record into sig_atomic_t flags, so no handler ever runs the program's
// own code; the crash handler writes the terminal's restore sequence and re-raises.
#include "platform/signals.h"

#include <cerrno>
#include <iterator>

namespace {

// Signals whose default action ends the process and that end the run as SIGTERM does (128 + n).
constexpr int endingSignals[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGTERM,   SIGUSR1, SIGUSR2, SIGALRM,
                                 SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR, SIGSTKFLT, SIGIO};
// Crashes: the terminal is given back, then the signal takes its course.
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
// Ignored for the run: a write past a file-size limit or into a closed pipe fails with its error.
constexpr int ignoredSignals[] = {SIGPIPE, SIGXFSZ};

KeyboardRecord* recordsInto = nullptr;
const TerminalDisplay* crashDisplay = nullptr;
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
  } else if (recordsInto->signalPending == 0) {
    recordsInto->signalPending = signalNumber;
  }
  arrived = 1;
}

void onDisplaySignal(int signalNumber) {
  if (signalNumber == SIGTSTP) stopRequested = 1;
  if (signalNumber == SIGCONT) resumed = 1;
  recordsInto->repaintPending = 1;
  arrived = 1;
}

void onFatalSignal(int signalNumber) {
  int savedErrno = errno;
  if (crashDisplay != nullptr) restoreTerminalFromSignal(*crashDisplay);
  errno = savedErrno;
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);  // delivered when the handler returns (SA_NODEFER is not needed for that)
}

bool ignoredAtStart(int signalNumber) {
  struct sigaction found {};
  return sigaction(signalNumber, nullptr, &found) == 0 && found.sa_handler == SIG_IGN;
}

void install(int signalNumber, void (*handler)(int), int flags) {
  if (ignoredAtStart(signalNumber)) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;  // no SA_RESTART: a signal interrupts a blocked wait
  action.sa_mask = recordingSet();
  sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void installRunSignals(KeyboardRecord& keyboard, const TerminalDisplay& display) {
  recordsInto = &keyboard;
  crashDisplay = &display;
  for (int signalNumber : ignoredSignals) signal(signalNumber, SIG_IGN);
  for (int signalNumber : endingSignals) install(signalNumber, onEndingSignal, 0);
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    install(signalNumber, onEndingSignal, 0);
  if (display.fd < 0) return;
  for (int signalNumber : {SIGTSTP, SIGCONT, SIGWINCH}) install(signalNumber, onDisplaySignal, 0);
  for (int signalNumber : fatalSignals) install(signalNumber, onFatalSignal, SA_RESETHAND);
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

int holdBackAndTakeEndingSignal(const KeyboardRecord& keyboard) {
  sigset_t held = recordingSet();
  sigprocmask(SIG_BLOCK, &held, nullptr);
  if (keyboard.signalPending != 0) return keyboard.signalPending;
  sigset_t waiting;
  sigemptyset(&waiting);
  if (sigpending(&waiting) != 0) return 0;
  for (int signalNumber : endingSignals)
    if (sigismember(&waiting, signalNumber) == 1) return signalNumber;
  for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
    if (sigismember(&waiting, signalNumber) == 1) return signalNumber;
  return 0;
}
