// hingecut --preview's files under stress: concurrent runs to one BASE, locks held by another
// program or a stopped preview until it gives up, and SIGTERM at any moment of a run.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "preview_runs.h"
#include "program_run.h"

namespace {

// The full path of `directory`, as the preview names it.
std::string fullPath(const std::string& directory) {
  char* full = realpath(directory.c_str(), nullptr);
  std::string path = full != nullptr ? full : directory;
  free(full);
  return path;
}

// A preview into `dir` while `holder` holds the directory's lock: it says so while it waits,
// naming the directory and the holder, gives up after `--lock-wait 1` with exit 1, and leaves the
// directory as it was.
void expectGivenUpWhileHeld(const TempDir& dir, const std::string& holder) {
  std::vector<std::string> before = contents(dir.path());
  TempDir logs;
  pid_t waiting = startPreview(dir.path(), logs.path(), {"DOOR.LSP", "-o", "plan", "--lock-wait", "1"});
  const std::string said =
      "hingecut: waiting for the lock on " + fullPath(dir.path()) + " (" + holder + "); giving up after 1 second\n";
  ASSERT_TRUE(waitUntil([&] { return readFile(logs.file("err")) == said || hasEnded(waiting); }, 60000, 5));
  Outcome r = finishPreview(waiting, logs.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, said + "hingecut: gave up after 1 second: " + fullPath(dir.path()) + " is still locked (" + holder +
                       "); nothing written\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(contents(dir.path()), before);
}

// Four runs at once to one BASE, round after round: each round leaves the pair of one run.
TEST(PreviewFiles, ConcurrentRunsToOneBaseLeaveThePairOfOneRun) {
  TempDir dir;
  writeFile(dir.file("BIG.LSP"), bigRoutine(8));
  const std::vector<std::string> widths = {"810", "860", "910", "960"};
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const std::string& width : widths) {
    ASSERT_EQ(preview(dir.path(), {"BIG.LSP", "--width", width, "-o", "ref" + width}).status, 0);
    pairs.push_back(filesOf(dir, "ref" + width));
    unlink(dir.file("ref" + width + ".dxf").c_str());
    unlink(dir.file("ref" + width + ".svg").c_str());
  }
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<TempDir> logs(widths.size());
    std::vector<pid_t> children;
    for (size_t k = 0; k < widths.size(); ++k)
      children.push_back(startPreview(dir.path(), logs[k].path(), {"BIG.LSP", "--width", widths[k], "-o", "plan"}));
    for (size_t k = 0; k < widths.size(); ++k) EXPECT_EQ(finishPreview(children[k], logs[k].path()).status, 0);
    std::pair<std::string, std::string> left = filesOf(dir, "plan");
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), left), pairs.end()) << "a DXF and an SVG not of one run";
  }
  EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"BIG.LSP", "plan.dxf", "plan.svg"}));
}

// Any program may hold a flock on a directory it can read, as `flock -s DIR sleep 60` does: a
// preview into it does not wait for ever in silence. By default it says it will give up after ten
// seconds, and takes the lock once the holder has gone.
TEST(PreviewFiles, ALockHeldByAnotherProgramIsSaidAndGivenUp) {
  TempDir dir;
  writeFile(dir.file("DOOR.LSP"), doorRoutine());
  pid_t holder = holdLockWithFlock(dir.path());
  ASSERT_FALSE(hasEnded(holder));
  std::string heldBy = "process " + std::to_string(holder) + ", flock";
  expectGivenUpWhileHeld(dir, heldBy);
  TempDir logs;
  pid_t waiting = startPreview(dir.path(), logs.path(), {"DOOR.LSP", "-o", "plan"});
  const std::string said =
      "hingecut: waiting for the lock on " + fullPath(dir.path()) + " (" + heldBy + "); giving up after 10 seconds\n";
  ASSERT_TRUE(waitUntil([&] { return readFile(logs.file("err")) == said || hasEnded(waiting); }, 60000, 5));
  EXPECT_FALSE(hasEnded(waiting)) << "ended before it said it waits: " << readFile(logs.file("err"));
  killLockHolder(holder);
  Outcome r = finishPreview(waiting, logs.path());
  EXPECT_EQ(r.status, 0) << "the lock is free again: " << r.err;
  EXPECT_EQ(r.err, said);
  EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"DOOR.LSP", "plan.dxf", "plan.svg"}));
}

// A preview stopped (SIGSTOP) between its two renames holds the lock: another preview into the
// directory names it as stopped and gives up; continued, the stopped one ends as it would have.
TEST(PreviewFiles, ALockHeldByAStoppedPreviewIsSaidAndGivenUp) {
  TempDir dir, heldLogs;
  writeFile(dir.file("DOOR.LSP"), doorRoutine());
  pid_t held = startPreview(dir.path(), heldLogs.path(), {"DOOR.LSP", "-o", "plan"}, {}, "", true);
  ASSERT_TRUE(runTracedToRenameOver(held, "plan.svg"));
  kill(held, SIGSTOP);  // taken once the rename is made
  resumeTraced(held);
  ASSERT_TRUE(waitUntil([&] { return processState(held) == 'T'; })) << "the preview did not stop";
  expectGivenUpWhileHeld(dir, "process " + std::to_string(held) + ", hingecut, stopped");
  kill(held, SIGCONT);
  Outcome first = finishPreview(held, heldLogs.path());
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(listDirectory(dir.path()), (std::vector<std::string>{"DOOR.LSP", "plan.dxf", "plan.svg"}));
}

// SIGTERM at times spread over the run, most of them near its end where the files are written:
// wherever it lands, the old files are as they were or both new files are in place whole, and a
// run that took the signal ends with 143.
TEST(PreviewFiles, SigtermAtAnyMomentLeavesTheOldFilesOrBothNewOnes) {
  TempDir reference;
  writeFile(reference.file("BIG.LSP"), bigRoutine(3));
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(preview(reference.path(), {"BIG.LSP"}).status, 0);
  long runMicroseconds =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  std::string dxf = readFile(reference.file("BIG.dxf")), svg = readFile(reference.file("BIG.svg"));
  for (int attempt = 0; attempt < 40; ++attempt) {
    int percent = attempt < 5 ? attempt * 15 : 70 + attempt;
    SCOPED_TRACE("SIGTERM after " + std::to_string(percent) + "% of a run");
    TempDir dir, logs;
    writeFile(dir.file("BIG.LSP"), bigRoutine(3));
    writeFile(dir.file("BIG.dxf"), "old drawing\n");
    writeFile(dir.file("BIG.svg"), "old picture\n");
    std::vector<std::string> before = contents(dir.path());
    pid_t child = startPreview(dir.path(), logs.path(), {"BIG.LSP"});
    usleep(static_cast<useconds_t>(runMicroseconds * percent / 100));
    kill(child, SIGTERM);
    Outcome r = finishPreview(child, logs.path());
    bool old = contents(dir.path()) == before;
    bool replaced = readFile(dir.file("BIG.dxf")) == dxf && readFile(dir.file("BIG.svg")) == svg &&
                    listDirectory(dir.path()).size() == 3;
    EXPECT_TRUE(old || replaced) << "status " << r.status << ": neither the old files nor both new ones";
    EXPECT_TRUE(r.status == 0 ? replaced : r.status == 143) << "status " << r.status << " " << r.err;
  }
}

}  // namespace
