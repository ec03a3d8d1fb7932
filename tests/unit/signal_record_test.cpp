// The exit status the run's signal record gives at the exit, with real signals in a child of
// its own: the signal recorded, else one held back when the status is taken, else the run's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/signals.h"

namespace {

struct ExitCase {
  const char* what;
  int recorded;  // raised with the handlers in: recorded by its handler (0: none)
  int heldBack;  // blocked, then raised: pending when the status is taken (0: none)
  int status;    // the exit status wanted for the run's own status 7
};

// The child installs the run's handlers, lets `recorded` be recorded and holds `heldBack` back,
// then exits with the status the record gives. The child's exit status, -1 when it did not exit.
int exitStatusInAChild(const ExitCase& c) {
  pid_t child = fork();
  if (child == 0) {
    installRunSignals(false);
    if (c.recorded != 0) raise(c.recorded);
    if (c.heldBack != 0) {
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, c.heldBack);
      sigprocmask(SIG_BLOCK, &one, nullptr);
      raise(c.heldBack);
    }
    _exit(exitStatusOfRun(7));
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

TEST(ExitStatusOfRun, TheRecordedSignalElseOneHeldBackElseTheRunsOwn) {
  const ExitCase cases[] = {
      {"no signal", 0, 0, 7},
      {"SIGTERM recorded", SIGTERM, 0, 128 + SIGTERM},
      {"SIGUSR1 held back", 0, SIGUSR1, 128 + SIGUSR1},
      {"SIGHUP held back", 0, SIGHUP, 128 + SIGHUP},
      {"a real-time signal held back", 0, SIGRTMIN + 2, 128 + SIGRTMIN + 2},
      {"SIGHUP recorded, SIGUSR2 held back", SIGHUP, SIGUSR2, 128 + SIGHUP},
      {"SIGCHLD held back: not an ending signal", 0, SIGCHLD, 7},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(exitStatusInAChild(c), c.status);
  }
}

}  // namespace
