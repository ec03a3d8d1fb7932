// The real program at a terminal on a real Linux system: closed standard descriptors and
// host file names typed at the keyboard.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"
#include "tmux_harness.h"

namespace {

// Starts `shellCommand` (with "$0" the program) in a fresh tmux server in `directory`; the
// status file is written when it ends, as startInTmux does.
bool startCommandInTmux(TmuxSession& session, const std::string& directory, const std::string& shellCommand) {
  session.directory = directory;
  session.socket = directory + "/tmux.socket";
  std::string config = directory + "/tmux.conf";
  std::ofstream(config) << "set -g status off\nset -g remain-on-exit on\nset -g escape-time 0\n";
  std::string script = shellCommand + "; echo $? > status.part; mv status.part status; exec sleep 600";
  session.started = true;
  runTmux(session, {"-f", config, "new-session", "-d", "-s", "hc", "-x", "80", "-y", "25", "-c", directory, "sh", "-c",
                    script, HINGECUT_BINARY});
  TmuxScreen screen;
  return waitForScreen(
      session, [&](const TmuxScreen&) { return programPid(session) > 0 || fileExists(directory + "/status"); }, screen);
}

// The screen once the program waits, and the screen at its end, of one run at a terminal.
struct TerminalRun {
  TmuxScreen waiting;
  TmuxScreen atEnd;
  int status = -1;
};

// Runs `shellCommand` at a terminal and types `lines` (each with Enter) once the program waits at
// the first question. With `lookAfter` n, `waiting` is taken after n lines, once the program
// waits at question n + 1, which the terminal shows also with standard output redirected.
TerminalRun runAtTerminal(const std::string& directory, const std::string& shellCommand,
                          const std::vector<std::string>& lines, int lookAfter = -1) {
  TerminalRun run;
  TmuxSession tmux;
  if (!startCommandInTmux(tmux, directory, shellCommand)) return run;
  pid_t pid = programPid(tmux);
  if (!lines.empty()) waitUntilBlocked(pid);  // keys typed before the program runs would be echoed
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (i == lookAfter) {
      std::string prompt = prompts[static_cast<size_t>(lookAfter)];
      prompt.pop_back();  // tmux drops the trailing blank
      waitForScreen(
          tmux,
          [&](const TmuxScreen& s) {
            return s.cursorVisible && s.cursorY >= 0 && s.lines[static_cast<size_t>(s.cursorY)] == prompt;
          },
          run.waiting);
      waitUntilBlocked(pid);
      run.waiting = captureScreen(tmux);
    }
    sendLiteral(tmux, lines[static_cast<size_t>(i)]);
    sendKey(tmux, "Enter");
  }
  run.status = waitForExit(tmux);
  run.atEnd = captureScreen(tmux);
  return run;
}

// At a terminal, a closed standard output is output redirected to NUL: the screen is that of
// `>/dev/null`, the dialogue drawn as in an ordinary run, and the files are written as usual.
TEST(ClosedStandardDescriptors, ClosedOutputAtATerminalIsOutputToNul) {
  if (!tmuxAvailable()) FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
  std::vector<std::string> lines = {"door", "", "", "", "", "", "", "", ""};
  TempDir closedDir, nullDir;
  TerminalRun closed = runAtTerminal(closedDir.path(), "\"$0\" >&-", lines, 8);
  TerminalRun toNull = runAtTerminal(nullDir.path(), "\"$0\" >/dev/null", lines, 8);
  EXPECT_EQ(closed.status, 0);
  EXPECT_EQ(toNull.status, 0);
  EXPECT_EQ(closed.waiting.text(), toNull.waiting.text());
  EXPECT_NE(closed.waiting.text().find(prompts[0] + "door\n"), std::string::npos) << closed.waiting.text();
  EXPECT_EQ(readFile(closedDir.file("DOOR.LSP")), routineFor("door"));
}

// At a terminal, a closed standard input is an empty redirected one, as `</dev/null`.
TEST(ClosedStandardDescriptors, ClosedInputAtATerminalIsEmptyInput) {
  if (!tmuxAvailable()) FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
  TempDir closedDir, nullDir;
  TerminalRun closed = runAtTerminal(closedDir.path(), "\"$0\" <&-", {});
  TerminalRun fromNull = runAtTerminal(nullDir.path(), "\"$0\" </dev/null", {});
  EXPECT_NE(fromNull.status, -1) << "did not end";
  EXPECT_EQ(closed.status, fromNull.status);
  EXPECT_EQ(closed.atEnd.text(), fromNull.atEnd.text());
  EXPECT_NE(fromNull.atEnd.text().find("Input past end of file"), std::string::npos) << fromNull.atEnd.text();
}

// é typed at a terminal is code page 437 82 inside and é again in the host name.
TEST(HostFileNames, TypedAtATerminal) {
  if (!tmuxAvailable()) FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
  TempDir dir;
  TerminalRun run = runAtTerminal(dir.path(), "\"$0\"", {"do\xC3\xA9", "", "", "", "", "", "", "", ""});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(readFile(dir.file("DO\xC3\xA9.LSP")), routineFor("do\x82"));
}

}  // namespace
