// The real program in a real terminal (tmux): a dialogue run that ends normally names the files it
// wrote on standard error, after the terminal is given back, only when standard error is a
// terminal; standard output and the files stay as they were.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "program_run.h"
#include "tmux_harness.h"

namespace {

TEST(FilesWritten, ANormalEndAtATerminalNamesTheFilesWithTheirDirectory) {
  if (!tmuxAvailable()) FAIL() << "tmux is not installed (Debian: apt-get install tmux)";
  struct Case {
    const char* title;
    std::string redirection;        // of hingecut in the pane's shell
    std::string name, menu;         // answers 1 and 9; the others are left empty
    std::vector<std::string> told;  // the files named, in the order written; empty: no line
  };
  const std::vector<Case> cases = {
      {"both files", "", "door", "y", {"DOORSIZE.MNU", "DOOR.LSP"}},
      {"the routine alone", "", "", "", {"HINGECUT.LSP"}},
      {"in a folder", "", "sub/door", "", {"sub/DOOR.LSP"}},
      {"standard output to a file", "> out.txt", "door", "", {"DOOR.LSP"}},
      {"standard error to a file", "2> err.txt", "door", "y", {}},
      {"the null device, no file", "", "NUL", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    TempDir dir;
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0700), 0);
    TmuxSession tmux;
    tmux.redirection = c.redirection;
    ASSERT_TRUE(startInTmux(tmux, dir.path()));
    sendLiteral(tmux, c.name);
    pressEnter(tmux, 8);
    TmuxScreen screen;
    ASSERT_TRUE(waitForScreen(
        tmux, [](const TmuxScreen& s) { return cursorAt(s, 57, 16); }, screen))
        << screen.text();
    sendLiteral(tmux, c.menu);
    pressEnter(tmux);
    ASSERT_EQ(waitForExit(tmux), 0);
    std::vector<std::string> rows =
        c.told.empty() ? std::vector<std::string>{} : terminalRows(filesWrittenLine(dir.path(), c.told));
    auto left = [&](const TmuxScreen& s) { return screenIs(s, rows) && cursorAt(s, 0, static_cast<int>(rows.size())); };
    EXPECT_TRUE(waitForScreen(tmux, left, screen, 2000)) << screen.text();
    EXPECT_EQ(sttyAfter(tmux), sttyBefore(tmux));

    // Standard output and the files are those of the same answers from an answers file.
    std::vector<std::string> answers = answersFor(c.name, c.menu);
    for (const std::string& file : c.told) {
      if (file.find(".LSP") == std::string::npos) continue;
      bool inFolder = file.find('/') != std::string::npos;  // a batch run's folder has no sub/
      EXPECT_EQ(readFile(dir.file(file)), inFolder ? routineFor(c.name) : batchRoutine(answers, file));
    }
    if (c.redirection == "> out.txt") {
      EXPECT_EQ(readFile(dir.file("out.txt")), transcript(answers));
    }
    if (c.redirection == "2> err.txt") {
      EXPECT_EQ(readFile(dir.file("err.txt")), "");
      EXPECT_TRUE(fileExists(dir.file("DOOR.LSP")) && fileExists(dir.file("DOORSIZE.MNU")));
    }
  }
}

}  // namespace
