// Signals from outside on the real program at a terminal: each ends the run as SIGTERM does with
// the terminal given back, signals ignored at start stay ignored, and the key prompt, an end at
// the terminal and a stop and continue each give the terminal back as found.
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
#include "signal_runs.h"

namespace {

const std::string keyPrompt = "Hit any key to return to system";

// Waits until the key prompt shows and the run sleeps on it: keys typed before the prompt waits
// are thrown away, so a key goes only once it sleeps. `failure` explains a run that never sleeps.
void waitAtTheKeyPrompt(PtyRun& run, const std::string& failure = "") {
  ASSERT_TRUE(waitForOutput(run, keyPrompt));
  ASSERT_TRUE(waitUntil([&] {
    drain(run, 0);
    return processState(run.pid) == 'S';
  })) << failure;
}

// Every signal whose default action ends the process, sent at a question, ends the run with
// 128 + n and the terminal given back; none kills it with the terminal raw.
TEST(SignalsAtAQuestion, EachEndsTheRunWithItsStatusAndTheTerminalRestored) {
  for (int signalNumber : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGPWR,
                           SIGSTKFLT, SIGIO, SIGRTMIN + 1, SIGRTMAX}) {
    TempDir dir;
    PtyRun run;
    ASSERT_TRUE(startOnPty(run, dir.path()));
    ASSERT_TRUE(waitForOutput(run, firstPrompt)) << signalNumber;
    kill(run.pid, signalNumber);
    ASSERT_TRUE(waitForEnd(run)) << "no end after signal " << signalNumber;
    EXPECT_FALSE(run.killedBySignal) << signalNumber;
    EXPECT_EQ(run.status, 128 + signalNumber);
    expectTerminalGivenBack(run, "signal " + std::to_string(signalNumber));
  }
}

// A crash restores the terminal and still dies of its signal.
TEST(SignalsAtAQuestion, AFatalSignalRestoresTheTerminalThenDiesOfIt) {
  for (int signalNumber : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS}) {
    TempDir dir;
    PtyRun run;
    ASSERT_TRUE(startOnPty(run, dir.path()));
    ASSERT_TRUE(waitForOutput(run, firstPrompt));
    kill(run.pid, signalNumber);
    ASSERT_TRUE(waitForEnd(run)) << signalNumber;
    EXPECT_TRUE(run.killedBySignal) << signalNumber;
    EXPECT_EQ(run.status, 128 + signalNumber);
    expectTerminalGivenBack(run, "fatal signal " + std::to_string(signalNumber));
  }
}

// nohup and `trap '' INT` leave signals ignored; the run keeps them so and goes on to its end.
TEST(SignalsAtAQuestion, SignalsIgnoredAtStartStayIgnored) {
  TempDir dir;
  PtyRun run;
  ASSERT_TRUE(startOnPty(run, dir.path(), {SIGHUP, SIGINT}));
  ASSERT_TRUE(waitForOutput(run, firstPrompt));
  kill(run.pid, SIGHUP);
  kill(run.pid, SIGINT);
  std::string keys = "door\r\r\r\r\r\r\r\r\r";
  ASSERT_EQ(write(run.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  ASSERT_TRUE(waitForEnd(run));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(fileExists(dir.file("DOOR.LSP")));
}

// "Hit any key to return to system" after the break or an error report: a key ends the run with
// the status of what came before, a signal from outside with the signal's own.
TEST(SignalsAtAQuestion, AtTheKeyPromptASignalGivesItsOwnStatus) {
  struct Case {
    const char* what;
    std::string typed;  // at the first question
    int signalNumber;   // 0: a key is typed at the prompt
    int status;
  };
  const Case cases[] = {
      {"the break, then a key", "\x03", 0, 130},
      {"the break, then SIGTERM", "\x03", SIGTERM, 143},
      {"an error report, then a key", "prn\r\r\r\r\r\r\r\r\r", 0, 1},
      {"an error report, then SIGHUP", "prn\r\r\r\r\r\r\r\r\r", SIGHUP, 129},
      {"an error report, then SIGUSR1", "prn\r\r\r\r\r\r\r\r\r", SIGUSR1, 138},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PtyRun run;
    ASSERT_TRUE(startOnPty(run, dir.path()));
    ASSERT_TRUE(waitForOutput(run, firstPrompt));
    ASSERT_EQ(write(run.master, c.typed.data(), c.typed.size()), static_cast<ssize_t>(c.typed.size()));
    ASSERT_NO_FATAL_FAILURE(waitAtTheKeyPrompt(run));
    if (c.signalNumber != 0)
      kill(run.pid, c.signalNumber);
    else
      ASSERT_EQ(write(run.master, "x", 1), 1);
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_FALSE(run.killedBySignal);
    EXPECT_EQ(run.status, c.status);
    expectTerminalGivenBack(run, c.what);
  }
}

// --- The end on a terminal while channels hold bytes ---

// A run's end on a terminal of its own, after `ending` raised while the routine file's channel
// and the menu's hold bytes; under a file-size limit of 100 bytes the routine's bytes could not
// be written out. The child starts the console on a new pseudo-terminal as the program
// does, then ends as the program ends. The program itself cannot be held at the moment a channel
// holds bytes, so the child runs these steps in the test binary.
bool startEndOnPty(PtyRun& run, const std::string& directory, void (*ending)()) {
  run.pid = forkOnNewPty(run);
  if (run.pid != 0) return run.pid > 0;
  setenv("TERM", "xterm", 1);
  if (chdir(directory.c_str()) != 0) _exit(203);
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{100, 100};
  setrlimit(RLIMIT_FSIZE, &limit);
  ConsoleSetup onStandardInput;
  onStandardInput.keyboardFd = STDIN_FILENO;
  resetConsole(onStandardInput);
  try {
    consoleStart();
    openOutputFile("door.lsp", 1, Place{0x0002, 0x0000});
    writeChannelText(1, std::string(300, 'd'), Place{0x0002, 0x0030});
    openOutputFile("menu.mnu", 2, Place{0x0002, 0x0000});
    writeChannelLine(2, "menu", Place{0x0002, 0x0030});
    ending();
  } catch (const RaisedError& raised) {
    _exit(endAfter(raised));
  }
  _exit(0);
}

// A signal from outside while the channels hold bytes, seen at the next buffer write.
template <int signalNumber>
void signalWhileWriting() {
  raise(signalNumber);
  writeChannelText(1, std::string(300, 'e'), Place{0x0002, 0x0030});
}

void overflowReport() { raiseError(6, Place{0x0002, 0x02F1}); }

void breakKey() { raiseBreak(); }

// An end on a terminal while the routine file's channel and the menu's hold bytes writes nothing
// out, so the channel that could not take its bytes (a file-size limit) gives no report: the key
// prompt follows an error report or the break, none follows a signal from outside, each end
// gives its own status, and no file is left.
TEST(EndOnATerminal, AnEndWritesNothingOutAndPromptsOnlyAfterAReportOrTheBreak) {
  struct Case {
    const char* what;
    void (*ending)();
    bool prompted;
    int status;
  };
  const Case cases[] = {
      {"an error report", overflowReport, true, 1},
      {"the break", breakKey, true, 130},
      {"SIGTERM", signalWhileWriting<SIGTERM>, false, 128 + SIGTERM},
      {"SIGHUP", signalWhileWriting<SIGHUP>, false, 128 + SIGHUP},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    PtyRun run;
    ASSERT_TRUE(startEndOnPty(run, dir.path(), c.ending));
    if (c.prompted) {
      ASSERT_NO_FATAL_FAILURE(waitAtTheKeyPrompt(run));
      ASSERT_EQ(write(run.master, "x", 1), 1);
    }
    ASSERT_TRUE(waitForEnd(run));
    EXPECT_FALSE(run.killedBySignal);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.output.find("Disk full"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find(keyPrompt) != std::string::npos, c.prompted) << run.output;
    EXPECT_TRUE(listDirectory(dir.path()).empty());
    expectTerminalGivenBack(run, c.what);
  }
}

// Keys typed before "Hit any key to return to system" shows are thrown away: the prompt waits for
// a key typed once it shows. The key after the last answer goes in the same write, so that it is
// there before the report.
TEST(EndOnATerminal, KeysTypedBeforeTheKeyPromptAreThrownAway) {
  TempDir dir;
  PtyRun run;
  ASSERT_TRUE(startOnPty(run, dir.path()));
  ASSERT_TRUE(waitForOutput(run, firstPrompt));
  std::string typed = "prn\r\r\r\r\r\r\r\r\rx";
  ASSERT_EQ(write(run.master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  ASSERT_NO_FATAL_FAILURE(waitAtTheKeyPrompt(run, "the key typed ahead ended the key prompt"));
  ASSERT_EQ(waitpid(run.pid, nullptr, WNOHANG), 0) << "the key typed ahead ended the key prompt";
  ASSERT_EQ(write(run.master, "y", 1), 1);
  ASSERT_TRUE(waitForEnd(run));
  EXPECT_EQ(run.status, 1);
  expectTerminalGivenBack(run, "after the key prompt");
}

// --- Stop and continue in a real terminal ---

// The program as a job of its own on the terminal, as a shell with job control starts it, so that
// a stop really stops it (a stop signal to an orphaned process group is dropped by the kernel).
// The pty's first process waits for the job and ends as it ends. Returns the job's process id.
pid_t startJobOnPty(PtyRun& run, const std::string& directory) {
  run.pid = forkOnNewPty(run);
  if (run.pid < 0) return -1;
  if (run.pid == 0) {
    pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      signal(SIGTTOU, SIG_IGN);
      tcsetpgrp(STDIN_FILENO, getpid());
      signal(SIGTTOU, SIG_DFL);
      execProgram(directory);
    }
    int status = 0;
    while (waitpid(job, &status, 0) == job && !WIFEXITED(status) && !WIFSIGNALED(status)) {
    }
    _exit(shellStatus(status));
  }
  for (int i = 0; i < 500; ++i) {
    if (pid_t job = firstChild(run.pid); job > 0) return job;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return -1;
}

// Waits until `job` has stopped, then checks that the terminal was given back to its settings of
// before the start; `why` says what stopped it.
void expectStoppedWithTheTerminalGivenBack(PtyRun& run, pid_t job, const std::string& why) {
  for (int i = 0; i < 500 && processState(job) != 'T'; ++i) drain(run, 10);
  ASSERT_EQ(processState(job), 'T') << why << " did not stop the program";
  termios stopped{};
  tcgetattr(run.master, &stopped);
  EXPECT_TRUE(sameSettings(run.before, stopped)) << "stopped with the terminal still raw";
}

// A run started as a job of its own on a pty, waiting at the first question.
class StopAndContinue : public testing::Test {
 protected:
  void SetUp() override {
    job = startJobOnPty(run, dir.path());
    ASSERT_GT(job, 0);
    ASSERT_TRUE(waitForOutput(run, firstPrompt));
  }
  TempDir dir;
  PtyRun run;
  pid_t job = -1;
};

// Every stop gives the terminal back, the second as the first, and SIGTTOU and SIGTTIN as SIGTSTP.
TEST_F(StopAndContinue, TheTerminalIsGivenBackWhileStoppedAndTakenAgainAfter) {
  const std::pair<int, const char*> stops[] = {
      {SIGTSTP, "SIGTSTP"}, {SIGTSTP, "SIGTSTP again"}, {SIGTTOU, "SIGTTOU"}, {SIGTTIN, "SIGTTIN"}};
  for (const auto& [signalNumber, name] : stops) {
    SCOPED_TRACE(name);
    kill(job, signalNumber);
    ASSERT_NO_FATAL_FAILURE(expectStoppedWithTheTerminalGivenBack(run, job, name));
    drain(run, 20);
    size_t hidden = run.output.rfind("\x1b[?25l");
    EXPECT_TRUE(hidden == std::string::npos || run.output.find("\x1b[?25h", hidden) != std::string::npos)
        << "stopped with the cursor hidden";
    size_t beforeContinue = run.output.size();
    kill(job, SIGCONT);
    // Continued: the whole screen is sent again.
    ASSERT_TRUE(waitForOutput(run, "HINGECUT.LSP - Installation Program.", beforeContinue));
    termios resumed{};
    tcgetattr(run.master, &resumed);
    EXPECT_FALSE(sameSettings(run.before, resumed)) << "raw mode not taken again";
  }
  std::string keys = "door\r\r\r\r\r\r\r\r\r";
  ASSERT_EQ(write(run.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  ASSERT_TRUE(waitForEnd(run));
  EXPECT_EQ(run.status, 0);
  expectTerminalGivenBack(run, "after the stop");
  EXPECT_TRUE(fileExists(dir.file("DOOR.LSP")));
}

// The terminal's suspend key typed at a question stops the program as SIGTSTP does: the terminal
// is given back while it is stopped, and once continued (as fg does) the screen is drawn again
// with the answer typed so far, which the run goes on with.
TEST_F(StopAndContinue, TheSuspendKeyStopsTheProgramAndTheAnswerIsKept) {
  ASSERT_EQ(write(run.master, "door\x1a", 5), 5);
  ASSERT_NO_FATAL_FAILURE(expectStoppedWithTheTerminalGivenBack(run, job, "the suspend key"));
  size_t beforeContinue = run.output.size();
  kill(job, SIGCONT);
  ASSERT_TRUE(waitForOutput(run, firstPrompt + "door", beforeContinue)) << "no repaint with the answer";
  std::string keys = "\r\r\r\r\r\r\r\r\r";
  ASSERT_EQ(write(run.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  ASSERT_TRUE(waitForEnd(run));
  EXPECT_EQ(run.status, 0);
  expectTerminalGivenBack(run, "after the suspend key");
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), routineFor("door"));
}

}  // namespace
