// Signals on the real program with its input redirected: an ignored hangup stays ignored, a
// file-size limit gives "Disk full", and of two signals the first recorded ends the run.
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

}  // namespace
