// A report that ends a batch run is repeated on standard error, naming the file of a file error
// and the question and answer of a number error, and saying that no file was written when the
// run had begun one; standard output keeps its bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "program_run.h"

namespace {

TEST(ReportCopy, ErrorReportsGoToStandardErrorTooWithTheFileOfAFileError) {
  struct Case {
    std::vector<std::string> answers;
    std::string line;
    std::string place;
    std::string fileName;  // empty: not a file error
    std::string after;     // what follows the report line on standard error
  };
  const std::string noFile = "hingecut: no file was written\n";
  const Case cases[] = {
      {{"a*b", "", "", "", "", "", "", "", ""}, "Bad file name", "0002:0000", "a*b.lsp", ""},
      {{"nodir/door", "", "", "", "", "", "", "", ""}, "Path not found", "0002:0000", "nodir/door.lsp", ""},
      {{"door", "", "", "", "", "", "1E400", "", ""}, "Overflow", "0002:0341", "", noFile},
      {{"dÄor", "", "", "", "", "", "", "", ""}, "Path not found", "0002:0000", "", ""},
      {{"a*b", "", "", "", "", "", "", "", "y"}, "Bad file name", "0002:0000", "a*b.lsp", noFile},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::vector<std::string> answers = c.answers;
    std::string expectedName = c.fileName;
    if (c.answers[0] == "dÄor") {  // a code page 437 name is shown in UTF-8 on standard error
      answers[0] = "x/d\x8Eor";
      expectedName = "x/dÄor.lsp";
    }
    ProgramRun run = runProgram(dir.path(), answersFile(answers));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.output, transcript(answers) + report(c.line, c.place)) << c.line;
    std::string copy = "hingecut: " + c.line + " in module HINGECUT at address " + c.place;
    if (!expectedName.empty()) copy += " (file \"" + expectedName + "\")";
    if (c.line == "Overflow") copy += " (question 7 \"Enter Thickness of Door Leaf\", answer \"1E400\")";
    EXPECT_EQ(run.errors, copy + "\n" + c.after);
  }
}

TEST(ReportCopy, AnInputThatEndsEarlyAndAGoodRun) {
  TempDir dir;
  ProgramRun shortInput = runProgram(dir.path(), "door\n");
  EXPECT_EQ(shortInput.errors, "hingecut: Input past end of file in module HINGECUT at address 0001:0080\n");
  ProgramRun good = runProgram(dir.path(), answersFile(answersFor("door")));
  EXPECT_EQ(good.exitStatus, 0);
  EXPECT_EQ(good.errors, "") << "a good run says nothing on standard error";
}

TEST(ReportCopy, AStartupReportGoesToStandardErrorToo) {
  TempDir dir;
  RunOptions smallStack;
  smallStack.stackLimit = 48 * 1024;
  ProgramRun run = runProgram(dir.path(), "", smallStack);
  if (run.exitStatus != 1 && run.output.empty()) GTEST_SKIP() << "the program cannot start on so small a stack here";
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.output, "\r\nOut of memory\r\n");
  EXPECT_EQ(run.errors, "hingecut: Out of memory\n");
}

}  // namespace
