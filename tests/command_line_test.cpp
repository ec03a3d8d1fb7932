// The command line of the real binary: --help, --version and refused arguments, which end the run
// before the terminal or any file is touched.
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

namespace {

struct ArgumentsRun {
  int exitStatus = -1;
  std::string output;  // standard output
  std::string errors;  // standard error
};

// Where the child's standard input and output come from: files in the directory, /dev/full for
// output, or the slave of a pseudo-terminal that becomes the child's controlling terminal.
struct Handles {
  const char* outputPath = nullptr;  // nullptr: a file in the directory
  int terminal = -1;                 // a pseudo-terminal slave for input and output, or -1
};

ArgumentsRun runWithArguments(const TempDir& dir, const std::vector<std::string>& arguments,
                              const Handles& handles = {}) {
  std::string outputPath = handles.outputPath ? handles.outputPath : dir.file(".stdout");
  std::string errorPath = dir.file(".stderr");
  pid_t child = fork();
  if (child == 0) {
    if (handles.terminal >= 0) {
      setsid();
      ioctl(handles.terminal, TIOCSCTTY, 0);
      dup2(handles.terminal, 0);
      dup2(handles.terminal, 1);
    } else {
      int in = open("/dev/null", O_RDONLY);
      int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0) _exit(200);
      dup2(in, 0);
      dup2(out, 1);
    }
    int err = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || chdir(dir.path().c_str()) != 0) _exit(200);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(HINGECUT_BINARY)};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    char path[] = "PATH=/usr/bin:/bin";
    char lang[] = "LANG=C.UTF-8";
    char term[] = "TERM=xterm";
    char* envp[] = {path, lang, term, nullptr};
    execve(HINGECUT_BINARY, argv.data(), envp);
    _exit(201);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ArgumentsRun run;
  run.exitStatus = shellStatus(status);
  if (!handles.outputPath && handles.terminal < 0) run.output = readFile(outputPath);
  run.errors = readFile(errorPath);
  unlink(errorPath.c_str());
  if (!handles.outputPath) unlink(outputPath.c_str());
  return run;
}

TEST(CommandLine, HelpTellsWhatTheProgramDoesAndWhereTheManualIs) {
  TempDir dir;
  ArgumentsRun run = runWithArguments(dir, {"--help"});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.errors, "");
  EXPECT_EQ(run.output.rfind("Usage: hingecut\n", 0), 0u) << run.output;
  for (const char* piece : {"NAME.LSP", "DOORSIZE.MNU", "standard input", "one question", "--preview FILE",
                            "BASE.dxf", "--angle DEG", "--hinge-wall 1|2", "--direction ahead|back",
                            "--basepoint hinge|far", "--shift MM", "--sheet", "--pick-off MM", "--pick-along MM",
                            "--aperture MM", "--walls line|pline", "--walls W", "--plinewid MM", "0 to 100", "1 to 1000",
                            "--version", "0 files written", "1 an error report", "2 a bad command line",
                            "130", "128+n", "man hingecut", "man -l hingecut.1", "-h, --help",
                            "--width=910", "-oBASE", "\"--\" ends the options"})
    EXPECT_NE(run.output.find(piece), std::string::npos) << piece << " missing from\n" << run.output;
  EXPECT_EQ(run.output, golden("help.txt")) << "the usage text changed: check README and man page, then tests/data";
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{});
}

TEST(CommandLine, VersionIsOneLine) {
  TempDir dir;
  for (const auto& arguments : std::vector<std::vector<std::string>>{{"--version"}, {"--version", "--version"}}) {
    ArgumentsRun run = runWithArguments(dir, arguments);
    EXPECT_EQ(run.exitStatus, 0);
    EXPECT_EQ(run.output, "hingecut " HINGECUT_VERSION "\n");
    EXPECT_EQ(run.errors, "");
  }
}

TEST(CommandLine, HelpWinsOverVersion) {
  TempDir dir;
  ArgumentsRun helpFirst = runWithArguments(dir, {"--help", "--version"});
  ArgumentsRun versionFirst = runWithArguments(dir, {"--version", "--help"});
  EXPECT_EQ(helpFirst.exitStatus, 0);
  EXPECT_EQ(helpFirst.output.rfind("Usage: hingecut\n", 0), 0u);
  EXPECT_EQ(versionFirst.output, helpFirst.output);
}

// -h is --help, and "--" ends the options wherever it stands: after it nothing is an option.
TEST(CommandLine, ShortHelpAndTheEndOfTheOptions) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;  // "help": the help text
  };
  const std::vector<Case> cases = {
      {{"-h"}, "help"},
      {{"-h", "--version"}, "help"},
      {{"--version", "-h"}, "help"},
      {{"--help", "--"}, "help"},
      {{"--version", "--"}, "hingecut " HINGECUT_VERSION "\n"},
  };
  TempDir dir;
  std::string help = golden("help.txt");
  for (const Case& c : cases) {
    ArgumentsRun run = runWithArguments(dir, c.arguments);
    EXPECT_EQ(run.exitStatus, 0) << c.arguments[0];
    EXPECT_EQ(run.output, c.output == "help" ? help : c.output) << c.arguments[0];
    EXPECT_EQ(run.errors, "");
  }
  // "--" alone leaves no option: the dialogue runs, here on an empty standard input.
  ArgumentsRun dialogue = runWithArguments(dir, {"--"});
  EXPECT_EQ(dialogue.exitStatus, 1);
  EXPECT_EQ(dialogue.output.rfind("HINGECUT.LSP - Installation Program.\r\n", 0), 0u) << dialogue.output;
  EXPECT_EQ(dialogue.errors, "hingecut: Input past end of file in module HINGECUT at address 0001:0060\n");
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{});
}

TEST(CommandLine, AnyOtherArgumentIsRefusedWithStatus2AndNothingWritten) {
  struct Case {
    std::vector<std::string> arguments;
    std::string refused;
  };
  const std::vector<Case> cases = {
      {{"-hx"}, "-hx"},
      {{"-H"}, "-H"},
      {{"--helpx"}, "--helpx"},
      {{"--HELP"}, "--HELP"},
      {{"door"}, "door"},
      {{""}, ""},
      {{"-"}, "-"},
      {{"--=1"}, "--=1"},
      {{"--", "--help"}, "--help"},
      {{"--", "--"}, "--"},
      {{"--", "--preview", "DOOR.LSP"}, "--preview"},
      {{"--help", "door"}, "door"},
      {{"-h", "door"}, "door"},
      {{"--version", "--width", "900"}, "--width"},
      {{"--version", "--width=900"}, "--width=900"},
      {{"-o", "x", "--help"}, "-o"},
      {{"it's"}, "it's"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    ArgumentsRun run = runWithArguments(dir, c.arguments);
    EXPECT_EQ(run.exitStatus, 2) << c.refused;
    EXPECT_EQ(run.output, "") << c.refused;
    EXPECT_EQ(run.errors, "hingecut: unrecognized argument '" + c.refused + "'; try 'hingecut --help'\n");
  }
  // --help and --version take no value, given after "=" or not.
  const std::vector<std::pair<std::string, std::string>> valued = {
      {"--help=x", "--help takes no value, not 'x'"},
      {"--help=", "--help takes no value, not ''"},
      {"--version==", "--version takes no value, not '='"},
      {"--help=\x1b[2J", "--help takes no value, not '\\e[2J'"},
  };
  for (const auto& [argument, message] : valued) {
    ArgumentsRun run = runWithArguments(dir, {argument});
    EXPECT_EQ(run.exitStatus, 2) << message;
    EXPECT_EQ(run.output, "") << message;
    EXPECT_EQ(run.errors, "hingecut: " + message + "; try 'hingecut --help'\n");
  }
  EXPECT_EQ(listDirectory(dir.path()), std::vector<std::string>{});
}

// A refused argument is printed so that it cannot act on the terminal.
TEST(CommandLine, ARefusedArgumentIsPrintedWithItsControlsEscaped) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\x1b]0;owned\a", "\\e]0;owned\\007"},
      {"\x1b[2J\r\n", "\\e[2J\\r\\n"},
      {"\xff\xc2\x9b[1m", "\\377\\302\\233[1m"},
      {"T\xc3\x9cR", "T\xc3\x9cR"},
      // UTF-8 at its edges: the last C1 control, an overlong form, a surrogate and a code point
      // above U+10FFFF are escaped byte by byte; the first three- and four-byte characters are not.
      {"\xc2\x9f", "\\302\\237"},
      {"\xe0\x80\xaf", "\\340\\200\\257"},
      {"\xed\xa0\x80", "\\355\\240\\200"},
      {"\xf4\x90\x80\x80", "\\364\\220\\200\\200"},
      {"\xe0\xa0\x80", "\xe0\xa0\x80"},
      {"\xf0\x90\x80\x80", "\xf0\x90\x80\x80"},
  };
  TempDir dir;
  for (const auto& [argument, shown] : cases) {
    ArgumentsRun run = runWithArguments(dir, {argument});
    EXPECT_EQ(run.exitStatus, 2) << shown;
    EXPECT_EQ(run.errors, "hingecut: unrecognized argument '" + shown + "'; try 'hingecut --help'\n");
  }
}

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

TEST(CommandLine, HelpOnAFullDeviceFails) {
  TempDir dir;
  ArgumentsRun run = runWithArguments(dir, {"--help"}, Handles{"/dev/full", -1});
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(run.errors, "hingecut: cannot write to standard output\n");
}

}  // namespace
