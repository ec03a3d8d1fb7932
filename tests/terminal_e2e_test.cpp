// The real program in a real terminal (tmux): what the screen shows, the terminal given back at
// every end, error reports with their key prompt, and ends by signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include "writers/routine_file.h"
#include "program_run.h"
#include "tmux_harness.h"

namespace {

std::string rule() {
  std::string line;
  for (int i = 0; i < 79; ++i) line += "\u2500";
  return line;
}

// The screen rows after eight Enters (tmux drops trailing blanks), prompt 9 waiting.
std::vector<std::string> dialogueLines() {
  return {"HINGECUT.LSP - Installation Program.",
          makersNotice,
          rule(),
          "",
          "Enter a Name for the LISP File: <HINGECUT>:",
          "",
          "Enter LAYER Name for Walls:                <CURRENT>:",
          "Enter LAYER Name for Door Leaf and Jambs:  <CURRENT>:",
          "Enter LAYER Name for Door Swing Arc:       <CURRENT>:",
          "",
          "Enter COLOUR Number for Door Leaf and Jambs: <BYLAYER>:",
          "Enter COLOUR Number for Door Swing Arc:      <BYLAYER>:",
          "",
          "Enter Thickness of Door Leaf: <40mm>:",
          "Enter Thickness of Door Jamb: <50mm>:",
          "",
          "Do you want a Screen Menu Created for Door Sizes: <Y/N>:"};
}

// The first `count` of those rows.
std::vector<std::string> firstDialogueLines(size_t count) {
  std::vector<std::string> lines = dialogueLines();
  lines.resize(count);
  return lines;
}

// The screen holds `top` from row 1 on and nothing below.
bool screenIs(const TmuxScreen& screen, const std::vector<std::string>& top) {
  for (size_t row = 0; row < screen.lines.size(); ++row)
    if (screen.lines[row] != (row < top.size() ? top[row] : std::string())) return false;
  return true;
}

bool cursorAt(const TmuxScreen& screen, int x, int y, bool visible) {
  return screen.cursorX == x && screen.cursorY == y && screen.cursorVisible == visible;
}

class TerminalRun : public testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(startInTmux(tmux, dir.path()));
  }

  // Waits until prompt 1 shows with the cursor after it.
  void waitForFirstPrompt() {
    bool shown = waitForScreen(tmux, [](const TmuxScreen& s) {
      return s.lines[4] == "Enter a Name for the LISP File: <HINGECUT>:" && cursorAt(s, 44, 4, true);
    }, screen);
    ASSERT_TRUE(shown) << screen.text();
  }

  // "abc" typed at the first question, the cursor shown after it.
  void typeAbcAtFirstPrompt() {
    ASSERT_NO_FATAL_FAILURE(waitForFirstPrompt());
    sendLiteral(tmux, "abc");
    ASSERT_TRUE(waitForScreen(tmux, [](const TmuxScreen& s) { return cursorAt(s, 47, 4, true); }, screen))
        << screen.text();
  }

  void expectTerminalRestored() {
    EXPECT_FALSE(sttyBefore(tmux).empty());
    EXPECT_EQ(sttyAfter(tmux), sttyBefore(tmux));
  }

  TempDir dir;
  TmuxSession tmux;
  TmuxScreen screen;
};

TEST_F(TerminalRun, StartShowsTitleNoticeRuleAndFirstPrompt) {
  waitForFirstPrompt();
  std::vector<std::string> expected = firstDialogueLines(5);
  EXPECT_TRUE(screenIs(screen, expected)) << screen.text();
}

TEST_F(TerminalRun, EightEntersShowSixteenLinesAndPromptNine) {
  waitForFirstPrompt();
  for (int i = 0; i < 8; ++i) sendKey(tmux, "Enter");
  bool shown = waitForScreen(tmux, [](const TmuxScreen& s) {
    return screenIs(s, dialogueLines()) && cursorAt(s, 57, 16, true);
  }, screen);
  EXPECT_TRUE(shown) << screen.text();
}

TEST_F(TerminalRun, NormalEndLeavesBlankScreenAndTerminalAsFound) {
  waitForFirstPrompt();
  for (int i = 0; i < 9; ++i) sendKey(tmux, "Enter");
  EXPECT_EQ(waitForExit(tmux), 0);
  screen = captureScreen(tmux);
  EXPECT_TRUE(screenIs(screen, {})) << screen.text();
  EXPECT_TRUE(cursorAt(screen, 0, 0, true)) << screen.text();
  expectTerminalRestored();
  EXPECT_TRUE(fileExists(dir.file("HINGECUT.LSP")));
}

TEST_F(TerminalRun, ErrorReportWaitsForOneKeyThenEnds) {
  waitForFirstPrompt();
  sendLiteral(tmux, "nosuch\\door");
  for (int i = 0; i < 9; ++i) sendKey(tmux, "Enter");
  std::vector<std::string> expected = dialogueLines();
  expected[4] += " nosuch\\door";
  expected.insert(expected.end(), {"", "Path not found in module HINGECUT at address 0002:0000", "",
                                   "Hit any key to return to system"});
  bool shown = waitForScreen(tmux, [&](const TmuxScreen& s) { return screenIs(s, expected); }, screen);
  ASSERT_TRUE(shown) << screen.text();
  EXPECT_TRUE(cursorAt(screen, 31, 20, false)) << screen.text();
  pid_t program = programPid(tmux);
  ASSERT_GT(program, 0);
  EXPECT_TRUE(waitUntilBlocked(program)) << "ended without waiting for a key";
  sendLiteral(tmux, "x");
  EXPECT_EQ(waitForExit(tmux), 1);
  screen = captureScreen(tmux);
  expected.push_back("");
  EXPECT_TRUE(screenIs(screen, expected)) << screen.text();
  EXPECT_TRUE(cursorAt(screen, 0, 21, true)) << screen.text();
  expectTerminalRestored();
}

TEST_F(TerminalRun, SigtermDuringQuestionRestoresTerminal) {
  ASSERT_NO_FATAL_FAILURE(typeAbcAtFirstPrompt());
  pid_t program = programPid(tmux);
  ASSERT_GT(program, 0);
  kill(program, SIGTERM);
  EXPECT_EQ(waitForExit(tmux), 143);
  expectTerminalRestored();
  screen = captureScreen(tmux);
  EXPECT_EQ(screen.lines[4], "Enter a Name for the LISP File: <HINGECUT>: abc") << screen.text();
  EXPECT_TRUE(screen.cursorVisible);
}

TEST_F(TerminalRun, SigintDuringQuestionIsTheBreakKey) {
  ASSERT_NO_FATAL_FAILURE(typeAbcAtFirstPrompt());
  pid_t program = programPid(tmux);
  ASSERT_GT(program, 0);
  kill(program, SIGINT);
  bool shown = waitForScreen(tmux, [](const TmuxScreen& s) {
    return s.lines[4] == "Enter a Name for the LISP File: <HINGECUT>: abc*Break*" &&
           s.lines[5] == "Hit any key to return to system";
  }, screen);
  ASSERT_TRUE(shown) << screen.text();
  EXPECT_TRUE(waitUntilBlocked(program));  // keys before the prompt's pause ends are thrown away
  sendKey(tmux, "Enter");
  EXPECT_EQ(waitForExit(tmux), 130);
  expectTerminalRestored();
}

// SIGWINCH repaints the whole screen from the model: wipe the terminal behind the program's
// back, then resize, and everything must be shown again.
TEST_F(TerminalRun, ResizeRepaintsWholeScreen) {
  ASSERT_NO_FATAL_FAILURE(typeAbcAtFirstPrompt());
  int terminal = open(paneTerminal(tmux).c_str(), O_WRONLY | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  ASSERT_EQ(write(terminal, "\x1b[H\x1b[2J", 7), 7);
  close(terminal);
  ASSERT_TRUE(waitForScreen(tmux, [](const TmuxScreen& s) { return screenIs(s, {}); }, screen));
  runTmux(tmux, {"resize-window", "-t", "hc", "-x", "100", "-y", "30"});
  std::vector<std::string> expected = firstDialogueLines(5);
  expected[4] += " abc";
  bool shown = waitForScreen(tmux, [&](const TmuxScreen& s) {
    return screenIs(s, expected) && cursorAt(s, 47, 4, true);
  }, screen);
  EXPECT_TRUE(shown) << screen.text();
  sendKey(tmux, "Escape");  // the line entry still works after the repaint
  expected[4] = "Enter a Name for the LISP File: <HINGECUT>:";
  shown = waitForScreen(tmux, [&](const TmuxScreen& s) {
    return screenIs(s, expected) && cursorAt(s, 44, 4, true);
  }, screen);
  EXPECT_TRUE(shown) << screen.text();
}

}  // namespace
