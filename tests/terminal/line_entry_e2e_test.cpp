// The line editor in a real terminal (tmux): answers typed with editing keys give the same files as
// an answers file, Ctrl+C at a question is the break, Ctrl+T shows the key labels on row 25.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "tmux_harness.h"

namespace {

const char* const firstPrompt = "Enter a Name for the LISP File: <HINGECUT>:";

// One step of typing: literal text, or a tmux key name.
struct Typing {
  bool literal;
  std::string what;
};
Typing t(const std::string& text) { return Typing{true, text}; }
Typing k(const std::string& keyName) { return Typing{false, keyName}; }

// Each answer, and how it is typed; the line shown before Enter must be the answer.
struct TypedAnswer {
  std::string answer;
  std::vector<Typing> typing;
};

const std::vector<TypedAnswer> typedAnswers = {
    {"door", {t("dxor"), k("Left"), k("Left"), k("Left"), k("DC"), k("IC"), t("o"), k("Enter")}},
    {"WALLS", {t("WALLSXX"), k("BSpace"), k("BSpace"), k("Enter")}},
    {"DOORS", {t("ROOD"), k("Home"), t("DOORS"), k("Enter")}},
    {"ARCS", {t("garbage")}},  // then Esc, typed on its own (a lone Esc needs its pause)
    {"1", {t("x 1"), k("C-Left"), k("BSpace"), k("BSpace"), k("End"), k("Enter")}},
    {"3", {t("34"), k("C-Left"), k("C-Right"), k("BSpace"), k("PPage"), k("Up"), k("F1"), k("Enter")}},
    {"45", {t("4"), k("Tab"), k("Home"), k("Right"), k("C-End"), t("5"), k("Enter")}},
    {"60", {t("6"), k("Right"), k("BSpace"), t("0"), k("Enter")}},
    {"Y", {t("y"), k("Left"), t("Y"), k("Enter")}},
};

class LineEntryTerminal : public testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
    ASSERT_TRUE(startInTmux(tmux, dir.path()));
    ASSERT_TRUE(waitForScreen(
        tmux,
        [](const TmuxScreen& s) {
          return s.lines.size() > 4 && s.lines[4] == firstPrompt && s.cursorX == 44 && s.cursorY == 4;
        },
        screen))
        << screen.text();
  }

  void type(const std::vector<Typing>& typing) {
    for (const Typing& step : typing) step.literal ? sendLiteral(tmux, step.what) : sendKey(tmux, step.what);
  }

  // Waits until some row ends with `ending`.
  bool waitForRowEnding(const std::string& ending) {
    return waitForScreen(
        tmux,
        [&](const TmuxScreen& s) {
          for (const std::string& line : s.lines)
            if (line.size() >= ending.size() && line.compare(line.size() - ending.size(), ending.size(), ending) == 0)
              return true;
          return false;
        },
        screen);
  }

  TempDir dir;
  TmuxSession tmux;
  TmuxScreen screen;
};

TEST_F(LineEntryTerminal, AnswersTypedWithEditingKeysWriteTheSameFilesAsAnAnswersFile) {
  std::string answersFile;
  for (const TypedAnswer& typed : typedAnswers) {
    type(typed.typing);
    if (typed.answer == "ARCS") {
      ASSERT_TRUE(waitForRowEnding("Door Swing Arc:       <CURRENT>: garbage")) << screen.text();
      sendKey(tmux, "Escape");
      ASSERT_TRUE(waitForRowEnding("Door Swing Arc:       <CURRENT>:")) << screen.text();
      type({t("ARCS"), k("Enter")});
    }
    answersFile += typed.answer + "\n";
  }
  ASSERT_EQ(waitForExit(tmux), 0) << captureScreen(tmux).text();

  TempDir batch;
  ProgramRun run = runProgram(batch.path(), answersFile);
  ASSERT_EQ(run.exitStatus, 0);
  std::vector<std::string> names = listDirectory(batch.path());
  ASSERT_EQ(names, (std::vector<std::string>{"DOOR.LSP", "DOORSIZE.MNU"}));
  for (const std::string& name : names) EXPECT_EQ(readFile(dir.file(name)), readFile(batch.file(name))) << name;
}

TEST_F(LineEntryTerminal, CtrlCAtAQuestionIsTheBreakWithTheKeyPromptAndNoFile) {
  sendLiteral(tmux, "door");
  sendKey(tmux, "Enter");
  sendLiteral(tmux, "abc");
  sendKey(tmux, "Left");
  sendKey(tmux, "C-c");
  ASSERT_TRUE(waitForScreen(
      tmux,
      [](const TmuxScreen& s) {
        return s.lines[6] == "Enter LAYER Name for Walls:                <CURRENT>: abc*Break*" &&
               s.lines[7] == "Hit any key to return to system";
      },
      screen))
      << screen.text();
  EXPECT_TRUE(waitUntilBlocked(programPid(tmux)));  // keys before the prompt's pause ends are thrown away
  screen = captureScreen(tmux);
  EXPECT_TRUE(screen.cursorX == 31 && screen.cursorY == 7 && !screen.cursorVisible)
      << "the cursor waits just after the key prompt, at " << screen.cursorX << "," << screen.cursorY;
  sendLiteral(tmux, "x");
  EXPECT_EQ(waitForExit(tmux), 130);
  for (const std::string& name : listDirectory(dir.path())) EXPECT_EQ(name.find(".LSP"), std::string::npos) << name;
}

// The glyphs of the bytes 0x01 to 0x1F typed at a UTF-8 terminal are characters: each is entered
// as its byte between its neighbours and shown as the glyph typed, not taken for the editing key
// of that byte (♪ is no Enter, ♥ no break, § and ← erase nothing), and the answers after it stay
// where they are. ◙, ♪ and → (0x0A, 0x0D, 0x1A) are refused with a beep. An answers file with the
// same line writes the same routine.
TEST_F(LineEntryTerminal, GlyphsOfControlBytesTypedAreEnteredAsCharacters) {
  ASSERT_EQ(controlGlyphs.size(), 31u);
  std::string typed = "A", entered = "A", shown = "A";
  for (uint8_t byte = 0x01; byte <= 0x1F; ++byte) {
    std::string neighbour(1, static_cast<char>(byte < 0x1B ? 'A' + byte : 'a' + byte - 0x1B));
    bool refused = byte == 0x0A || byte == 0x0D || byte == 0x1A;
    typed += controlGlyphs[byte - 1] + neighbour;
    entered += (refused ? "" : std::string(1, static_cast<char>(byte))) + neighbour;
    shown += (refused ? "" : controlGlyphs[byte - 1]) + neighbour;
  }
  ASSERT_EQ(entered.size(), 60u);  // 28 characters and their 32 neighbours
  sendLiteral(tmux, "door");
  sendKey(tmux, "Enter");
  sendLiteral(tmux, typed);
  // The prompt's 54 characters and the first 26 of the answer fill row 7; the rest goes on below.
  const std::string prompt = "Enter LAYER Name for Walls:                <CURRENT>: ";
  ASSERT_TRUE(waitForScreen(
      tmux,
      [&](const TmuxScreen& s) {
        return s.lines.size() > 7 && (s.lines[6] + s.lines[7]) == prompt + shown && s.cursorY == 7 && s.cursorX == 34;
      },
      screen))
      << screen.text();
  sendKey(tmux, "Enter");
  sendLiteral(tmux, "LEAF");
  pressEnter(tmux, 7);
  ASSERT_EQ(waitForExit(tmux), 0) << captureScreen(tmux).text();
  std::vector<std::string> answers = {"door", typed, "LEAF", "", "", "", "", "", ""};
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), routineWithEnteredAnswer(answers, 1, entered, "DOOR.LSP"));
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), batchRoutine(answers, "DOOR.LSP")) << "typed and from a file alike";
}

TEST_F(LineEntryTerminal, CtrlTShowsAndHidesTheKeyLabelsOnRow25) {
  std::string labels;
  for (int label = 1; label <= 10; ++label) labels += std::to_string(label) + (label < 10 ? "       " : "");
  sendLiteral(tmux, "ab");
  sendKey(tmux, "Left");
  sendKey(tmux, "C-t");
  ASSERT_TRUE(waitForScreen(
      tmux,
      [&](const TmuxScreen& s) {
        return s.lines.size() == 25 && s.lines[24] == labels && s.cursorX == 45 && s.cursorY == 4;
      },
      screen))
      << screen.text();
  EXPECT_EQ(screen.lines[4], std::string(firstPrompt) + " ab");
  sendKey(tmux, "C-t");
  ASSERT_TRUE(waitForScreen(
      tmux,
      [](const TmuxScreen& s) {
        return s.lines.size() == 25 && s.lines[24].empty() && s.cursorX == 45 && s.cursorY == 4;
      },
      screen))
      << screen.text();
}

}  // namespace
