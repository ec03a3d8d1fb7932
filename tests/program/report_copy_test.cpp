// A report that ends a batch run is repeated on standard error, naming the file of a file error
// and the question and answer of a number error, and saying that no file was written when the
// run had begun one; standard output keeps its bytes, and at a terminal nothing goes to standard
// error.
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

TEST(ReportCopy, AtATerminalNothingGoesToStandardError) {
  TempDir dir;
  int master = -1;
  winsize size{25, 80, 0, 0};
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(child, 0);
  if (child == 0) {
    int err = open(dir.file(".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(err, 2);
    RunOptions xterm;
    xterm.environment = {"TERM=xterm"};
    execProgram(dir.path(), xterm);
  }
  std::string screen;
  char buffer[4096];
  auto readFor = [&](int milliseconds) {
    for (pollfd ready{master, POLLIN, 0}; poll(&ready, 1, milliseconds) > 0;) {
      ssize_t got = read(master, buffer, sizeof buffer);
      if (got <= 0) return;
      screen.append(buffer, static_cast<size_t>(got));
    }
  };
  // Keys typed before the program takes the terminal would be lost with the line discipline's.
  for (int i = 0; i < 100 && screen.find("<HINGECUT>: ") == std::string::npos; ++i) readFor(50);
  std::string keys = "a*b\r\r\r\r\r\r\r\r\r";
  ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  for (int i = 0; i < 100 && screen.find("Hit any key to return to system") == std::string::npos; ++i) readFor(50);
  readFor(300);  // past the key prompt's pause, whose keys are thrown away
  ASSERT_EQ(write(master, "x", 1), 1);
  int status = 0;
  for (int i = 0; i < 500 && waitpid(child, &status, WNOHANG) == 0; ++i) {
    readFor(20);
    usleep(20000);  // the terminal reads end at once once it is closed; the exit may take longer
  }
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    ADD_FAILURE() << "no end; screen: " << testing::PrintToString(screen);
  }
  close(master);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(screen.find("Bad file name in module HINGECUT at address 0002:0000"), std::string::npos);
  EXPECT_EQ(readFile(dir.file(".err")), "");
}

}  // namespace
