// The real program in GNU screen: one whole dialogue, the editing keys as screen's terminfo entry
// sends them, and the scrollback after the run. Each test has its own screen socket directory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>

#include "writers/routine_file.h"
#include "program_run.h"
#include "tmux_harness.h"

namespace {

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a shell command line; returns what it printed.
std::string runShell(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  pclose(pipe);
  return output;
}

bool screenAvailable() { return runShell("screen -v 2>/dev/null").find("Screen version") != std::string::npos; }

void pause20ms() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

// What screen's hardcopy shows: one text per row (trailing blanks dropped; of a character beyond
// Latin-1 only its low byte is kept), and the cursor from `info`, 1-based.
struct ScreenCopy {
  std::vector<std::string> lines;
  int cursorX = 0;
  int cursorY = 0;
  std::string text() const {
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all + "cursor " + std::to_string(cursorX) + "," + std::to_string(cursorY);
  }
};

// A detached screen session (80 x 24) running hingecut, as the tmux harness does, ended with it.
class ScreenRun : public testing::Test {
 protected:
  void SetUp() override {
    if (!screenAvailable()) FAIL() << "GNU screen is not installed (Debian: apt-get install screen)";
    socketDirectory = dir.file("screen-sockets");
    mkdir(socketDirectory.c_str(), 0700);
    writeFile(dir.file("screenrc"), "startup_message off\ndefscrollback 1000\ndefutf8 on\nterm screen\n");
    std::string script =
        "echo 'output from before the run'; stty -g > stty.before; env -u LC_ALL -u LC_CTYPE LANG=C.UTF-8 "
        "\"$0\"; echo $? > status.part; stty -g > stty.after; mv status.part status; exec sleep 600";
    std::string command = "cd " + shellQuoted(dir.path()) + " && " + prefix() +
                          "LANG=C.UTF-8 screen -c screenrc -d -m -S hc sh -c " + shellQuoted(script) + " " +
                          shellQuoted(HINGECUT_BINARY);
    runShell(command);
    started = true;
  }
  void TearDown() override {
    if (started) runShell(prefix() + "screen -S hc -X quit >/dev/null 2>&1");
  }
  std::string prefix() const { return "SCREENDIR=" + shellQuoted(socketDirectory) + " "; }

  // Sends bytes as typed keys; every byte goes as an octal escape so that screen takes it literally.
  void type(const std::string& bytes) {
    std::string escaped;
    char octal[8];
    for (char c : bytes) {
      std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(static_cast<uint8_t>(c)));
      escaped += octal;
    }
    runShell(prefix() + "screen -S hc -X stuff " + shellQuoted(escaped));
  }

  ScreenCopy capture(bool withScrollback = false) {
    ScreenCopy copy;
    std::string file = dir.file("copy" + std::to_string(++copies));
    runShell(prefix() + "screen -S hc -X hardcopy " + std::string(withScrollback ? "-h " : "") + shellQuoted(file));
    // The session answers in order, so once `info` is answered the copy has been written.
    std::string info = runShell(prefix() + "screen -S hc -Q info");
    std::sscanf(info.c_str(), "(%d,%d)", &copy.cursorX, &copy.cursorY);
    std::istringstream rows(readFile(file));
    std::string line;
    while (std::getline(rows, line)) copy.lines.push_back(line);
    if (!withScrollback) copy.lines.resize(24);
    return copy;
  }

  bool waitFor(const std::function<bool(const ScreenCopy&)>& wanted) {
    for (int waited = 0; waited < 10000; waited += 20) {
      copy = capture();
      if (wanted(copy)) return true;
      pause20ms();
    }
    return false;
  }

  int waitForExit() {
    for (int waited = 0; waited < 10000; waited += 20) {
      if (fileExists(dir.file("status"))) return std::stoi(readFile(dir.file("status")));
      pause20ms();
    }
    return -1;
  }

  TempDir dir;
  std::string socketDirectory;
  bool started = false;
  int copies = 0;
  ScreenCopy copy;
};

const std::string firstPrompt = "Enter a Name for the LISP File: <HINGECUT>:";

// The rows of the dialogue after all nine answers; the rule as hardcopy keeps it (U+2500's low byte).
std::vector<std::string> answeredDialogue() {
  return {"HINGECUT.LSP - Installation Program.",
          makersNotice,
          std::string(79, '\0'),
          "",
          firstPrompt + " door",
          "",
          "Enter LAYER Name for Walls:                <CURRENT>: WALLS",
          "Enter LAYER Name for Door Leaf and Jambs:  <CURRENT>: DOORS",
          "Enter LAYER Name for Door Swing Arc:       <CURRENT>: ARCS",
          "",
          "Enter COLOUR Number for Door Leaf and Jambs: <BYLAYER>: 1",
          "Enter COLOUR Number for Door Swing Arc:      <BYLAYER>: 2",
          "",
          "Enter Thickness of Door Leaf: <40mm>: 35",
          "Enter Thickness of Door Jamb: <50mm>: 45",
          "",
          "Do you want a Screen Menu Created for Door Sizes: <Y/N>: y"};
}

TEST_F(ScreenRun, WholeDialogueWritesTheFilesOfTheSameAnswersAndKeepsTheScrollback) {
  ASSERT_TRUE(waitFor([](const ScreenCopy& c) {
    return c.lines[4] == firstPrompt && c.cursorX == 45 && c.cursorY == 5;
  })) << copy.text();
  EXPECT_EQ(copy.lines[2], std::string(79, '\0')) << "the rule line";
  std::vector<std::string> answers = {"door", "WALLS", "DOORS", "ARCS", "1", "2", "35", "45", "y"};
  for (size_t i = 0; i + 1 < answers.size(); ++i) type(answers[i] + "\r");
  type(answers.back());
  std::vector<std::string> expected = answeredDialogue();
  bool shown = waitFor([&](const ScreenCopy& c) {
    return std::equal(expected.begin(), expected.end(), c.lines.begin()) && c.cursorX == 59 && c.cursorY == 17;
  });
  EXPECT_TRUE(shown) << copy.text();
  type("\r");
  ASSERT_EQ(waitForExit(), 0);
  EXPECT_EQ(readFile(dir.file("stty.after")), readFile(dir.file("stty.before")));

  TempDir batch;
  runProgram(batch.path(), answersFile(answers));
  EXPECT_EQ(readFile(dir.file("DOOR.LSP")), readFile(batch.file("DOOR.LSP")));
  EXPECT_EQ(readFile(dir.file("DOORSIZE.MNU")), readFile(batch.file("DOORSIZE.MNU")));

  // The screen is left blank but for the line naming the files, on standard error (this terminal).
  ScreenCopy end = capture();
  std::vector<std::string> told = terminalRows(filesWrittenLine(dir.path(), {"DOORSIZE.MNU", "DOOR.LSP"}));
  for (size_t row = 0; row < end.lines.size(); ++row)
    EXPECT_EQ(end.lines[row], row < told.size() ? told[row] : "") << "row " << row + 1;
  EXPECT_EQ(end.cursorX, 1);
  EXPECT_EQ(end.cursorY, static_cast<int>(told.size()) + 1);
  ScreenCopy history = capture(true);
  auto at = [&](const std::string& line) { return std::find(history.lines.begin(), history.lines.end(), line); };
  EXPECT_NE(at("output from before the run"), history.lines.end()) << history.text();
  auto title = at(expected[0]);
  ASSERT_NE(title, history.lines.end()) << history.text();
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), title)) << history.text();
}

// Screen's terminfo entry: kcub1 ESC O D, kcuf1 ESC O C, khome ESC [ 1 ~, kend ESC [ 4 ~,
// kdch1 ESC [ 3 ~, kich1 ESC [ 2 ~, kbs DEL. Ctrl+U between the cases erases the line.
TEST_F(ScreenRun, EditingKeysAsScreenSendsThem) {
  struct KeyCase {
    const char* name;
    std::string bytes;
    std::string line;
  };
  const KeyCase cases[] = {
      {"Left, then overwrite", "ab\x1bODx", "ax"},
      {"Home, then overwrite", "abc\x1b[1~X", "Xbc"},
      {"Home, End", "abc\x1b[1~\x1b[4~d", "abcd"},
      {"Del at the start", "abc\x1b[1~\x1b[3~", "bc"},
      {"Ins: insert mode", "abc\x1bOD\x1bOD\x1b[2~XY", "aXYbc"},
      {"Backspace", "abc\x7f", "ab"},
      {"Right at the end adds a blank", "abc\x1bOD\x1bOC\x1bOCd", "abc d"},
      {"Alt+Enter is dropped", "abc\x1b\rd", "abcd"},
      {"Alt+letter is refused", "ab\x1bqc", "abc"},
      {"Ctrl+E deletes to the end", "abcd\x1bOD\x1bOD\x05", "ab"},
      {"Tab at index 3 gives 5 blanks", "abc\tx", "abc     x"},
  };
  ASSERT_TRUE(waitFor([](const ScreenCopy& c) { return c.lines[4] == firstPrompt && c.cursorX == 45; })) << copy.text();
  for (const KeyCase& c : cases) {
    type(c.bytes);
    std::string wanted = firstPrompt + " " + c.line;
    EXPECT_TRUE(waitFor([&](const ScreenCopy& s) { return s.lines[4] == wanted; })) << c.name << "\n" << copy.text();
    type("\x15");
    ASSERT_TRUE(waitFor([](const ScreenCopy& s) { return s.lines[4] == firstPrompt && s.cursorX == 45; }))
        << c.name << "\n"
        << copy.text();
  }
  type("abc");
  type("\x1b");  // a lone Esc, after its pause: erases the line
  EXPECT_TRUE(waitFor([](const ScreenCopy& s) { return s.lines[4] == firstPrompt && s.cursorX == 45; })) << copy.text();
  type("\r");
  EXPECT_TRUE(waitFor([](const ScreenCopy& s) {
    return s.lines[6] == "Enter LAYER Name for Walls:                <CURRENT>:";
  })) << copy.text();
}

}  // namespace
