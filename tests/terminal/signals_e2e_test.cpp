// Signals from outside on the real program: each ends the run as SIGTERM does with the terminal
// given back and every byte handed to a file in it, a file-size limit gives "Disk full", signals
// ignored at start stay ignored, and a storm of SIGTERMs at random moments never hangs or loses.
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

namespace {

using Clock = std::chrono::steady_clock;

const std::string nineAnswers = "door\n\n\n\n\n\n\n\ny\n";

// The lines of answers `from` up to `to` (0-based, `to` left out) of nineAnswers.
std::string answerLines(size_t from, size_t to) {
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
pid_t forkOnNewPty(PtyRun& run) {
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
bool startOnPty(PtyRun& run, const std::string& directory, const std::vector<int>& ignored = {}) {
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
void drain(PtyRun& run, int milliseconds) {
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
bool waitForOutput(PtyRun& run, const std::string& wanted, size_t from = 0, int milliseconds = 10000) {
  auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (run.output.find(wanted, from) == std::string::npos && Clock::now() < until) drain(run, 20);
  return run.output.find(wanted, from) != std::string::npos;
}

// Waits for the end, reading the terminal meanwhile unless `readTerminal` is false (a test that
// keeps the output blocked); false when it has not ended in time.
bool waitForEnd(PtyRun& run, int milliseconds = 10000, bool readTerminal = true) {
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
    std::this_thread::sleep_for(std::chrono::milliseconds(readTerminal ? 1 : 5));  // a closed terminal ends drain at once
  }
  return false;
}

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// The terminal is as found: its settings, and a cursor hidden at some point shown again after.
void expectTerminalGivenBack(const PtyRun& run, const std::string& what) {
  termios after{};
  tcgetattr(run.master, &after);
  EXPECT_TRUE(sameSettings(run.before, after)) << what << ": terminal settings not restored";
  size_t hidden = run.output.rfind("\x1b[?25l");
  if (hidden != std::string::npos) {
    EXPECT_NE(run.output.find("\x1b[?25h", hidden), std::string::npos) << what << ": cursor left hidden";
  }
}

// The routine of the storm's answers, from a run left alone.
std::string completeRoutine() {
  TempDir dir;
  runProgram(dir.path(), nineAnswers);
  return readFile(dir.file("DOOR.LSP"));
}

const std::string firstPrompt = "Enter a Name for the LISP File: <HINGECUT>: ";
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

// --- The program's progress, seen from outside through /proc ---

// Whether process `pid` catches `signalNumber`: the program's handlers are in.
bool catches(pid_t pid, int signalNumber) {
  std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
  size_t at = status.find("SigCgt:\t");
  if (at == std::string::npos) return false;
  unsigned long long caught = std::stoull(status.substr(at + 8, 16), nullptr, 16);
  return (caught >> (signalNumber - 1)) & 1;
}

// Whether nothing written into the pipe of `writeEnd` is left unread.
bool pipeDrained(int writeEnd) {
  int left = -1;
  return ioctl(writeEnd, FIONREAD, &left) == 0 && left == 0;
}

// A batch run reading its answers from a pipe that the test writes as it goes.
struct PipedRun {
  pid_t pid = -1;
  int input = -1;  // the pipe's write end
};

PipedRun startPiped(const std::string& directory, const RunOptions& options = {}) {
  PipedRun run;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return run;
  run.pid = startProgram(directory, ends[0], options);
  close(ends[0]);
  run.input = ends[1];
  return run;
}

// Writes `lines` and waits until the program has read them all and waits for more (or ended).
bool feedAndWait(const PipedRun& run, const std::string& lines) {
  if (write(run.input, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) return false;
  return waitUntil([&] {
    char state = processState(run.pid);
    return (pipeDrained(run.input) && state == 'S') || state == 'Z' || state == '?';
  });
}

// Every signal whose default action ends the process, sent at a question, ends the run with
// 128 + n and the terminal given back; none kills it with the terminal raw.
TEST(SignalsAtAQuestion, EachEndsTheRunWithItsStatusAndTheTerminalRestored) {
  for (int signalNumber : {SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                           SIGPWR, SIGSTKFLT, SIGIO, SIGRTMIN + 1, SIGRTMAX}) {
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

TEST(SignalsInBatch, IgnoredHangupStaysIgnoredWithRedirectedInput) {
  TempDir dir;
  RunOptions nohup;
  nohup.ignoredSignals = {SIGHUP};
  PipedRun piped = startPiped(dir.path(), nohup);
  ASSERT_GT(piped.pid, 0);
  // The signal goes once the program has read the first answer and waits for the next.
  ASSERT_TRUE(feedAndWait(piped, answerLines(0, 1)));
  kill(piped.pid, SIGHUP);
  std::string rest = answerLines(1, prompts.size());
  ASSERT_EQ(write(piped.input, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(piped.input);
  ProgramRun run = collectProgram(piped.pid, dir.path());
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), completeRoutine());
  EXPECT_TRUE(fileExists(dir.file("DOORSIZE.MNU")));
}

// A file-size limit without SIGXFSZ ignored by the caller: the write past it fails as on a full
// disk, with the report, and no file is left.
TEST(SignalsInBatch, AFileSizeLimitIsDiskFullNotDeath) {
  TempDir dir;
  RunOptions limited;
  limited.fileSizeLimit = 1500;
  limited.fileSizeSignalIgnored = false;
  ProgramRun run = runProgram(dir.path(), nineAnswers, limited);
  ASSERT_FALSE(run.killedBySignal) << "died of signal " << run.exitStatus - 128;
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_NE(run.output.find("\r\nDisk full in module HINGECUT at address 0002:"), std::string::npos) << run.output;
  EXPECT_TRUE(listDirectory(dir.path()).empty());
}

// Two signals that both arrive before the run acts on either: the first one recorded ends the
// run. The program is held stopped while both are sent; once continued, the kernel delivers
// them lowest number first, so the lower one is the first the handlers record. The other one,
// the last real-time signal too, waits while a handler records: otherwise it would be taken
// inside the first handler and recorded before it.
TEST(SignalsInBatch, OfTwoSignalsTheFirstRecordedEndsTheRun) {
  const std::pair<int, int> pairs[] = {
      {SIGTERM, SIGHUP}, {SIGUSR2, SIGQUIT}, {SIGRTMIN + 1, SIGALRM}, {SIGRTMAX, SIGTERM}};
  for (const auto& [sentFirst, sentSecond] : pairs) {
    SCOPED_TRACE(std::to_string(sentFirst) + " and " + std::to_string(sentSecond));
    TempDir dir;
    PipedRun run = startPiped(dir.path());
    ASSERT_GT(run.pid, 0);
    ASSERT_TRUE(waitUntil([&] { return catches(run.pid, SIGTERM); })) << "the handlers never went in";
    ASSERT_TRUE(feedAndWait(run, "door\n"));
    kill(run.pid, SIGSTOP);
    ASSERT_TRUE(waitUntil([&] { return processState(run.pid) == 'T'; }));
    kill(run.pid, sentFirst);
    kill(run.pid, sentSecond);
    kill(run.pid, SIGCONT);
    ProgramRun ended = collectProgram(run.pid, dir.path(), 10000);
    close(run.input);
    EXPECT_FALSE(ended.killedBySignal);
    EXPECT_EQ(ended.exitStatus, 128 + std::min(sentFirst, sentSecond));
  }
}

// "Hit any key to return to system" after the break or an error report: a key ends the run with
// the status of what came before, a signal from outside with the signal's own.
TEST(SignalsAtAQuestion, AtTheKeyPromptASignalGivesItsOwnStatus) {
  struct Case {
    const char* what;
    std::string typed;   // at the first question
    int signalNumber;    // 0: a key is typed at the prompt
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

// --- The storm ---

// What a run that was sent SIGTERM may leave: the status 143 (or death by the signal when it
// landed before the handlers were in, with nothing written to the terminal yet), or 0 when the
// run had already finished; never a hang. Both files or neither are there, each whole, and no
// temporary file is left.
void expectStormOutcome(int status, bool killed, const std::string& terminalOutput, const TempDir& dir,
                        const std::string& complete, int round) {
  if (killed) {
    EXPECT_EQ(status, 128 + SIGTERM) << "round " << round;
    // Only the terminal's own echo of the keys typed ahead: the program had not written yet.
    EXPECT_EQ(terminalOutput.find('\x1b'), std::string::npos) << "round " << round << ": died after touching the terminal";
  } else if (status == 0) {
    EXPECT_EQ(readFile(dir.file("DOOR.LSP")), complete) << "round " << round << ": status 0 for an unfinished run";
  } else {
    EXPECT_EQ(status, 128 + SIGTERM) << "round " << round;
  }
  std::vector<std::string> left = listDirectory(dir.path());
  if (!left.empty()) {
    EXPECT_EQ(left, (std::vector<std::string>{"DOOR.LSP", "DOORSIZE.MNU"})) << "round " << round;
    EXPECT_EQ(readFile(dir.file("DOOR.LSP")), complete) << "round " << round << ": a routine not whole";
  }
}

// How long a whole redirected run takes here, from fork to its end (the shortest of five).
int wholeRunMicroseconds() {
  long shortest = 1000000;
  for (int i = 0; i < 5; ++i) {
    TempDir dir;
    auto start = Clock::now();
    runProgram(dir.path(), nineAnswers);
    shortest = std::min<long>(shortest, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
  }
  return static_cast<int>(shortest);
}

// The moments of the redirected storm, each found by watching the program: at once after the
// fork; once its handlers are in; once it has read some of the answers and waits for the next;
// once all nine are read; once the menu file or the routine file is there.
enum class Moment { atFork, handlersIn, someAnswersRead, allAnswersRead, menuFileThere, routineFileThere };

TEST(SigtermStorm, RedirectedRunsEndWith143AtAnyMoment) {
  std::string complete = completeRoutine();
  ASSERT_FALSE(complete.empty());
  std::mt19937 random(20261224);
  std::uniform_int_distribution<int> moments(0, static_cast<int>(Moment::routineFileThere));
  std::uniform_int_distribution<int> answersRead(1, 8);
  int ended143 = 0;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Moment moment = static_cast<Moment>(moments(random));
    TempDir dir;
    PipedRun run = startPiped(dir.path());
    ASSERT_GT(run.pid, 0);
    bool mustEndBySignal = false;  // the run cannot have finished, and its handlers are in
    switch (moment) {
      case Moment::atFork: break;
      case Moment::handlersIn:
        ASSERT_TRUE(waitUntil([&] { return catches(run.pid, SIGTERM); }));
        mustEndBySignal = true;
        break;
      case Moment::someAnswersRead:
        ASSERT_TRUE(waitUntil([&] { return catches(run.pid, SIGTERM); }));
        ASSERT_TRUE(feedAndWait(run, answerLines(0, static_cast<size_t>(answersRead(random)))));
        mustEndBySignal = true;
        break;
      case Moment::allAnswersRead: ASSERT_TRUE(feedAndWait(run, nineAnswers)); break;
      case Moment::menuFileThere:
      case Moment::routineFileThere: {
        std::string file = dir.file(moment == Moment::menuFileThere ? "DOORSIZE.MNU" : "DOOR.LSP");
        ASSERT_EQ(write(run.input, nineAnswers.data(), nineAnswers.size()), static_cast<ssize_t>(nineAnswers.size()));
        ASSERT_TRUE(waitUntil([&] { return fileExists(file) || processState(run.pid) == 'Z'; }));
        break;
      }
    }
    kill(run.pid, SIGTERM);
    ProgramRun ended = collectProgram(run.pid, dir.path(), 10000);
    close(run.input);
    ASSERT_GE(ended.exitStatus, 0) << "hung";
    ended143 += !ended.killedBySignal && ended.exitStatus == 143;
    if (mustEndBySignal) {
      EXPECT_FALSE(ended.killedBySignal);
      EXPECT_EQ(ended.exitStatus, 143);
      EXPECT_FALSE(fileExists(dir.file("DOOR.LSP")) || fileExists(dir.file("DOORSIZE.MNU")))
          << "files written before the last answer";
    }
    expectStormOutcome(ended.exitStatus, ended.killedBySignal, "", dir, complete, round);
  }
  EXPECT_GT(ended143, 0) << "no round was ended by the signal";
  RecordProperty("ended143", ended143);
}

// On a terminal: the nine answers typed once the first prompt shows, SIGTERM at a random moment
// after them.
TEST(SigtermStorm, TerminalRunsEndWith143AndGiveTheTerminalBack) {
  std::string complete = completeRoutine();
  std::mt19937 random(1224);
  // Typing the nine answers takes a few milliseconds more than a redirected run.
  std::uniform_int_distribution<int> microseconds(0, wholeRunMicroseconds() + 5000);
  int ended143 = 0;
  for (int round = 0; round < 100; ++round) {
    TempDir dir;
    PtyRun run;
    ASSERT_TRUE(startOnPty(run, dir.path()));
    ASSERT_TRUE(waitForOutput(run, firstPrompt)) << "round " << round;
    std::string keys = "door\r\r\r\r\r\r\r\ry\r";
    ASSERT_EQ(write(run.master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    std::this_thread::sleep_for(std::chrono::microseconds(microseconds(random)));
    kill(run.pid, SIGTERM);
    ASSERT_TRUE(waitForEnd(run)) << "round " << round << " hung";
    ended143 += !run.killedBySignal && run.status == 143;
    expectStormOutcome(run.status, run.killedBySignal, run.output, dir, complete, round);
    expectTerminalGivenBack(run, "round " + std::to_string(round));
  }
  EXPECT_GT(ended143, 0) << "no round was ended by the signal";
  RecordProperty("ended143", ended143);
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

// --- Output that does not go out ---

// Fills the terminal's output queue from outside, as a stalled link or a paused pane leaves it:
// nothing the program writes afterwards goes out until someone reads. The kernel moves queued
// bytes on to the reading side's buffer in the background, so the queue is filled again until a
// round finds no room at all.
void fillOutputQueue(PtyRun& run) {
  int slave = open(ptsname(run.master), O_WRONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(slave, 0);
  std::string filler(512, '.');
  for (int round = 0; round < 500; ++round) {
    size_t written = 0;
    for (ssize_t put; (put = write(slave, filler.data(), filler.size())) > 0;) written += static_cast<size_t>(put);
    ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK) << errno;
    if (written == 0 && round > 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  close(slave);
}

// A repaint that cannot go out does not hold off a signal that ends the run, nor does the
// terminal's restore at that end: the settings are put back whether the output went or not.
TEST(SignalsWhileOutputIsBlocked, EachEndsTheRunWithTheTerminalSettingsRestored) {
  for (int signalNumber : {SIGTERM, SIGHUP, SIGUSR1, SIGQUIT}) {
    SCOPED_TRACE(signalNumber);
    TempDir dir;
    PtyRun run;
    ASSERT_TRUE(startOnPty(run, dir.path()));
    ASSERT_TRUE(waitForOutput(run, firstPrompt));
    ASSERT_NO_FATAL_FAILURE(fillOutputQueue(run));
    kill(run.pid, SIGWINCH);  // a whole screen to send again, into the full queue
    // Mostly the signal then finds the repaint waiting; if it comes first, the end's writes wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    kill(run.pid, signalNumber);
    ASSERT_TRUE(waitForEnd(run, 10000, false)) << "no end while the output is blocked";
    EXPECT_FALSE(run.killedBySignal);
    EXPECT_EQ(run.status, 128 + signalNumber);
    termios after{};
    tcgetattr(run.master, &after);
    EXPECT_TRUE(sameSettings(run.before, after)) << "terminal settings not restored";
  }
}

}  // namespace
