// Storms of SIGTERM at random moments on the real program, redirected and at a terminal, and
// signals while its output to the terminal is blocked: each run ends and gives the terminal back.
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
    EXPECT_EQ(terminalOutput.find('\x1b'), std::string::npos)
        << "round " << round << ": died after touching the terminal";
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
    shortest =
        std::min<long>(shortest, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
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
