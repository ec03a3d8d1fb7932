// Runs of the real program for the signal tests: on a new pseudo-terminal (its settings checked
// when given back) and with answers fed through a pipe.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <chrono>
#include <random>
#include <thread>
#include "dialogue/run_ends.h"
#include "program_run.h"
#include "services/console.h"
#include "services/console_testing.h"
#include "services/output_files.h"

using Clock = std::chrono::steady_clock;

inline const std::string nineAnswers = "door\n\n\n\n\n\n\n\ny\n";

// The lines of answers `from` up to `to` (0-based, `to` left out) of nineAnswers.
inline std::string answerLines(size_t from, size_t to) {
  std::string lines;
  for (size_t at = 0, line = 0; line < to && at < nineAnswers.size(); ++line) {
    size_t next = nineAnswers.find('\n', at) + 1;
    if (line >= from) lines += nineAnswers.substr(at, next - at);
    at = next;
  }
  return lines;
}

// The real program on a pseudo-terminal of its own, 80 x 25, started in `directory`.
struct PtyRun {
  pid_t pid = -1;
  int master = -1;
  termios before{};
  std::string output;  // everything the program wrote to the terminal
  int status = -1;     // exit status, or 128 + signal; -1 while it runs
  bool killedBySignal = false;
  ~PtyRun() {
    if (pid > 0 && status < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (master >= 0) close(master);
  }
};

// A new 80 x 25 pseudo-terminal whose settings are taken before the fork, so that they are the
// terminal's as found however fast the program starts; then a fork whose child has the terminal
// as its controlling terminal and standard handles. Returns fork's result (-1 on failure).
inline pid_t forkOnNewPty(PtyRun& run) {
  winsize size{25, 80, 0, 0};
  int slave = -1;
  if (openpty(&run.master, &slave, nullptr, nullptr, &size) != 0) return -1;
  if (tcgetattr(slave, &run.before) != 0) {
    close(slave);
    return -1;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(run.master);
    if (login_tty(slave) != 0) _exit(202);
    return 0;
  }
  close(slave);
  return pid;
}

// Signals set to SIG_IGN in the child before exec (as nohup or `trap '' INT` leave them).
inline bool startOnPty(PtyRun& run, const std::string& directory, const std::vector<int>& ignored = {}) {
  run.pid = forkOnNewPty(run);
  if (run.pid < 0) return false;
  if (run.pid == 0) {
    RunOptions options;
    options.environment = {"TERM=xterm"};
    options.ignoredSignals = ignored;
    execProgram(directory, options);
  }
  return true;
}

// Reads what the program wrote, for up to `milliseconds`.
inline void drain(PtyRun& run, int milliseconds) {
  auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  char buffer[4096];
  for (;;) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
    if (left <= 0) return;
    pollfd ready{run.master, POLLIN, 0};
    if (poll(&ready, 1, left) <= 0) return;
    ssize_t got = read(run.master, buffer, sizeof buffer);
    if (got <= 0) return;
    run.output.append(buffer, static_cast<size_t>(got));
  }
}

// Waits until `wanted` shows in what the program wrote from offset `from` on.
inline bool waitForOutput(PtyRun& run, const std::string& wanted, size_t from = 0, int milliseconds = 10000) {
  auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (run.output.find(wanted, from) == std::string::npos && Clock::now() < until) drain(run, 20);
  return run.output.find(wanted, from) != std::string::npos;
}

// Waits for the end, reading the terminal meanwhile unless `readTerminal` is false (a test that
// keeps the output blocked); false when it has not ended in time.
inline bool waitForEnd(PtyRun& run, int milliseconds = 10000, bool readTerminal = true) {
  auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < until) {
    int status = 0;
    pid_t done = waitpid(run.pid, &status, WNOHANG);
    if (done == run.pid) {
      if (readTerminal) drain(run, 5);
      run.killedBySignal = WIFSIGNALED(status);
      run.status = shellStatus(status);
      return true;
    }
    if (readTerminal) drain(run, 5);
    std::this_thread::sleep_for(
        std::chrono::milliseconds(readTerminal ? 1 : 5));  // a closed terminal ends drain at once
  }
  return false;
}

inline bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// The terminal is as found: its settings, and a cursor hidden at some point shown again after.
inline void expectTerminalGivenBack(const PtyRun& run, const std::string& what) {
  termios after{};
  tcgetattr(run.master, &after);
  EXPECT_TRUE(sameSettings(run.before, after)) << what << ": terminal settings not restored";
  size_t hidden = run.output.rfind("\x1b[?25l");
  if (hidden != std::string::npos) {
    EXPECT_NE(run.output.find("\x1b[?25h", hidden), std::string::npos) << what << ": cursor left hidden";
  }
}

// The routine of the storm's answers, from a run left alone.
inline std::string completeRoutine() {
  TempDir dir;
  runProgram(dir.path(), nineAnswers);
  return readFile(dir.file("DOOR.LSP"));
}

inline const std::string firstPrompt = "Enter a Name for the LISP File: <HINGECUT>: ";

// --- The program's progress, seen from outside through /proc ---

// Whether process `pid` catches `signalNumber`: the program's handlers are in.
inline bool catches(pid_t pid, int signalNumber) {
  std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("SigCgt:\t");
  if (at == std::string::npos) return false;
  unsigned long long caught = std::stoull(status.substr(at + 8, 16), nullptr, 16);
  return (caught >> (signalNumber - 1)) & 1;
}

// Whether nothing written into the pipe of `writeEnd` is left unread.
inline bool pipeDrained(int writeEnd) {
  int left = -1;
  return ioctl(writeEnd, FIONREAD, &left) == 0 && left == 0;
}

// A batch run reading its answers from a pipe that the test writes as it goes.
struct PipedRun {
  pid_t pid = -1;
  int input = -1;  // the pipe's write end
};

inline PipedRun startPiped(const std::string& directory, const RunOptions& options = {}) {
  PipedRun run;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return run;
  run.pid = startProgram(directory, ends[0], options);
  close(ends[0]);
  run.input = ends[1];
  return run;
}

// Writes `lines` and waits until the program has read them all and waits for more (or ended).
inline bool feedAndWait(const PipedRun& run, const std::string& lines) {
  if (write(run.input, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) return false;
  return waitUntil([&] {
    char state = processState(run.pid);
    return (pipeDrained(run.input) && state == 'S') || state == 'Z' || state == '?';
  });
}
