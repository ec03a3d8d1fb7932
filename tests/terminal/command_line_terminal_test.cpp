// The command line of the real binary at a terminal: a refused argument ends the run before
// the terminal is touched.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "program_run.h"
#include "arguments_run.h"

namespace {

// On a real terminal a refused argument leaves it as it was: no byte written to it, settings unchanged.
TEST(CommandLine, RefusedArgumentLeavesTheTerminalAlone) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(slave, &before), 0);

  TempDir dir;
  ArgumentsRun run = runWithArguments(dir, {"--bogus"}, Handles{nullptr, slave});
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.errors, "hingecut: unrecognized argument '--bogus'; try 'hingecut --help'\n");

  termios after{};
  ASSERT_EQ(tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  fcntl(master, F_SETFL, O_NONBLOCK);
  char byte;
  EXPECT_EQ(read(master, &byte, 1), -1) << "the program wrote to the terminal";
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{});
  close(slave);
  close(master);
}

}  // namespace
