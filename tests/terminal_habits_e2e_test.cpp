// The real program meeting a Linux terminal's habits (tmux): keys typed before it starts, a
// terminal that cannot place the cursor, standard output redirected while typing at the terminal,
// and a paste that runs past the longest answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "tmux_harness.h"

namespace {

const std::string firstPrompt = "Enter a Name for the LISP File: <HINGECUT>:";
const std::string secondPrompt = "Enter LAYER Name for Walls:                <CURRENT>:";

bool cursorAt(const TmuxScreen& screen, int x, int y) {
  return screen.cursorX == x && screen.cursorY == y && screen.cursorVisible;
}

class TerminalHabits : public testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }
  bool waitFor(const std::function<bool(const TmuxScreen&)>& wanted) { return waitForScreen(tmux, wanted, screen); }
  void enters(int count) {
    for (int i = 0; i < count; ++i) sendKey(tmux, "Enter");
  }

  TempDir dir;
  TmuxSession tmux;
  TmuxScreen screen;
};

// Keys typed while the shell has not started the program yet wait in the terminal's cooked input,
// which turns the Enter key's CR into LF; the program takes them as typed, Enter included.
TEST_F(TerminalHabits, KeysTypedBeforeTheStartAreTheFirstAnswerEnterIncluded) {
  tmux.gated = true;
  ASSERT_TRUE(startInTmux(tmux, dir.path()));
  sendLiteral(tmux, "door");
  sendKey(tmux, "Enter");
  // The terminal echoed them: they wait in its input queue.
  ASSERT_TRUE(waitForText(tmux, "door", screen)) << screen.text();
  ASSERT_TRUE(openGate(tmux));
  ASSERT_TRUE(waitFor([](const TmuxScreen& s) {
    return s.lines[4] == firstPrompt + " door" && s.lines[6] == secondPrompt && cursorAt(s, 54, 6);
  })) << screen.text();
  enters(8);
  EXPECT_EQ(waitForExit(tmux), 0);
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), routineFor("door"));
}

}  // namespace
