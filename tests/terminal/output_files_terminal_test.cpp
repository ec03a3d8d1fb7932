// Output names through the real program at a terminal: the CON device writes into the screen,
// and goes to the terminal when standard output is redirected.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program_run.h"
#include "tmux_harness.h"

namespace {

// The last `count` rows that `text` (CR LF lines) leaves on a terminal of 80 columns.
std::vector<std::string> lastRows(const std::string& text, size_t count) {
  std::vector<std::string> rows = terminalRows(text);
  return std::vector<std::string>(rows.end() - static_cast<long>(count), rows.end());
}

// What reached the CON device before a jamb thickness of 1E400 ended the run: the routine up to
// the literal in front of that number, less its last byte, which still waits in the device's
// one-byte buffer when the channel is closed.
std::string conTextBeforeOverflow() {
  std::string routine = routineFor("con");
  std::string literal = "        (setq p1a (polar p1 a1";
  return routine.substr(0, routine.find(literal) + literal.size() - 1);
}

void answerWithOverflowingJamb(TmuxSession& tmux) {
  sendLiteral(tmux, "con");
  pressEnter(tmux, 7);
  sendLiteral(tmux, "1E400");
  sendKey(tmux, "Enter");
  sendKey(tmux, "Enter");
}

// CON is the display: its text goes through the screen the program keeps of the terminal, so what
// follows it (here the error report) lands right below it and not over stale rows.
TEST(OutputNamesEndToEnd, ConDeviceTextIsPartOfTheScreenOnATerminal) {
  if (!tmuxAvailable()) FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
  TempDir dir;
  TmuxSession tmux;
  ASSERT_TRUE(startInTmux(tmux, dir.path()));
  answerWithOverflowingJamb(tmux);
  std::vector<std::string> expected = lastRows(conTextBeforeOverflow(), 21);
  expected.insert(expected.end(),
                  {"Overflow in module HINGECUT at address 0002:02F1", "", "Hit any key to return to system", ""});
  TmuxScreen screen;
  bool shown = waitForScreen(
      tmux, [&](const TmuxScreen& s) { return s.lines == expected; }, screen);
  EXPECT_TRUE(shown) << screen.text();
  // Keys typed before the key prompt's pause is over are thrown away: wait until it waits.
  EXPECT_TRUE(waitUntilBlocked(programPid(tmux)));
  sendLiteral(tmux, "x");
  EXPECT_EQ(waitForExit(tmux), 1);
  EXPECT_FALSE(fileExists(dir.file("CON.LSP")));
}

// With standard output redirected, the display is the terminal of standard input: CON text goes
// there, and only the dialogue and the report go to standard output (at the end of the run).
TEST(OutputNamesEndToEnd, ConDeviceGoesToTheTerminalWhenStandardOutputIsRedirected) {
  if (!tmuxAvailable()) FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
  TempDir dir;
  TmuxSession tmux;
  tmux.redirection = "> out.txt";
  ASSERT_TRUE(startInTmux(tmux, dir.path()));  // the dialogue shows on the terminal
  answerWithOverflowingJamb(tmux);
  TmuxScreen screen;
  std::string lastCon = lastRows(conTextBeforeOverflow(), 1)[0];
  bool shown = waitForScreen(
      tmux, [&](const TmuxScreen& s) { return std::find(s.lines.begin(), s.lines.end(), lastCon) != s.lines.end(); },
      screen);
  EXPECT_TRUE(shown) << screen.text();
  ASSERT_EQ(waitForExit(tmux), 1);
  std::string output = readFile(dir.file("out.txt"));
  EXPECT_NE(output.find(prompts[0]), std::string::npos) << "the program never asked";
  EXPECT_EQ(output.find("(defun"), std::string::npos) << output;
  std::string report = "\r\nOverflow in module HINGECUT at address 0002:02F1\r\n";
  ASSERT_GE(output.size(), report.size());
  EXPECT_EQ(output.substr(output.size() - report.size()), report);
}

}  // namespace
