// The real program under an interactive bash in tmux, as a user's shell runs it: started in the
// background and brought to the foreground, stopped by the suspend key and continued with bg and
// fg, and stopped by that key together with the shell script that ran it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

#include "program_run.h"
#include "tmux_harness.h"

namespace {

const std::string lastPrompt = "Do you want a Screen Menu Created for Door Sizes: <Y/N>:";

// The screen with `answer` typed at the first question, as the program shows it once it has the
// terminal: the title block and the prompt, nothing below (tmux drops trailing blanks).
std::vector<std::string> firstQuestionWith(const std::string& answer) {
  std::vector<std::string> lines = firstDialogueLines(5);
  if (!answer.empty()) lines[4] += " " + answer;
  return lines;
}

// How many of `rows` hold `what`.
long rowsHolding(const std::vector<std::string>& rows, const std::string& what) {
  return std::count_if(rows.begin(), rows.end(),
                       [&](const std::string& row) { return row.find(what) != std::string::npos; });
}

// One interactive bash in its own tmux server and directory.
struct ShellRun {
  TempDir dir;
  TmuxSession tmux;
  TmuxScreen screen;

  // Starts the shell, has it run a script that runs the program and then says "after", and types
  // "door" once the first question shows.
  void startScriptAtTheFirstQuestion() {
    ASSERT_TRUE(startShellInTmux(tmux, dir.path()));
    typeCommand(tmux, "sh -c '\"$HC\"; echo after'");
    ASSERT_NO_FATAL_FAILURE(typeDoorAtTheFirstQuestion());
  }

  // The pane's history, checked to hold the script's "after".
  std::vector<std::string> historyOfAScriptThatWentOn() {
    std::vector<std::string> history = captureHistory(tmux);
    EXPECT_NE(std::find(history.begin(), history.end(), "after"), history.end()) << "the script did not go on";
    return history;
  }

  // Waits until the shell has reported `count` changes of a job whose report holds `what`, such
  // as "Stopped": a change of the foreground job at once, one of a background job before the
  // next prompt.
  bool waitForReports(const std::string& what, long count) {
    if (waitUntil([&] { return rowsHolding(captureHistory(tmux), what) >= count; }, 10000, 20)) return true;
    screen = captureScreen(tmux);
    return false;
  }

  bool waitForStops(long count) { return waitForReports("Stopped", count); }

  // Waits until the program shows the first question with `answer` typed and the cursor after it.
  bool waitForFirstQuestion(const std::string& answer) {
    int column = static_cast<int>(prompts[0].size() + answer.size());
    return waitForScreen(
        tmux, [&](const TmuxScreen& s) { return screenIs(s, firstQuestionWith(answer)) && cursorAt(s, column, 4); },
        screen);
  }

  // The program shown at the first question, "door" typed once it waits for keys.
  void typeDoorAtTheFirstQuestion() {
    ASSERT_TRUE(waitForFirstQuestion("")) << screen.text();
    sendLiteral(tmux, "door");
    ASSERT_TRUE(waitForFirstQuestion("door")) << screen.text();
  }

  // The suspend key at the first question with "door" typed: the shell reports the stop of its
  // foreground job, then gives its prompt. The program leaves the dialogue as shown and its cursor
  // at column 1 of the row below, as at an end, so that the shell's report (which bash starts
  // with a line end) and its prompt come below that row.
  // (dash, which writes its report with no line end before it, is only waited for.)
  void suspendAndWaitForThePrompt(const std::string& shell = "bash") {
    sendKey(tmux, "C-z");
    ASSERT_TRUE(waitForStops(1)) << screen.text();
    ASSERT_TRUE(waitForShellPrompt(tmux, screen)) << screen.text();
    if (shell != "bash") return;
    std::vector<std::string> dialogue = firstQuestionWith("door");
    ASSERT_GE(screen.lines.size(), dialogue.size() + 3) << screen.text();
    EXPECT_TRUE(std::equal(dialogue.begin(), dialogue.end(), screen.lines.begin())) << screen.text();
    EXPECT_EQ(screen.lines[dialogue.size()], "") << screen.text();
    EXPECT_EQ(screen.lines[dialogue.size() + 1].rfind("[1]+  Stopped", 0), 0u) << screen.text();
    EXPECT_EQ(screen.cursorY, static_cast<int>(dialogue.size()) + 2) << screen.text();
  }

  // `kill %1` ends the job `program`, which exits with 143 by itself. How the run ended comes from the kernel while the
  // program is a zombie, or else from the shell's report: bash's own bookkeeping is not enough.
  // Under load bash -b left an exited background child unreaped and reported nothing, and `wait`
  // can give the stop it saw before the kill (150) for a job that has already ended.
  void killTheJobAndSee143(pid_t program, const std::string& shell) {
    typeCommand(tmux, "kill %1");
    int zombieStatus = -1;
    ASSERT_TRUE(waitUntil([&] {
      char state = processState(program);
      if (state == 'Z') zombieStatus = zombieWaitStatus(program);
      return zombieStatus >= 0 || state == '?';
    })) << "the job did not end\n"
        << captureScreen(tmux).text();
    recordRunEnd(tmux);  // a command line: bash reports a job it has reaped before its prompt
    ASSERT_GE(waitForExit(tmux), 0) << captureScreen(tmux).text();
    if (zombieStatus >= 0) {
      EXPECT_TRUE(WIFEXITED(zombieStatus) && WEXITSTATUS(zombieStatus) == 143) << "wait status " << zombieStatus;
    } else {
      std::string ended = shell == "bash" ? "Exit 143" : "Done(143)";
      EXPECT_TRUE(waitForReports(ended, 1)) << screen.text();
    }
  }

  // A command line that leaves the job in the background, where the terminal stops it. The stop is
  // seen in /proc: the program stopped, and switched out since the command (so not still stopped
  // from before a bg). The shell reports it before its next prompt.
  void backgroundUntilStopped(const std::string& command) {
    pid_t before = programPid(tmux);
    long ranBefore = before > 0 ? contextSwitches(before) : -1;
    typeCommand(tmux, command);
    pid_t program = -1;
    ASSERT_TRUE(waitUntil([&] {
      program = programPid(tmux);
      return program > 0 && processName(program) == "hingecut" && processState(program) == 'T' &&
             contextSwitches(program) > (program == before ? ranBefore : -1);
    })) << "the terminal did not stop the program in the background\n"
        << captureScreen(tmux).text();
  }

  // Enter at the eight questions left: an Enter that a terminal in cooked mode turned into a line
  // feed would end no answer. Then the status and the settings at the shell's prompt.
  void answerTheRest() {
    pressEnter(tmux, 8);
    ASSERT_TRUE(waitForScreen(
        tmux, [](const TmuxScreen& s) { return s.lines[16] == lastPrompt && cursorAt(s, 57, 16); }, screen))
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

  // The program back at the first question with "door" typed: the run is finished from there.
  void finishFromTheFirstQuestion() {
    ASSERT_TRUE(waitForFirstQuestion("door")) << screen.text();
    ASSERT_NO_FATAL_FAILURE(answerTheRest());
    expectDoorWrittenAndTerminalAsFound();
  }
};

// Every test here drives tmux.
class ShellJobs : public testing::Test {
 protected:
  void SetUp() override {
    if (!tmuxAvailable()) FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
  }
};

// `hingecut &` (and with its output to a file): the terminal stops it before it takes raw mode or
// draws anything; fg gives it the terminal, and the run is the one of a start in the foreground.
TEST_F(ShellJobs, StartedInTheBackgroundItWaitsForFgAndThenRunsAsInTheForeground) {
  for (std::string redirection : {"", " > out.txt"}) {
    SCOPED_TRACE(redirection);
    ShellRun run;
    ASSERT_TRUE(startShellInTmux(run.tmux, run.dir.path()));
    ASSERT_NO_FATAL_FAILURE(run.backgroundUntilStopped("$HC" + redirection + " &"));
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
TEST_F(ShellJobs, BgAfterTheSuspendKeyWaitsForFgAndTheRunGoesOnAsAfterFgAlone) {
  for (bool throughBg : {false, true}) {
    SCOPED_TRACE(throughBg ? "Ctrl+Z, bg, fg" : "Ctrl+Z, fg");
    ShellRun run;
    ASSERT_TRUE(startShellInTmux(run.tmux, run.dir.path()));
    typeCommand(run.tmux, "$HC");
    ASSERT_NO_FATAL_FAILURE(run.typeDoorAtTheFirstQuestion());
    ASSERT_NO_FATAL_FAILURE(run.suspendAndWaitForThePrompt());
    if (throughBg) {
      ASSERT_NO_FATAL_FAILURE(run.backgroundUntilStopped("bg"));
    }
    typeCommand(run.tmux, "fg");
    ASSERT_NO_FATAL_FAILURE(run.finishFromTheFirstQuestion());
  }
}

// Run by a shell script, the program is stopped by the suspend key with the script, as the
// terminal's own key stops them both: the shell gets the terminal back, and fg goes on with both.
TEST_F(ShellJobs, TheSuspendKeyStopsTheScriptThatRanTheProgramToo) {
  ShellRun run;
  ASSERT_NO_FATAL_FAILURE(run.startScriptAtTheFirstQuestion());
  ASSERT_NO_FATAL_FAILURE(run.suspendAndWaitForThePrompt());
  typeCommand(run.tmux, "fg");
  ASSERT_NO_FATAL_FAILURE(run.finishFromTheFirstQuestion());
  run.historyOfAScriptThatWentOn();
}

// SIGTSTP sent to the program alone stops it alone, as that signal's default action does: the
// script that ran it goes on waiting for it, the shell keeps the job in the foreground, and
// SIGCONT gives the program the terminal again. Only the suspend key stops the whole group.
TEST_F(ShellJobs, SigtstpToTheProgramAloneStopsItAloneAndSigcontGoesOn) {
  ShellRun run;
  ASSERT_NO_FATAL_FAILURE(run.startScriptAtTheFirstQuestion());
  pid_t script = programPid(run.tmux);
  ASSERT_GT(script, 0);
  pid_t program = firstChild(script);
  ASSERT_GT(program, 0);
  ASSERT_EQ(processName(program), "hingecut");
  kill(program, SIGTSTP);
  waitUntil([&] { return processState(program) == 'T'; });
  ASSERT_EQ(processState(program), 'T') << "SIGTSTP did not stop the program";
  // Waiting for its child, the script wakes for a moment at the child's stop: it is not 'T'.
  EXPECT_NE(processState(script), 'T') << "the script stopped with the program";
  kill(program, SIGCONT);
  ASSERT_NO_FATAL_FAILURE(run.finishFromTheFirstQuestion());
  std::vector<std::string> history = run.historyOfAScriptThatWentOn();
  EXPECT_EQ(rowsHolding(history, "Stopped"), 0) << "the shell saw the job stop";
}

// Killed as a stopped background job, started with & or sent there with Ctrl+Z and bg, under bash
// and under dash (whose kill sends no SIGCONT): the run ends by the signal with 143 and leaves the
// terminal alone, which is the shell's: no change of its settings (that would stop the program
// once more), and nothing drawn over the shell's rows.
TEST_F(ShellJobs, KilledInTheBackgroundTheRunEndsBySignalAndLeavesTheShellsTerminalAlone) {
  struct Way {
    const char* name;
    bool suspendedFirst;   // else started with &
    long titles;           // copies of the dialogue's title row on the terminal at the end
    const char* shellRow;  // a row of the shell's that must still be there
  };
  for (const char* shell : {"bash", "dash"}) {
    for (const Way& way : {Way{"bg after Ctrl+Z", true, 1, "hc$ bg"}, Way{"started with &", false, 0, "hc$ $HC &"}}) {
      SCOPED_TRACE(std::string(shell) + ", " + way.name);
      ShellRun run;
      ASSERT_TRUE(startShellInTmux(run.tmux, run.dir.path(), 80, 25, shell));
      if (way.suspendedFirst) {
        typeCommand(run.tmux, "$HC");
        ASSERT_NO_FATAL_FAILURE(run.typeDoorAtTheFirstQuestion());
        ASSERT_NO_FATAL_FAILURE(run.suspendAndWaitForThePrompt(shell));
        ASSERT_NO_FATAL_FAILURE(run.backgroundUntilStopped("bg"));
      } else {
        ASSERT_NO_FATAL_FAILURE(run.backgroundUntilStopped("$HC &"));
      }
      pid_t program = programPid(run.tmux);
      ASSERT_EQ(processName(program), "hingecut");
      ASSERT_NO_FATAL_FAILURE(run.killTheJobAndSee143(program, shell));
      EXPECT_EQ(sttyAfter(run.tmux), sttyBefore(run.tmux));
      EXPECT_FALSE(fileExists(run.dir.file("DOOR.LSP")));
      std::vector<std::string> history = captureHistory(run.tmux);
      EXPECT_EQ(std::count(history.begin(), history.end(), "HINGECUT.LSP - Installation Program."), way.titles);
      EXPECT_NE(std::find(history.begin(), history.end(), way.shellRow), history.end())
          << captureScreen(run.tmux).text();
    }
  }
}

// Stopped at a question, by the suspend key or by SIGTTOU or SIGTTIN from outside, then killed
// with `kill %1`, under bash (whose kill continues a stopped job) and dash (whose kill does
// not): the terminal is the shell's as it was while the job is stopped, so the shell takes a
// command line, and the kill ends the job with 143.
TEST_F(ShellJobs, KilledAfterAStopTheJobEndsWith143AndTheShellsTerminalIsAsItWas) {
  struct Stop {
    const char* name;
    int signalNumber;  // 0: the suspend key
  };
  for (const char* shell : {"bash", "dash"}) {
    for (const Stop& stop : {Stop{"the suspend key", 0}, Stop{"SIGTTOU", SIGTTOU}, Stop{"SIGTTIN", SIGTTIN}}) {
      SCOPED_TRACE(std::string(shell) + ", " + stop.name);
      ShellRun run;
      ASSERT_TRUE(startShellInTmux(run.tmux, run.dir.path(), 80, 25, shell));
      typeCommand(run.tmux, "$HC");
      ASSERT_NO_FATAL_FAILURE(run.typeDoorAtTheFirstQuestion());
      pid_t program = programPid(run.tmux);
      ASSERT_EQ(processName(program), "hingecut");
      if (stop.signalNumber == 0)
        sendKey(run.tmux, "C-z");
      else
        kill(program, stop.signalNumber);
      ASSERT_TRUE(run.waitForStops(1)) << run.screen.text();
      ASSERT_TRUE(waitForShellPrompt(run.tmux, run.screen)) << run.screen.text();
      ASSERT_EQ(processState(program), 'T');
      // A command line the shell can only run on a terminal in its own settings (Enter a line end).
      typeCommand(run.tmux, "stty -g > stty.stopped");
      ASSERT_TRUE(waitUntil([&] { return readFile(run.dir.file("stty.stopped")).size() > 0; }))
          << "the shell took no command line\n"
          << captureScreen(run.tmux).text();
      EXPECT_EQ(readFile(run.dir.file("stty.stopped")), sttyBefore(run.tmux));
      ASSERT_NO_FATAL_FAILURE(run.killTheJobAndSee143(program, shell));
      EXPECT_EQ(sttyAfter(run.tmux), sttyBefore(run.tmux));
      EXPECT_FALSE(fileExists(run.dir.file("DOOR.LSP")));
    }
  }
}

}  // namespace
