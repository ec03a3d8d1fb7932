// A report that ends a run at a terminal: nothing of it goes to standard error.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include "program_run.h"

namespace {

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
