// The real program in a real terminal (tmux): what the screen shows, the terminal given back at
// every end, error reports with their key prompt, and ends by signal; then terminals that are not
// a UTF-8 xterm of 80 x 25: other locales, TERM=dumb, small and resized windows, the scrollback.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>

#include "writers/routine_file.h"
#include "program_run.h"
#include "tmux_harness.h"

namespace {

class TerminalRun : public testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
    ASSERT_TRUE(startInTmux(tmux, dir.path()));
  }

  // Waits until prompt 1 shows with the cursor after it.
  void waitForFirstPrompt() {
    bool shown = waitForScreen(
        tmux,
        [](const TmuxScreen& s) {
          return s.lines[4] == "Enter a Name for the LISP File: <HINGECUT>:" && cursorAt(s, 44, 4, true);
        },
        screen);
    ASSERT_TRUE(shown) << screen.text();
  }

  // "abc" typed at the first question, the cursor shown after it.
  void typeAbcAtFirstPrompt() {
    ASSERT_NO_FATAL_FAILURE(waitForFirstPrompt());
    sendLiteral(tmux, "abc");
    ASSERT_TRUE(waitForScreen(
        tmux, [](const TmuxScreen& s) { return cursorAt(s, 47, 4, true); }, screen))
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

// A session torn down while the program waits at a question (as every test that fails half-way
// does) ends it by the hangup, and the teardown returns only once it has ended: no program
// outlives its test, whatever shell or job it ran in.
TEST(TerminalTeardown, TheSessionGoesOnlyOnceItsProgramsHaveEnded) {
  if (!tmuxAvailable()) FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
  for (bool inAShell : {false, true}) {
    SCOPED_TRACE(inAShell ? "a job of an interactive shell, stopped" : "the program alone");
    TempDir dir;
    pid_t program = -1;
    {
      TmuxSession tmux;
      TmuxScreen screen;
      if (inAShell) {
        ASSERT_TRUE(startShellInTmux(tmux, dir.path()));
        typeCommand(tmux, "$HC");
        ASSERT_TRUE(waitForText(tmux, prompts[0].substr(0, 30), screen)) << screen.text();
        program = programPid(tmux);
        sendKey(tmux, "C-z");
        ASSERT_TRUE(waitUntil([&] { return processState(program) == 'T'; }));
      } else {
        ASSERT_TRUE(startInTmux(tmux, dir.path()));
        program = programPid(tmux);
      }
      ASSERT_EQ(processName(program), "hingecut");
    }
    char state = processState(program);
    EXPECT_TRUE(state == '?' || state == 'Z') << "the program still runs: state " << state;
  }
}

TEST_F(TerminalRun, StartShowsTitleNoticeRuleAndFirstPrompt) {
  waitForFirstPrompt();
  std::vector<std::string> expected = firstDialogueLines(5);
  EXPECT_TRUE(screenIs(screen, expected)) << screen.text();
}

TEST_F(TerminalRun, EightEntersShowSixteenLinesAndPromptNine) {
  waitForFirstPrompt();
  pressEnter(tmux, 8);
  bool shown = waitForScreen(
      tmux, [](const TmuxScreen& s) { return screenIs(s, dialogueLines()) && cursorAt(s, 57, 16, true); }, screen);
  EXPECT_TRUE(shown) << screen.text();
}

// The last clear leaves the screen blank; standard error, the terminal here, then names the file.
TEST_F(TerminalRun, NormalEndLeavesBlankScreenButForTheFileWrittenAndTerminalAsFound) {
  waitForFirstPrompt();
  pressEnter(tmux, 9);
  EXPECT_EQ(waitForExit(tmux), 0);
  screen = captureScreen(tmux);
  std::vector<std::string> told = terminalRows(filesWrittenLine(dir.path(), {"HINGECUT.LSP"}));
  EXPECT_TRUE(screenIs(screen, told)) << screen.text();
  EXPECT_TRUE(cursorAt(screen, 0, static_cast<int>(told.size()), true)) << screen.text();
  expectTerminalRestored();
  EXPECT_TRUE(fileExists(dir.file("HINGECUT.LSP")));
}

TEST_F(TerminalRun, ErrorReportWaitsForOneKeyThenEnds) {
  waitForFirstPrompt();
  sendLiteral(tmux, "nosuch\\door");
  pressEnter(tmux, 9);
  std::vector<std::string> expected = dialogueLines();
  expected[4] += " nosuch\\door";
  expected.insert(expected.end(), {"", "Path not found in module HINGECUT at address 0002:0000", "",
                                   "Hit any key to return to system"});
  bool shown = waitForScreen(
      tmux, [&](const TmuxScreen& s) { return screenIs(s, expected); }, screen);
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
  bool shown = waitForScreen(
      tmux,
      [](const TmuxScreen& s) {
        return s.lines[4] == "Enter a Name for the LISP File: <HINGECUT>: abc*Break*" &&
               s.lines[5] == "Hit any key to return to system";
      },
      screen);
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
  ASSERT_TRUE(waitForScreen(
      tmux, [](const TmuxScreen& s) { return screenIs(s, {}); }, screen));
  runTmux(tmux, {"resize-window", "-t", "hc", "-x", "100", "-y", "30"});
  std::vector<std::string> expected = firstDialogueLines(5);
  expected[4] += " abc";
  bool shown = waitForScreen(
      tmux, [&](const TmuxScreen& s) { return screenIs(s, expected) && cursorAt(s, 47, 4, true); }, screen);
  EXPECT_TRUE(shown) << screen.text();
  sendKey(tmux, "Escape");  // the line entry still works after the repaint
  expected[4] = "Enter a Name for the LISP File: <HINGECUT>:";
  shown = waitForScreen(
      tmux, [&](const TmuxScreen& s) { return screenIs(s, expected) && cursorAt(s, 44, 4, true); }, screen);
  EXPECT_TRUE(shown) << screen.text();
}

// --- Terminals of other kinds and sizes ---

class OtherTerminal : public testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
  }
  void start(int columns, int rows, const std::string& environment = "LANG=C.UTF-8") {
    ASSERT_TRUE(startInTmux(tmux, dir.path(), columns, rows, environment));
  }
  bool waitFor(const std::function<bool(const TmuxScreen&)>& wanted) { return waitForScreen(tmux, wanted, screen); }
  void sendBytes(const std::vector<std::string>& hexBytes) {
    std::vector<std::string> arguments = {"send-keys", "-t", "hc", "-H"};
    arguments.insert(arguments.end(), hexBytes.begin(), hexBytes.end());
    runTmux(tmux, arguments);
  }

  TempDir dir;
  TmuxSession tmux;
  TmuxScreen screen;
};

// Each row of `lines` cut to `columns` characters (UTF-8 aware), and only the first `rows` rows.
std::vector<std::string> clipped(const std::vector<std::string>& lines, size_t columns, size_t rows) {
  std::vector<std::string> result;
  for (size_t row = 0; row < lines.size() && row < rows; ++row) {
    std::string cut;
    size_t characters = 0;
    for (char c : lines[row]) {
      bool starts = (static_cast<uint8_t>(c) & 0xC0) != 0x80;
      if (starts && ++characters > columns) break;
      cut += c;
    }
    result.push_back(cut);
  }
  return result;
}

std::string rule40(size_t count) {
  std::string line;
  for (size_t i = 0; i < count; ++i) line += "\u2500";
  return line;
}

// The screen of W = 40 after "abc" at the first question: the rule and the prompt take two rows.
std::vector<std::string> narrowLinesWithAbc() {
  return {"HINGECUT.LSP - Installation Program.",     makersNotice, rule40(40), rule40(39), "",
          "Enter a Name for the LISP File: <HINGECU", "T>: abc"};
}

// The screen's size at the 43-row edge: 42 terminal rows give 25, 43 and 44 give 43. The routine
// sent to CON scrolls the window (every row but the last, the label row, which stays blank) until
// an overflow stops it with a report; the window then holds the last rows of what a redirected
// run of the same answers writes, and the key prompt.
TEST_F(OtherTerminal, RoutineToConScrollsTheWindowAboveTheLabelRow) {
  const std::vector<std::string> answers = {"con", "", "", "", "", "", "1E400", "", ""};
  TempDir batch;
  ProgramRun reference = runProgram(batch.path(), answersFile(answers));
  ASSERT_EQ(reference.exitStatus, 1);
  // Each row as the terminal shows it, a line over 80 on two.
  std::vector<std::string> written = terminalRows(reference.output + "\r\nHit any key to return to system");
  for (std::string& row : written)
    if (row == std::string(79, '\xC4')) row = rule();
  for (int terminalRows : {42, 43, 44}) {
    SCOPED_TRACE(std::to_string(terminalRows) + " terminal rows");
    TempDir here;
    TmuxSession pane;
    ASSERT_TRUE(startInTmux(pane, here.path(), 80, terminalRows));
    for (const std::string& answer : answers) {
      sendLiteral(pane, answer);
      sendKey(pane, "Enter");
    }
    size_t windowRows = terminalRows >= 43 ? 42 : 24;
    std::vector<std::string> expected(written.end() - static_cast<long>(windowRows), written.end());
    expected.resize(static_cast<size_t>(terminalRows));
    TmuxScreen last;
    bool shown = waitForScreen(
        pane, [&](const TmuxScreen& s) { return s.lines == expected; }, last);
    EXPECT_TRUE(shown) << last.text();
    EXPECT_TRUE(cursorAt(last, 31, static_cast<int>(windowRows) - 1, false)) << last.text();
    ASSERT_TRUE(waitUntilBlocked(programPid(pane)));
    sendKey(pane, "Enter");
    EXPECT_EQ(waitForExit(pane), 1);
  }
}

TEST_F(OtherTerminal, SmallWindowsShowTheScreensFirstColumnsNeverWrapped) {
  struct {
    int columns, rows;
  } sizes[] = {{30, 12}, {39, 20}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
    TempDir runDir;
    TmuxSession run;
    ASSERT_TRUE(startInTmux(run, runDir.path(), size.columns, size.rows));
    ASSERT_TRUE(waitForScreen(
        run, [](const TmuxScreen& s) { return s.lines[6] == "T>:" && s.cursorVisible; }, screen))
        << screen.text();
    sendLiteral(run, "abc");
    std::vector<std::string> expected = clipped(narrowLinesWithAbc(), static_cast<size_t>(size.columns), 99);
    bool shown = waitForScreen(
        run, [&](const TmuxScreen& s) { return screenIs(s, expected) && cursorAt(s, 7, 6, true); }, screen);
    EXPECT_TRUE(shown) << screen.text();
  }
}

TEST_F(OtherTerminal, CursorInAColumnBeyondANarrowWindowIsHiddenAndShownAgainWhenItComesBack) {
  start(30, 12);
  ASSERT_TRUE(waitFor([](const TmuxScreen& s) { return s.lines[6] == "T>:" && s.cursorVisible; })) << screen.text();
  sendLiteral(tmux, "abcdefghijklmnopqrstuvwxyz");  // the cursor goes to column 31 of 40
  ASSERT_TRUE(waitFor([](const TmuxScreen& s) {
    return s.lines[6] == "T>: abcdefghijklmnopqrstuvwxyz" && !s.cursorVisible;
  })) << screen.text();
  sendKey(tmux, "Left");
  EXPECT_TRUE(waitFor([](const TmuxScreen& s) { return cursorAt(s, 29, 6, true); })) << screen.text();
}

TEST_F(OtherTerminal, GrowingASmallWindowShowsTheWholeScreen) {
  start(30, 12);
  ASSERT_TRUE(waitFor([](const TmuxScreen& s) { return s.lines[6] == "T>:" && s.cursorVisible; })) << screen.text();
  sendLiteral(tmux, "abc");
  ASSERT_TRUE(waitFor([](const TmuxScreen& s) { return cursorAt(s, 7, 6, true); })) << screen.text();
  runTmux(tmux, {"resize-window", "-t", "hc", "-x", "60", "-y", "20"});
  tmux.rows = 20;
  EXPECT_TRUE(waitFor([](const TmuxScreen& s) { return screenIs(s, narrowLinesWithAbc()) && cursorAt(s, 7, 6, true); }))
      << screen.text();
}

TEST_F(OtherTerminal, ResizeMidAnswerClipsThenRepaintsEverythingAndTheAnswerGoesOn) {
  start(80, 25);
  ASSERT_TRUE(waitFor([](const TmuxScreen& s) { return cursorAt(s, 44, 4, true); })) << screen.text();
  sendKey(tmux, "Enter");
  sendLiteral(tmux, "abc");
  std::vector<std::string> expected = firstDialogueLines(7);
  expected[6] += " abc";
  ASSERT_TRUE(waitFor([&](const TmuxScreen& s) { return screenIs(s, expected) && cursorAt(s, 57, 6, true); }))
      << screen.text();

  runTmux(tmux, {"resize-window", "-t", "hc", "-x", "60", "-y", "20"});
  tmux.rows = 20;
  std::vector<std::string> small = clipped(expected, 60, 20);
  EXPECT_TRUE(waitFor([&](const TmuxScreen& s) { return screenIs(s, small) && cursorAt(s, 57, 6, true); }))
      << screen.text();

  runTmux(tmux, {"resize-window", "-t", "hc", "-x", "80", "-y", "25"});
  tmux.rows = 25;
  EXPECT_TRUE(waitFor([&](const TmuxScreen& s) { return screenIs(s, expected) && cursorAt(s, 57, 6, true); }))
      << screen.text();
  sendLiteral(tmux, "d");
  sendKey(tmux, "Enter");
  expected[6] += "d";
  expected.push_back("Enter LAYER Name for Door Leaf and Jambs:  <CURRENT>:");
  EXPECT_TRUE(waitFor([&](const TmuxScreen& s) { return screenIs(s, expected) && cursorAt(s, 54, 7, true); }))
      << screen.text();
}

// A cursor that the shell's last program left hidden is shown while the program waits for a key,
// and in the terminal's own shape at the end.
TEST_F(OtherTerminal, ACursorHiddenBeforeTheRunIsShownWhileAKeyIsAwaited) {
  tmux.printedBefore = "\\033[?25l";  // sh's echo sends ESC [ ? 25 l
  start(80, 25);
  ASSERT_TRUE(waitFor([](const TmuxScreen& s) { return cursorAt(s, 44, 4, true); })) << screen.text();
  pressEnter(tmux, 9);
  ASSERT_EQ(waitForExit(tmux), 0);
  screen = captureScreen(tmux);
  EXPECT_TRUE(cursorAt(screen, 0, 1, true)) << screen.text();  // below the line naming the file
}

TEST_F(OtherTerminal, ClearsKeepWhatWasShownBeforeAndTheDialogueInTheScrollback) {
  tmux.printedBefore = "output from before the run";
  start(80, 25);
  ASSERT_TRUE(waitFor([](const TmuxScreen& s) { return cursorAt(s, 44, 4, true); })) << screen.text();
  pressEnter(tmux, 9);
  ASSERT_EQ(waitForExit(tmux), 0);
  screen = captureScreen(tmux);
  std::vector<std::string> told = terminalRows(filesWrittenLine(dir.path(), {"HINGECUT.LSP"}));
  EXPECT_TRUE(screenIs(screen, told)) << screen.text();
  EXPECT_TRUE(cursorAt(screen, 0, static_cast<int>(told.size()), true)) << screen.text();
  std::vector<std::string> history = captureHistory(tmux);
  auto count = [&](const std::string& line) { return std::count(history.begin(), history.end(), line); };
  EXPECT_EQ(count("output from before the run"), 1);
  std::vector<std::string> dialogue = dialogueLines();
  for (const std::string& line : dialogue)
    if (!line.empty()) {
      EXPECT_EQ(count(line), 1) << "in the scrollback once: " << line;
    }
  auto title = std::find(history.begin(), history.end(), dialogue[0]);
  ASSERT_NE(title, history.end());
  EXPECT_TRUE(std::equal(dialogue.begin(), dialogue.end(), title)) << "the dialogue as it was shown";
}

// `hingecut < answers.txt` at a terminal never waits for a key: the screen goes out before the
// last clear all the same, so the scrollback holds the whole dialogue, answers echoed.
TEST_F(OtherTerminal, AnAnswersFileLeavesTheWholeDialogueInTheScrollback) {
  writeFile(dir.file("answers.txt"), answersFile(answersFor("door")));
  tmux.redirection = "< answers.txt";
  tmux.readyText.clear();
  start(80, 25);
  ASSERT_EQ(waitForExit(tmux), 0);
  screen = captureScreen(tmux);
  EXPECT_TRUE(screenIs(screen, terminalRows(filesWrittenLine(dir.path(), {"DOOR.LSP"})))) << screen.text();
  std::vector<std::string> dialogue = dialogueLines();
  dialogue[4] += " door";
  std::vector<std::string> history = captureHistory(tmux);
  auto title = std::find(history.begin(), history.end(), dialogue[0]);
  ASSERT_NE(title, history.end());
  ASSERT_GE(history.end() - title, static_cast<long>(dialogue.size()));
  EXPECT_TRUE(std::equal(dialogue.begin(), dialogue.end(), title)) << "the dialogue as it was shown";
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), routineFor("door"));
}

TEST_F(OtherTerminal, EndsBySignalLeaveTheCursorAtColumn1OfTheRowBelow) {
  for (int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    TempDir runDir;
    TmuxSession run;
    ASSERT_TRUE(startInTmux(run, runDir.path()));
    ASSERT_TRUE(waitForScreen(
        run, [](const TmuxScreen& s) { return cursorAt(s, 44, 4, true); }, screen));
    sendLiteral(run, "abc");
    ASSERT_TRUE(waitForScreen(
        run, [](const TmuxScreen& s) { return cursorAt(s, 47, 4, true); }, screen));
    pid_t program = programPid(run);
    ASSERT_GT(program, 0);
    kill(program, signalNumber);
    EXPECT_EQ(waitForExit(run), 128 + signalNumber);
    screen = captureScreen(run);
    EXPECT_EQ(screen.lines[4], "Enter a Name for the LISP File: <HINGECUT>: abc") << screen.text();
    EXPECT_TRUE(cursorAt(screen, 0, 5, true)) << screen.text();
  }
}

TEST_F(OtherTerminal, EscThenEnterInOneReadIsAltEnterAndChangesNothing) {
  start(80, 25);
  ASSERT_TRUE(waitFor([](const TmuxScreen& s) { return cursorAt(s, 44, 4, true); })) << screen.text();
  sendLiteral(tmux, "abc");
  sendBytes({"1b", "0d"});
  sendLiteral(tmux, "d");
  EXPECT_TRUE(waitFor([](const TmuxScreen& s) {
    return cursorAt(s, 48, 4, true) && s.lines[4] == "Enter a Name for the LISP File: <HINGECUT>: abcd" &&
           s.lines[6].empty();
  })) << screen.text();
}

// Answers typed in a locale without UTF-8 arrive as Latin-1 bytes; the screen shows ASCII only.
TEST_F(OtherTerminal, LocaleWithoutUtf8ShowsAsciiOnlyAndTakesLatin1Keys) {
  start(80, 25, "LANG=C");
  // tmux gives the rows and the cursor in two answers: the test waits for both to agree.
  EXPECT_TRUE(waitFor([](const TmuxScreen& s) {
    return cursorAt(s, 44, 4, true) && s.lines[2] == std::string(79, '-');
  })) << screen.text();
  sendKey(tmux, "Enter");
  sendLiteral(tmux, "W");
  sendBytes({"e9", "80", "a0", "fc"});  // é, a C1 byte (no character: refused), no-break space, ü
  ASSERT_TRUE(waitFor([](const TmuxScreen& s) {
    return cursorAt(s, 58, 6, true) && s.lines[6] == "Enter LAYER Name for Walls:                <CURRENT>: We u";
  })) << screen.text();
  for (const std::string& line : screen.lines)
    for (char c : line) EXPECT_LT(static_cast<uint8_t>(c), 0x80) << line;
  pressEnter(tmux, 8);
  ASSERT_EQ(waitForExit(tmux), 0);
  // The answer is the code page 437 text, whatever the locale it was typed in.
  EXPECT_EQ(readFile(dir.file("HINGECUT.LSP")),
            batchRoutine({"", "W\x82\xFF\x81", "", "", "", "", "", "", ""}, "HINGECUT.LSP"));
  EXPECT_NE(readFile(dir.file("HINGECUT.LSP")).find("\"W\x82\xFF\x81\""), std::string::npos);
}

// TERM=dumb in a Latin-1 locale: the terminal hands over each typed line, and its bytes above 0x7F
// are the Latin-1 characters typed, as at any other terminal in that locale: é is code page 437
// 0x82 (not Θ, 0xE9), § and ¶ are characters (not Ctrl+U and Ctrl+T), a C1 byte is refused.
TEST_F(OtherTerminal, DumbTerminalInALatin1LocaleTakesLatin1Characters) {
  start(80, 25, "TERM=dumb LANG=C");
  sendLiteral(tmux, "door");
  sendKey(tmux, "Enter");
  ASSERT_TRUE(waitFor([](const TmuxScreen& s) {
    return std::any_of(s.lines.begin(), s.lines.end(),
                       [](const std::string& line) { return line.rfind("Enter LAYER Name for Walls:", 0) == 0; });
  })) << screen.text();
  sendLiteral(tmux, "W");
  sendBytes({"e9", "a7", "b6", "80", "fc"});  // é § ¶, a C1 byte, ü
  sendKey(tmux, "Enter");
  pressEnter(tmux, 7);
  ASSERT_EQ(waitForExit(tmux), 0) << captureScreen(tmux).text();
  std::vector<std::string> answers = {"door", "W", "", "", "", "", "", "", ""};
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), routineWithEnteredAnswer(answers, 1, "W\x82\x15\x14\x81", "DOOR.LSP"));
}

TEST_F(OtherTerminal, DumbTerminalIsUsedAsRedirectedInputAndOutput) {
  start(80, 25, "TERM=dumb LANG=C.UTF-8");
  ASSERT_TRUE(waitFor([](const TmuxScreen& s) {
    return std::find(s.lines.begin(), s.lines.end(), "Enter a Name for the LISP File: <HINGECUT>:") != s.lines.end();
  })) << screen.text();
  EXPECT_NE(screen.lines[0].find("cannot place the cursor"), std::string::npos) << screen.text();
  sendLiteral(tmux, "door");
  pressEnter(tmux, 9);
  ASSERT_EQ(waitForExit(tmux), 0);
  EXPECT_EQ(sttyAfter(tmux), sttyBefore(tmux));
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), batchRoutine({"door", "", "", "", "", "", "", "", ""}, "DOOR.LSP"));
}

}  // namespace
