// The real program under an interactive bash in tmux, as a user's shell runs it: started in the
// background and brought to the foreground, stopped by the suspend key and continued with bg and
// fg, and stopped by that key together with the shell script that ran it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"
#include "tmux_harness.h"
#include "writers/routine_file.h"

namespace {

const std::string firstPrompt = "Enter a Name for the LISP File: <HINGECUT>:";
const std::string lastPrompt = "Do you want a Screen Menu Created for Door Sizes: <Y/N>:";

// The screen with `answer` typed at the first question, as the program shows it once it has the
// terminal: the title block and the prompt, nothing below (tmux drops trailing blanks).
std::vector<std::string> firstQuestionWith(const std::string& answer) {
  std::string row = answer.empty() ? firstPrompt : firstPrompt + " " + answer;
  return {"HINGECUT.LSP - Installation Program.", makersNotice, rule(), "", row};
}

bool screenIs(const TmuxScreen& screen, const std::vector<std::string>& top) {
  for (size_t row = 0; row < screen.lines.size(); ++row)
    if (screen.lines[row] != (row < top.size() ? top[row] : std::string())) return false;
  return true;
}

// One interactive bash in its own tmux server and directory.
struct ShellRun {
  TempDir dir;
  TmuxSession tmux;
  TmuxScreen screen;

  // Waits until the shell has reported `count` stops of a job (bash -b reports each at once).
  bool waitForStops(long count) {
    for (int waited = 0; waited < 10000; waited += 20) {
      std::vector<std::string> history = captureHistory(tmux);
      long stops = std::count_if(history.begin(), history.end(),
                                 [](const std::string& row) { return row.find("Stopped") != std::string::npos; });
      if (stops >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    screen = captureScreen(tmux);
    return false;
  }

  // Waits until the program shows the first question with `answer` typed and the cursor after it.
  bool waitForFirstQuestion(const std::string& answer) {
    int column = static_cast<int>(firstPrompt.size() + 1 + answer.size());
    return waitForScreen(tmux, [&](const TmuxScreen& s) {
      return screenIs(s, firstQuestionWith(answer)) && cursorAt(s, column, 4);
    }, screen);
  }

  // The program shown at the first question, "door" typed once it waits for keys.
  void typeDoorAtTheFirstQuestion() {
    ASSERT_TRUE(waitForFirstQuestion("")) << screen.text();
    sendLiteral(tmux, "door");
    ASSERT_TRUE(waitForFirstQuestion("door")) << screen.text();
  }

  // The suspend key: the shell reports the stop of its foreground job, then gives its prompt.
  void suspendAndWaitForThePrompt() {
    sendKey(tmux, "C-z");
    ASSERT_TRUE(waitForStops(1)) << screen.text();
    ASSERT_TRUE(waitForShellPrompt(tmux, screen)) << screen.text();
  }

  // A command line that leaves the job in the background, where the terminal stops it: the shell
  // gives its prompt, then reports the `stops`-th stop below it as it happens.
  void backgroundUntilStopped(const std::string& command, long stops) {
    typeCommand(tmux, command);
    ASSERT_TRUE(waitForStops(stops)) << screen.text();
  }

  // Enter at the eight questions left: an Enter that a terminal in cooked mode turned into a line
  // feed would end no answer. Then the status and the settings at the shell's prompt.
  void answerTheRest() {
    for (int i = 0; i < 8; ++i) sendKey(tmux, "Enter");
    ASSERT_TRUE(waitForScreen(tmux, [](const TmuxScreen& s) { return s.lines[16] == lastPrompt && cursorAt(s, 57, 16); },
                              screen))
        << screen.text();
    sendKey(tmux, "Enter");
    ASSERT_TRUE(waitForShellPrompt(tmux, screen)) << screen.text();
    recordRunEnd(tmux);
  }

  void expectDoorWrittenAndTerminalAsFound() {
    EXPECT_EQ(waitForExit(tmux), 0);
    EXPECT_EQ(readFile(dir.file("DOOR.LSP")), routineFor("door"));
    EXPECT_EQ(sttyAfter(tmux), sttyBefore(tmux));
  }
};

// `hingecut &` (and with its output to a file): the terminal stops it before it takes raw mode or
// draws anything; fg gives it the terminal, and the run is the one of a start in the foreground.
TEST(ShellJobs, StartedInTheBackgroundItWaitsForFgAndThenRunsAsInTheForeground) {
  if (!tmuxAvailable()) {
    FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
  }
  for (std::string redirection : {"", " > out.txt"}) {
    SCOPED_TRACE(redirection);
    ShellRun run;
    ASSERT_TRUE(startShellInTmux(run.tmux, run.dir.path()));
    ASSERT_NO_FATAL_FAILURE(run.backgroundUntilStopped("$HC" + redirection + " &", 1));
    typeCommand(run.tmux, "fg");
    ASSERT_NO_FATAL_FAILURE(run.typeDoorAtTheFirstQuestion());
    ASSERT_NO_FATAL_FAILURE(run.answerTheRest());
    run.expectDoorWrittenAndTerminalAsFound();
    if (!redirection.empty()) {
      EXPECT_EQ(readFile(run.dir.file("out.txt")), transcript(answersFor("door")));
    }
  }
}

// Ctrl+Z, then bg: continued in the background, the program is stopped by the terminal again
// before it touches it; after fg it goes on exactly as after Ctrl+Z and fg alone.
TEST(ShellJobs, BgAfterTheSuspendKeyWaitsForFgAndTheRunGoesOnAsAfterFgAlone) {
  if (!tmuxAvailable()) {
    FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
  }
  for (bool throughBg : {false, true}) {
    SCOPED_TRACE(throughBg ? "Ctrl+Z, bg, fg" : "Ctrl+Z, fg");
    ShellRun run;
    ASSERT_TRUE(startShellInTmux(run.tmux, run.dir.path()));
    typeCommand(run.tmux, "$HC");
    ASSERT_NO_FATAL_FAILURE(run.typeDoorAtTheFirstQuestion());
    ASSERT_NO_FATAL_FAILURE(run.suspendAndWaitForThePrompt());
    if (throughBg) {
      ASSERT_NO_FATAL_FAILURE(run.backgroundUntilStopped("bg", 2));
    }
    typeCommand(run.tmux, "fg");
    ASSERT_TRUE(run.waitForFirstQuestion("door")) << run.screen.text();
    ASSERT_NO_FATAL_FAILURE(run.answerTheRest());
    run.expectDoorWrittenAndTerminalAsFound();
  }
}

// Run by a shell script, the program is stopped by the suspend key with the script, as the
// terminal's own key stops them both: the shell gets the terminal back, and fg goes on with both.
TEST(ShellJobs, TheSuspendKeyStopsTheScriptThatRanTheProgramToo) {
  if (!tmuxAvailable()) {
    FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
  }
  ShellRun run;
  ASSERT_TRUE(startShellInTmux(run.tmux, run.dir.path()));
  typeCommand(run.tmux, "sh -c '\"$HC\"; echo after'");
  ASSERT_NO_FATAL_FAILURE(run.typeDoorAtTheFirstQuestion());
  ASSERT_NO_FATAL_FAILURE(run.suspendAndWaitForThePrompt());
  typeCommand(run.tmux, "fg");
  ASSERT_TRUE(run.waitForFirstQuestion("door")) << run.screen.text();
  ASSERT_NO_FATAL_FAILURE(run.answerTheRest());
  run.expectDoorWrittenAndTerminalAsFound();
  std::vector<std::string> history = captureHistory(run.tmux);
  EXPECT_NE(std::find(history.begin(), history.end(), "after"), history.end()) << "the script did not go on";
}

}  // namespace
