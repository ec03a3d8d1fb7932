// The real program meeting a Linux terminal's habits (tmux): keys typed before it starts, a
// terminal that cannot place the cursor, standard output redirected while typing at the terminal,
// and a paste that runs past the longest answer.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program_run.h"
#include "tmux_harness.h"
#include "writers/routine_file.h"

namespace {

const std::string firstPrompt = "Enter a Name for the LISP File: <HINGECUT>:";
const std::string secondPrompt = "Enter LAYER Name for Walls:                <CURRENT>:";
const std::string thirdPrompt = "Enter LAYER Name for Door Leaf and Jambs:  <CURRENT>:";

class TerminalHabits : public testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
  }
  bool waitFor(const std::function<bool(const TmuxScreen&)>& wanted) { return waitForScreen(tmux, wanted, screen); }
  // Waits until a row shows the prompt of `question` (0 for the first), as a terminal that echoes
  // keys itself shows it before the answer is typed.
  bool waitForPrompt(size_t question) {
    std::string prompt = prompts[question];
    prompt.pop_back();  // tmux drops the trailing blank
    return waitFor(
        [&](const TmuxScreen& s) { return std::find(s.lines.begin(), s.lines.end(), prompt) != s.lines.end(); });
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
  pressEnter(tmux, 8);
  EXPECT_EQ(waitForExit(tmux), 0);
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), routineFor("door"));
}

// TERM=dumb (Emacs's shell buffer runs programs so): the terminal edits and echoes each line
// itself. The program's lines come in the locale's characters, a typed line is not written a
// second time, and the sequence an arrow key sends is dropped with a beep, not read as Esc.
TEST_F(TerminalHabits, ATerminalWithoutCursorAddressingShowsEachLineOnceInItsCharacters) {
  ASSERT_TRUE(startInTmux(tmux, dir.path(), 80, 25, "TERM=dumb LANG=C.UTF-8"));
  sendLiteral(tmux, "door");
  sendKey(tmux, "Enter");
  // The terminal echoes keys as they come: the next line is typed once its prompt is shown, as a
  // user types it, or its echo could land before the prompt.
  ASSERT_TRUE(waitForPrompt(1)) << screen.text();
  sendLiteral(tmux, "ab");
  sendKey(tmux, "Left");
  sendLiteral(tmux, "c");
  sendKey(tmux, "Enter");
  // Below the line on standard error, the transcript with the terminal's own echo of the keys.
  std::vector<std::string> expected = {"HINGECUT.LSP - Installation Program.",
                                       makersNotice,
                                       rule(),
                                       "",
                                       firstPrompt + " door",
                                       "",
                                       secondPrompt + " ab^[[Dc",
                                       thirdPrompt};
  EXPECT_TRUE(waitFor([&](const TmuxScreen& s) {
    auto title = std::find(s.lines.begin(), s.lines.end(), expected[0]);
    return s.lines.end() - title >= static_cast<long>(expected.size()) &&
           std::equal(expected.begin(), expected.end(), title);
  })) << screen.text();
  sendKey(tmux, "Enter");
  for (size_t question = 3; question < prompts.size(); ++question) {
    ASSERT_TRUE(waitForPrompt(question)) << screen.text();
    sendKey(tmux, "Enter");
  }
  ASSERT_EQ(waitForExit(tmux), 0);
  EXPECT_EQ(sttyAfter(tmux), sttyBefore(tmux));
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), batchRoutine({"door", "abc", "", "", "", "", "", "", ""}, "DOOR.LSP"));
}

// There, too, every end leaves the cursor at column 1 of a row of its own, for the shell's prompt.
TEST_F(TerminalHabits, ATerminalWithoutCursorAddressingGetsEveryEndOnARowOfItsOwn) {
  struct {
    int signalNumber;
    int status;
    const char* rowEnd;
  } ends[] = {
      {SIGINT, 130, " ab*Break*"},  // the break key, as the terminal sends it on Ctrl+C
      {SIGTERM, 143, " ab"},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.signalNumber);
    TempDir runDir;
    TmuxSession run;
    ASSERT_TRUE(startInTmux(run, runDir.path(), 80, 25, "TERM=dumb LANG=C.UTF-8"));
    sendLiteral(run, "ab");
    ASSERT_TRUE(waitForText(run, firstPrompt + " ab", screen)) << screen.text();
    pid_t pid = programPid(run);
    ASSERT_GT(pid, 0) << "the program is not running";  // kill(-1, ...) would reach every process
    kill(pid, end.signalNumber);
    ASSERT_EQ(waitForExit(run), end.status);
    screen = captureScreen(run);
    ASSERT_GT(screen.cursorY, 0) << screen.text();
    EXPECT_EQ(screen.cursorX, 0) << screen.text();
    EXPECT_EQ(screen.lines[static_cast<size_t>(screen.cursorY - 1)], firstPrompt + end.rowEnd) << screen.text();
  }
}

// `hingecut > log` typed at a terminal, also in a session of its own without a controlling
// terminal (setsid), and `hingecut | tee log`: the terminal shows the dialogue as an ordinary run
// does, and the log receives the transcript, as with an answers file. Through tee the transcript
// shows on the terminal only once the run has ended, below nothing of the dialogue.
TEST_F(TerminalHabits, WithStandardOutputRedirectedTheDialogueIsDrawnOnTheTerminal) {
  struct {
    const char* redirection;
    const char* launcher;
    bool shownAfter;
  } cases[] = {
      {"> out.txt", "", false},
      {"| tee out.txt", "", true},
      {"> out.txt", "setsid -w", false},
  };
  TempDir plainDir;
  TmuxSession plain;
  ASSERT_TRUE(startInTmux(plain, plainDir.path()));
  sendLiteral(plain, "door");
  pressEnter(plain, 8);
  TmuxScreen shown;
  ASSERT_TRUE(waitForScreen(
      plain, [](const TmuxScreen& s) { return cursorAt(s, 57, 16); }, shown))
      << shown.text();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.launcher) + " hingecut " + c.redirection);
    TempDir runDir;
    TmuxSession run;
    run.redirection = c.redirection;
    run.launcher = c.launcher;
    ASSERT_TRUE(startInTmux(run, runDir.path())) << "no prompt on the terminal";
    sendLiteral(run, "door");
    pressEnter(run, 8);
    EXPECT_TRUE(waitForScreen(
        run, [&](const TmuxScreen& s) { return s.lines == shown.lines && cursorAt(s, 57, 16); }, screen))
        << screen.text() << "\nexpected\n"
        << shown.text();
    sendKey(run, "Enter");
    ASSERT_EQ(waitForExit(run), 0);
    EXPECT_EQ(readFile(runDir.file("out.txt")), transcript(answersFor("door")));
    EXPECT_EQ(readFile(runDir.file("DOOR.LSP")), routineFor("door"));
    EXPECT_EQ(sttyAfter(run), sttyBefore(run));
    // Standard error, the terminal, names the file once the terminal is given back; tee's copy of
    // the transcript may come before it or after.
    screen = captureScreen(run);
    std::string told = filesWrittenLine(runDir.path(), {"DOOR.LSP"});
    std::vector<std::string> rows = screen.lines;
    auto toldAt = std::find(rows.begin(), rows.end(), told);
    ASSERT_NE(toldAt, rows.end()) << screen.text();
    EXPECT_TRUE(c.shownAfter || toldAt == rows.begin()) << screen.text();
    rows.erase(toldAt);
    EXPECT_EQ(rows[0], c.shownAfter ? shown.lines[0] : "") << screen.text();
    EXPECT_EQ(rows[4], c.shownAfter ? shown.lines[4] : "") << screen.text();
  }
}

// Through tee the transcript follows every end: after an error report and after a signal too, it
// comes once the terminal is given back, on the row below the run's last (below the copy of the
// report on standard error, which comes first), with the bytes a file receives.
TEST_F(TerminalHabits, ThroughTeeTheTranscriptFollowsEveryEndOfTheRun) {
  std::string begun = transcript(answersFor(""));
  begun.resize(begun.find(prompts[0]) + prompts[0].size());
  struct {
    const char* end;
    std::string typed;
    int enters;
    int signalNumber;
    std::string held;
    std::string lastRow;
    std::string copied;
  } ends[] = {
      {"error report", "nosuch\\door", 9, 0,
       transcript(answersFor("nosuch\\door")) + report("Path not found", "0002:0000"),
       "Path not found in module HINGECUT at address 0002:0000",
       "hingecut: Path not found in module HINGECUT at address 0002:0000 (file \"nosuch\\\\door.lsp\")"},
      {"SIGTERM", "ab", 0, SIGTERM, begun, firstPrompt + " ab", ""},
  };
  for (const auto& end : ends) {
    SCOPED_TRACE(end.end);
    TempDir runDir;
    TmuxSession run;
    run.redirection = "| tee out.txt";
    ASSERT_TRUE(startInTmux(run, runDir.path()));
    sendLiteral(run, end.typed);
    ASSERT_TRUE(waitForText(run, firstPrompt + " " + end.typed, screen)) << screen.text();
    pressEnter(run, end.enters);
    if (end.signalNumber != 0) {
      pid_t pid = programPid(run);
      ASSERT_GT(pid, 0) << "the program is not running";  // kill(-1, ...) would reach every process
      kill(pid, end.signalNumber);
    }
    ASSERT_EQ(waitForExit(run), 0);  // tee's status
    EXPECT_EQ(readFile(runDir.file("out.txt")), end.held);
    EXPECT_EQ(sttyAfter(run), sttyBefore(run));
    std::vector<std::string> history = captureHistory(run);
    auto last = std::find(history.begin(), history.end(), end.lastRow);
    ASSERT_NE(last, history.end()) << captureScreen(run).text();
    std::vector<std::string> copyRows = end.copied.empty() ? std::vector<std::string>{} : terminalRows(end.copied);
    ASSERT_GT(history.end() - last, static_cast<long>(copyRows.size()) + 1) << captureScreen(run).text();
    EXPECT_EQ(std::vector<std::string>(last + 1, last + 1 + static_cast<long>(copyRows.size())), copyRows);
    EXPECT_EQ(last[1 + static_cast<long>(copyRows.size())], "HINGECUT.LSP - Installation Program.")
        << captureScreen(run).text();
  }
}

// With standard output redirected, the copy of a report on standard error (the terminal here)
// waits until the terminal is given back: it stands on a row of its own below the dialogue,
// whose last row keeps the report.
TEST_F(TerminalHabits, TheStandardErrorCopyOfAReportFollowsTheGivenBackTerminal) {
  tmux.redirection = "> out.txt";
  ASSERT_TRUE(startInTmux(tmux, dir.path()));
  sendLiteral(tmux, "a*b");
  pressEnter(tmux, 9);
  ASSERT_EQ(waitForExit(tmux), 1);
  std::string line = "Bad file name in module HINGECUT at address 0002:0000";
  EXPECT_EQ(readFile(dir.file("out.txt")), transcript(answersFor("a*b")) + report("Bad file name", "0002:0000"));
  std::vector<std::string> history = captureHistory(tmux);
  auto reportRow = std::find(history.begin(), history.end(), line);
  ASSERT_NE(reportRow, history.end()) << captureScreen(tmux).text();
  ASSERT_NE(reportRow + 1, history.end()) << captureScreen(tmux).text();
  EXPECT_EQ(reportRow[1], "hingecut: " + line + " (file \"a*b.lsp\")") << captureScreen(tmux).text();
  EXPECT_EQ(sttyAfter(tmux), sttyBefore(tmux));
}

// Typed at the terminal with standard output redirected, a transcript that standard output
// cannot take (the full device, a pipe whose reader has gone) is said on standard error once the
// terminal is given back, the run ends with status 1, and the files are written.
TEST_F(TerminalHabits, ATypedRunsTranscriptThatStandardOutputCannotTakeIsReported) {
  struct {
    const char* redirection;
    const char* reason;
  } cases[] = {
      {"> /dev/full", "No space left on device"},
      // The reader closes its end at once and says so, then stays until the run has ended.
      {"2> err.txt | { exec 0<&-; touch reader.gone; sleep 1; }", "Broken pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirection);
    TempDir runDir;
    TmuxSession run;
    run.redirection = c.redirection;
    ASSERT_TRUE(startInTmux(run, runDir.path()));
    sendLiteral(run, "door");
    pressEnter(run, 8);
    bool piped = std::string(c.redirection).find('|') != std::string::npos;
    if (piped) {
      ASSERT_TRUE(waitUntil([&] { return fileExists(runDir.file("reader.gone")); }));
    }
    pressEnter(run, 1);
    std::string said = std::string("hingecut: cannot write to standard output: ") + c.reason;
    if (!piped) {
      ASSERT_EQ(waitForExit(run), 1);
      std::vector<std::string> history = captureHistory(run);
      EXPECT_NE(std::find(history.begin(), history.end(), said), history.end()) << captureScreen(run).text();
    } else {
      ASSERT_EQ(waitForExit(run), 0);  // the status of the reader
      EXPECT_EQ(readFile(runDir.file("err.txt")), said + "\n");
    }
    EXPECT_EQ(readFile(runDir.file("DOOR.LSP")), routineFor("door"));
    EXPECT_EQ(sttyAfter(run), sttyBefore(run));
  }
}

// Six characters pasted onto a 250-character answer: the five that fit go in (and the beep
// sounds for the rest), as a long line keeps its first 255 characters.
TEST_F(TerminalHabits, APastePastTheLongestAnswerKeepsTheCharactersThatFit) {
  ASSERT_TRUE(startInTmux(tmux, dir.path()));
  sendKey(tmux, "Enter");
  sendLiteral(tmux, std::string(250, 'x'));
  // The prompt's 54 columns and 250 characters: column 65 of the fourth row of the answer.
  ASSERT_TRUE(waitFor([](const TmuxScreen& s) { return cursorAt(s, 64, 9); })) << screen.text();
  sendLiteral(tmux, "abcdef");
  EXPECT_TRUE(waitFor([](const TmuxScreen& s) { return cursorAt(s, 69, 9) && s.lines[9].substr(0, 69).back() == 'e'; }))
      << screen.text();
  pressEnter(tmux, 8);
  ASSERT_EQ(waitForExit(tmux), 0);
  std::string kept = std::string(250, 'x') + "abcde";
  EXPECT_EQ(readFile(dir.file("HINGECUT.LSP")), batchRoutine({"", kept, "", "", "", "", "", "", ""}, "HINGECUT.LSP"));
}

}  // namespace
