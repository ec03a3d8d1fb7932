// The line editor through the real program: an answer longer than a line keeps its first
// 255 bytes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "program_run.h"
#include "services/console.h"
#include "services/line_entry_testing.h"
#include "raised_error.h"
#include "services/console_testing.h"
#include "long_answers.h"

namespace {

// A line past 255 keeps its first 255 characters, beeps once for each group cut or refused, and
// says so on standard error, since no one hears the beeps of a batch run.
TEST(LineEntryProgram, ThreeHundredByteAnswerKeepsItsFirst255BytesAndSaysSo) {
  TempDir dir;
  std::string answers = "door\n" + pattern300() + "\n" + std::string(7, '\n');
  ProgramRun run = runProgram(dir.path(), answers);
  std::string kept = pattern300().substr(0, 255);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_NE(run.output.find("Enter LAYER Name for Walls:                <CURRENT>: \a\a\a\a" + kept + "\r\n"),
            std::string::npos)
      << run.output;
  EXPECT_EQ(run.errors, "hingecut: answer 2 is longer than 255 characters; only the first 255 are taken\n");
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), batchRoutine({"door", kept, "", "", "", "", "", "", ""}, "DOOR.LSP"));
}

}  // namespace
