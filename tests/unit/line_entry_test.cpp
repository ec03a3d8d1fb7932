// The line editor on PC key words against the console's screen model (line, cursor index, insert
// mode, beeps, cells and console cursor), and readLine with a redirected standard input.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "program_run.h"
#include "services/console.h"
#include "services/line_entry_testing.h"
#include "raised_error.h"
#include "services/console_testing.h"
#include "long_answers.h"

namespace {

using Keys = std::vector<KeyWord>;

const KeyWord enter{0x0D, 0}, backspace{0x08, 0}, tab{0x09, 0}, esc{0x1B, 0x01}, ctrlZ{0x1A, 0}, ctrlT{0x14, 0},
    ctrlJ{0x0A, 0}, ctrlG{0x07, 0}, ctrlL{0x0C, 0}, ctrlC{0x03, 0}, ctrlBreak{0, 0};

const KeyWord left{0, 0x4B}, right{0, 0x4D}, up{0, 0x48}, down{0, 0x50}, home{0, 0x47}, end{0, 0x4F}, ins{0, 0x52},
    del{0, 0x53}, pgUp{0, 0x49}, pgDn{0, 0x51}, ctrlLeft{0, 0x73}, ctrlRight{0, 0x74}, ctrlEnd{0, 0x75},
    ctrlHome{0, 0x77}, ctrlPgDn{0, 0x76}, shiftTab{0, 0x0F}, shiftF1{0, 0x54}, altQ{0, 0x10}, altM{0, 0x32},
    alt1{0, 0x78}, ctrlF12{0, 0x8A}, f1{0, 0x3B}, f10{0, 0x44}, f11{0, 0x85}, f12{0, 0x86}, altEsc{0, 0x01},
    ctrlUp{0, 0x8D};

Keys text(const std::string& characters) {
  Keys keys;
  for (char c : characters) keys.push_back(KeyWord{static_cast<uint8_t>(c), 0});
  return keys;
}

Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

int beeps() { return consoleView().queuedBells; }

struct Cursor {
  int row, column;
  bool operator==(const Cursor&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cursor& c) { return out << "(" << c.row << "," << c.column << ")"; }

Cursor consoleCursor() {
  ConsoleView view = consoleView();
  return Cursor{view.cursorRow, view.cursorColumn};
}

class LineEntry : public testing::Test {
 protected:
  void SetUp() override {
    display_ = open("/dev/null", O_WRONLY);
    resetConsole(2, 1);
  }
  void TearDown() override {
    ::resetConsole(ConsoleSetup{});
    close(display_);
    if (savedStdin_ >= 0) {
      dup2(savedStdin_, STDIN_FILENO);
      close(savedStdin_);
    }
    if (keys_[0] >= 0) {
      close(keys_[0]);
      close(keys_[1]);
    }
  }

  // An 80 x 25 screen, blank, already in use, cursor at (row, column), keys from the keyboard. The
  // display is /dev/null: nothing is presented, and each beep waits in its queue as a bell byte.
  void resetConsole(int row, int column) {
    setup_ = ConsoleSetup{};
    setup_.cursorRow = row;
    setup_.cursorColumn = column;
    setup_.screenUsed = true;
    setup_.displayFd = display_;
    ::resetConsole(setup_);
  }
  // Standard output counts as redirected from here on (the screen starts afresh).
  void redirectOutput() {
    setup_.outputRedirected = true;
    ::resetConsole(setup_);
  }

  // Calls readLine with standard output going to a file; returns the line, appends the output.
  // A raised error passes through, with standard output put back and the output appended.
  std::string readLineCapturingOutput(const std::string& prompt, std::string& output, Place at = Place{1, 0x60}) {
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    std::string path = dir_.file("output");
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    auto putBack = [&] {
      dup2(saved, STDOUT_FILENO);
      close(saved);
      output += readFile(path);
    };
    std::string line;
    try {
      line = readLine(prompt, at);
    } catch (const RaisedError&) {
      putBack();
      throw;
    }
    putBack();
    return line;
  }

  // Writes a prompt at (row, 1) as readLine does and starts the entry after it.
  void begin(int row, const std::string& prompt) {
    setCursorPosition(row, 1);
    screenWriteRun(prompt);
    startLineEntry(editor_, true);
  }
  // Keys typed one at a time: after each, no further key is waiting, so the group goes in.
  EntryStep type(const Keys& keys) {
    EntryStep step = EntryStep::goOn;
    for (KeyWord key : keys) {
      step = enterKey(editor_, key);
      if (step != EntryStep::goOn) break;
      putTypedAhead(editor_);
    }
    return step;
  }
  // Keys that all arrive before the editor looks again (a paste or a fast burst).
  EntryStep typeAhead(const Keys& keys) {
    EntryStep step = EntryStep::goOn;
    for (KeyWord key : keys)
      if ((step = enterKey(editor_, key)) != EntryStep::goOn) break;
    return step;
  }

  void redirectStandardInput(const std::string& bytes) {
    std::string path = dir_.file("input");
    writeFile(path, bytes);
    if (savedStdin_ < 0) savedStdin_ = dup(STDIN_FILENO);
    int fd = open(path.c_str(), O_RDONLY);
    dup2(fd, STDIN_FILENO);
    close(fd);
    setup_.inputRedirected = true;
    ::resetConsole(setup_);
  }

  // Keys from a terminal: `bytes` are all waiting in a pipe that stands in for it (kept open, so
  // the keyboard never sees it hang up).
  void typeAtKeyboard(const std::string& bytes) {
    ASSERT_EQ(pipe(keys_), 0);
    ASSERT_EQ(write(keys_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    setup_.keyboardFd = keys_[0];
    setup_.inputRedirected = false;
    ::resetConsole(setup_);
  }

  LineEditor editor_;
  ConsoleSetup setup_;
  int display_ = -1;
  TempDir dir_;
  int savedStdin_ = -1;
  int keys_[2] = {-1, -1};
};

struct EditCase {
  const char* name;
  Keys keys;
  std::string line;
  size_t cursor;
  bool insertMode;
  int beeps;
};

const std::string x255(255, 'x');

// clang-format off
const EditCase editCases[] = {
    {"typing", text("abc"), "abc", 3, false, 0},
    {"overwrite in the middle", text("abcdef") + Keys{home, right} + text("XY"), "aXYdef", 3, false, 0},
    {"insert in the middle", text("abcdef") + Keys{home, right, ins} + text("XY"), "aXYbcdef", 3, true, 0},
    {"Ins twice is overwrite again", text("abc") + Keys{home, ins, ins} + text("Z"), "Zbc", 1, false, 0},
    {"Backspace at index 0 deletes the first character", text("abc") + Keys{home, backspace}, "bc", 0, false, 0},
    {"Backspace at the end", text("abc") + Keys{backspace}, "ab", 2, false, 0},
    {"Backspace in the middle", text("abcd") + Keys{left, backspace}, "abd", 2, false, 0},
    {"Backspace on an empty line", Keys{backspace}, "", 0, false, 0},
    {"Del under the cursor, nothing at the end", text("abc") + Keys{left, del, del}, "ab", 2, false, 0},
    {"Right at the end adds a blank", text("ab") + Keys{right}, "ab ", 3, false, 0},
    {"Right in the line moves", text("ab") + Keys{home, right}, "ab", 1, false, 0},
    {"Left at index 0 does nothing", Keys{left} + text("q") + Keys{left, left}, "q", 0, false, 0},
    {"Home and End", text("abc") + Keys{home}, "abc", 0, false, 0},
    {"End", text("abc") + Keys{home, end}, "abc", 3, false, 0},
    {"Tab at index 3 puts 5 blanks", text("abc") + Keys{tab}, "abc     ", 8, false, 0},
    {"Tab at index 8 puts 8 blanks", text("abcdefgh") + Keys{tab}, "abcdefgh        ", 16, false, 0},
    {"Tab overwrites in overwrite mode", text("abcdefghij") + Keys{home, tab}, "        ij", 8, false, 0},
    {"Tab inserts in insert mode", text("abcd") + Keys{home, right, ins, tab}, "a       bcd", 8, true, 0},
    {"Ctrl+End deletes to the end", text("abcdef") + Keys{home, right, right, ctrlEnd}, "ab", 2, false, 0},
    {"Esc erases the line", text("abcdef") + Keys{left, esc}, "", 0, false, 0},
    {"Ctrl letters as editing codes: Ctrl+K Home, Ctrl+F word right, Ctrl+E, Ctrl+U",
     text("one two") + text("\x0b\x06\x05"), "one ", 4, false, 0},
    {"Ctrl+U erases", text("one two\x15" "z"), "z", 1, false, 0},
    {"Ctrl+] Left, Ctrl+\\ Right, Ctrl+N End, Ctrl+B word left, Ctrl+R insert",
     text("ab cd\x1d\x1d\x1c\x0e\x02\x12Q"), "ab Qcd", 4, true, 0},
    {"Ctrl+H Backspace, Ctrl+I Tab", text("abc\x08\x09"), "ab      ", 8, false, 0},
    {"Up Down PgUp PgDn Alt keys Shift+Tab and modified F-keys beep",
     text("ab") + Keys{up, down, pgUp, pgDn, altQ, altM, alt1, shiftTab, shiftF1, ctrlF12}, "ab", 2, false, 10},
    {"Ctrl+G, Ctrl+L, Ctrl+Home, Ctrl+PgDn beep", text("ab") + Keys{ctrlG, ctrlL, ctrlHome, ctrlPgDn}, "ab", 2,
     false, 4},
    {"Ctrl+^ and Ctrl+_ beep", text("ab\x1e\x1f"), "ab", 2, false, 2},
    {"F1 to F12 change nothing and are silent", text("ab") + Keys{f1, f10, f11, f12}, "ab", 2, false, 0},
    {"dropped keys have no effect", text("ab") + Keys{altEsc, ctrlUp}, "ab", 2, false, 0},
    {"Ctrl+Z is entered as 0x1A", text("a") + Keys{ctrlZ} + text("b"), "a\x1a" "b", 3, false, 0},
    {"Ctrl+A D O P Q S V W X Y are entered", text("\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19"),
     "\x01\x04\x0f\x10\x11\x13\x16\x17\x18\x19", 10, false, 0},
    {"Ctrl+J does nothing", text("a") + Keys{ctrlJ}, "a", 1, false, 0},
    {"the 256th character beeps and is not entered", text(x255 + "y"), x255, 255, false, 1},
    {"at 255: overwrite, Del and Backspace still work",
     text(x255 + "y") + Keys{home} + text("A") + Keys{del, backspace}, std::string(253, 'x'), 0, false, 1},
    {"at 255: an inserted character beeps", text(x255) + Keys{home, ins} + text("q"), x255, 0, true, 1},
    {"Tab at 250 puts the 5 blanks that fit and beeps", text(std::string(250, 'x')) + Keys{tab},
     std::string(250, 'x') + "     ", 255, false, 1},
    {"Right at the end of 255 beeps", text(x255) + Keys{right}, x255, 255, false, 1},
};
// clang-format on

TEST_F(LineEntry, EditingKeysGiveLineCursorInsertModeAndBeeps) {
  for (const EditCase& c : editCases) {
    resetConsole(2, 1);
    int beepsBefore = beeps();
    begin(2, "Answer:   ");
    EXPECT_EQ(type(c.keys), EntryStep::goOn) << c.name;
    EXPECT_EQ(editor_.line, c.line) << c.name;
    EXPECT_EQ(editor_.cursor, c.cursor) << c.name;
    EXPECT_EQ(editor_.insertMode, c.insertMode) << c.name;
    EXPECT_EQ(beeps() - beepsBefore, c.beeps) << c.name;
    // The screen shows the line after the prompt and the console cursor stands on the cursor index.
    std::string shown = "Answer:   " + editor_.line;
    for (size_t row = 0; row * 80 < shown.size(); ++row) {
      std::string cells = shown.substr(row * 80, 80);
      EXPECT_EQ(screenRowText(2 + static_cast<int>(row)), cells.substr(0, cells.find_last_not_of(' ') + 1)) << c.name;
    }
    size_t cell = 10 + editor_.cursor;
    EXPECT_EQ(consoleCursor(), (Cursor{2 + static_cast<int>(cell / 80), 1 + static_cast<int>(cell % 80)})) << c.name;
  }
}

// A decoded character (typed as UTF-8 or Latin-1) goes into the line as its byte and shows as its
// glyph whatever the byte, where the key of that byte would edit: 0x08 is ◘, not Backspace, 0x1C
// is ∟, not Right. 0x0A, 0x0D and 0x1A, which would end a line or the file in NAME.LSP, beep.
TEST_F(LineEntry, ACharacterIsEnteredAsItsByteWhateverItsValueAndShownAsItsGlyph) {
  for (int byte = 0x01; byte <= 0xFF; ++byte) {
    SCOPED_TRACE(byte);
    resetConsole(2, 1);
    begin(2, "P:");
    type(text("ab") + Keys{left});
    bool refused = byte == 0x0A || byte == 0x0D || byte == 0x1A;
    EXPECT_EQ(enterInput(editor_, characterEvent(static_cast<uint8_t>(byte))), EntryStep::goOn);
    putTypedAhead(editor_);
    EXPECT_EQ(editor_.line, refused ? "ab" : std::string("a") + char(byte));
    EXPECT_EQ(editor_.cursor, refused ? 1u : 2u);
    EXPECT_EQ(beeps(), refused ? 1 : 0);
    EXPECT_EQ(screenCell(2, 4).character, refused ? 'b' : byte);
    EXPECT_EQ(screenCell(2, 5).character, ' ');
    EXPECT_EQ(consoleCursor(), (Cursor{2, refused ? 4 : 5}));
  }
}

TEST_F(LineEntry, InsertModeAfterEachKey) {
  struct Case {
    KeyWord key;
    bool insertAfter;
  };
  const Case cases[] = {{left, false}, {right, false},    {home, false},           {end, false},   {ctrlEnd, false},
                        {esc, false},  {ctrlLeft, false}, {ctrlRight, false},      {ctrlJ, false}, {backspace, true},
                        {del, true},   {tab, true},       {KeyWord{'x', 0}, true}, {ctrlT, true},  {up, true},
                        {f1, true},    {altQ, true}};
  for (const Case& c : cases) {
    resetConsole(2, 1);
    begin(2, "> ");
    type(text("abcdef") + Keys{left, left, left, ins});
    ASSERT_TRUE(editor_.insertMode);
    type({c.key});
    EXPECT_EQ(editor_.insertMode, c.insertAfter) << "key " << int(c.key.character) << "/" << int(c.key.scanCode);
  }
}

TEST_F(LineEntry, WordMovesStopOnFirstCharactersOfWordsOneCellAtATime) {
  begin(2, "> ");
  type(text("one two,three"));
  const size_t leftStops[] = {8, 4, 0, 0};
  for (size_t stop : leftStops) {
    type({ctrlLeft});
    EXPECT_EQ(editor_.cursor, stop);
    EXPECT_EQ(consoleCursor(), (Cursor{2, 3 + static_cast<int>(stop)}));
  }
  const size_t rightStops[] = {4, 8, 13, 13};
  for (size_t stop : rightStops) {
    type({ctrlRight});
    EXPECT_EQ(editor_.cursor, stop);
    EXPECT_EQ(consoleCursor(), (Cursor{2, 3 + static_cast<int>(stop)}));
  }
  type({home, right, right, right, right, right, ctrlLeft});  // from inside "two"
  EXPECT_EQ(editor_.cursor, 4u);
  EXPECT_EQ(screenRowText(2), "> one two,three");
}

// Words are runs of ASCII letters and digits: the first and last of each range are word
// characters, the bytes next to them (and letters outside ASCII) are not.
TEST_F(LineEntry, WordMovesKnowTheEdgesOfEachWordCharacterRange) {
  begin(2, "> ");
  type(text("0/9:A@Z[a`z{\x82x"));
  type({home});
  const size_t rightStops[] = {2, 4, 6, 8, 10, 13, 14};
  for (size_t stop : rightStops) {
    type({ctrlRight});
    EXPECT_EQ(editor_.cursor, stop);
  }
  const size_t leftStops[] = {13, 10, 8, 6, 4, 2, 0};
  for (size_t stop : leftStops) {
    type({ctrlLeft});
    EXPECT_EQ(editor_.cursor, stop);
  }
}

TEST_F(LineEntry, WordRightAcrossTheRowEndTakesTheRightEdgeStep) {
  begin(3, std::string(76, 'P'));
  type(text("abc de") + Keys{home, ctrlRight});  // "de" starts in column 1 of row 4
  EXPECT_EQ(editor_.cursor, 4u);
  EXPECT_EQ(consoleCursor(), (Cursor{4, 1}));
  EXPECT_EQ(screenRowText(3), std::string(76, 'P') + "abc");
  EXPECT_EQ(screenRowText(4), "de");
}

TEST_F(LineEntry, TypedAheadGroupsOfSixteenAndAGroupPastTheLimitCutToWhatFits) {
  begin(2, "> ");
  typeAhead(text("abcdefghijklmnopqrst"));  // 20 keys before the editor looks
  EXPECT_EQ(editor_.line, "abcdefghijklmnop");
  EXPECT_EQ(editor_.group, "qrst");
  EXPECT_EQ(screenRowText(2), "> abcdefghijklmnop") << "the group is shown only once it is in the line";
  typeAhead({left});  // an editing code puts the group in first
  EXPECT_EQ(editor_.line, "abcdefghijklmnopqrst");
  EXPECT_EQ(editor_.cursor, 19u);

  resetConsole(2, 1);
  begin(2, "> ");
  type(text(std::string(250, 'x')));
  typeAhead(text("abcdefgh"));
  EXPECT_EQ(typeAhead({enter}), EntryStep::lineEnded);
  EXPECT_EQ(editor_.line, std::string(250, 'x') + "abcde") << "eight characters onto 250 as one group: the 5 that fit";
  EXPECT_EQ(beeps(), 1);
}

TEST_F(LineEntry, EnterInTheMiddleReturnsTheWholeLineWithTheCursorBackWhereItWas) {
  begin(3, std::string(70, 'P'));
  type(text("abcdefghijklmnopqrst") + Keys{home, right, right});
  EXPECT_EQ(consoleCursor(), (Cursor{3, 73}));
  type({ins});
  ASSERT_TRUE(editor_.insertMode);
  EXPECT_EQ(type({enter}), EntryStep::lineEnded);
  EXPECT_EQ(editor_.line, "abcdefghijklmnopqrst");
  EXPECT_FALSE(editor_.insertMode);
  EXPECT_EQ(consoleCursor(), (Cursor{3, 73}));
  EXPECT_EQ(screenRowText(4), "klmnopqrst");
}

TEST_F(LineEntry, EscOnAWrappedAnswerBlanksBothRowsAndReturnsAfterThePrompt) {
  begin(3, std::string(70, 'P'));
  type(text("abcdefghijklmnopqrst"));
  EXPECT_EQ(screenRowText(3), std::string(70, 'P') + "abcdefghij");
  EXPECT_EQ(screenRowText(4), "klmnopqrst");
  type({left, left, esc});
  EXPECT_EQ(screenRowText(3), std::string(70, 'P'));
  EXPECT_EQ(screenRowText(4), "");
  EXPECT_EQ(consoleCursor(), (Cursor{3, 71}));
}

TEST_F(LineEntry, StepsBackAcrossTheRowBoundary) {
  begin(3, std::string(79, 'P'));
  type(text("abc"));
  EXPECT_EQ(consoleCursor(), (Cursor{4, 3}));
  const Cursor afterEach[] = {{4, 2}, {4, 1}, {3, 80}};
  for (Cursor expected : afterEach) {
    type({backspace});
    EXPECT_EQ(consoleCursor(), expected);
  }
  EXPECT_EQ(screenRowText(3), std::string(79, 'P'));
  EXPECT_EQ(screenRowText(4), "");

  type(text("abcdefghij") + Keys{home, ins} + text("XY"));  // insert rewrites across the rows
  EXPECT_EQ(screenRowText(3), std::string(79, 'P') + "X");
  EXPECT_EQ(screenRowText(4), "Yabcdefghij");
  EXPECT_EQ(consoleCursor(), (Cursor{4, 2}));
}

TEST_F(LineEntry, RightEdgeStepShowsTheCursorInColumnOneOfTheNextRow) {
  begin(3, std::string(78, 'P'));
  type(text("abc") + Keys{home});
  EXPECT_EQ(consoleCursor(), (Cursor{3, 79}));
  type({right, right});  // the second step reaches the pending wrap
  EXPECT_EQ(consoleCursor(), (Cursor{4, 1}));
  EXPECT_EQ(editor_.cursor, 2u);
  type({home, end});
  EXPECT_EQ(consoleCursor(), (Cursor{4, 2}));
  type({backspace, backspace});  // the cursor index 1 is in column 80
  EXPECT_EQ(consoleCursor(), (Cursor{3, 80}));
  type({end, right});
  EXPECT_EQ(editor_.line, "a ");
  EXPECT_EQ(consoleCursor(), (Cursor{4, 1}));
}

TEST_F(LineEntry, ALongAnswerOnTheBottomRowScrollsTheWindowAndEscStillFindsItsStart) {
  moveToRow(1);
  screenWriteRun("top row");
  begin(24, std::string(70, 'P'));
  type(text("abcdefghijklmnopqrst"));
  EXPECT_EQ(screenRowText(23), std::string(70, 'P') + "abcdefghij");
  EXPECT_EQ(screenRowText(24), "klmnopqrst");
  EXPECT_EQ(screenRowText(1), "") << "row 1 scrolled out of the window";
  EXPECT_EQ(screenRowText(25), "") << "the label row stays";
  type({esc});
  EXPECT_EQ(consoleCursor(), (Cursor{23, 71}));
  EXPECT_EQ(screenRowText(24), "");
}

TEST_F(LineEntry, CtrlTSwitchesTheKeyLabelsWithoutDisturbingTheLine) {
  begin(2, "> ");
  type(text("ab") + Keys{left, ctrlT});
  std::string labels;
  for (int label = 1; label <= 10; ++label) labels += std::to_string(label) + (label < 10 ? "       " : "");
  EXPECT_EQ(screenRowText(25), labels);
  EXPECT_EQ(consoleCursor(), (Cursor{2, 4}));
  EXPECT_EQ(editor_.line, "ab");
  type({ctrlT});
  EXPECT_EQ(screenRowText(25), "");
  EXPECT_EQ(screenRowText(2), "> ab");
}

TEST_F(LineEntry, BreakKeysPutTheGroupInTurnInsertOffAndGoToTheEnd) {
  for (KeyWord breakKey : {ctrlC, ctrlBreak}) {
    resetConsole(2, 1);
    begin(2, "> ");
    type(text("abcdef") + Keys{home, ins});
    typeAhead(text("XY"));
    EXPECT_EQ(typeAhead({breakKey}), EntryStep::breakKey);
    EXPECT_EQ(editor_.line, "XYabcdef");
    EXPECT_EQ(editor_.cursor, 8u);
    EXPECT_FALSE(editor_.insertMode);
    EXPECT_EQ(consoleCursor(), (Cursor{2, 11}));
  }
}

// --- readLine ---

TEST_F(LineEntry, PromptOf56AndAnswerOf24LeaveAnEmptyRowAfterEnter) {
  redirectStandardInput(std::string(24, 'x') + "\r");
  moveToRow(5);
  EXPECT_EQ(readLine(std::string(56, 'P'), Place{1, 0x60}), std::string(24, 'x'));
  EXPECT_EQ(screenRowText(5), std::string(56, 'P') + std::string(24, 'x'));
  EXPECT_EQ(screenRowText(6), "");
  EXPECT_EQ(consoleCursor(), (Cursor{7, 1}));
  EXPECT_FALSE(consoleView().inLineEntry);
}

TEST_F(LineEntry, PromptEndingInColumn80StartsTheEntryOnTheNextRow) {
  redirectStandardInput("ab\r");
  moveToRow(5);
  EXPECT_EQ(readLine(std::string(80, 'P'), Place{1, 0x60}), "ab");
  EXPECT_EQ(screenRowText(5), std::string(80, 'P'));
  EXPECT_EQ(screenRowText(6), "ab");
  EXPECT_EQ(consoleCursor(), (Cursor{7, 1}));
}

TEST_F(LineEntry, APromptThatDoesNotFitWrapsWithoutALineEndFirst) {
  redirectStandardInput("ok\r");
  moveToRow(5);
  screenWriteRun(std::string(30, 'a'));
  EXPECT_EQ(readLine(std::string(60, 'P'), Place{1, 0x60}), "ok");
  EXPECT_EQ(screenRowText(5), std::string(30, 'a') + std::string(50, 'P'));
  EXPECT_EQ(screenRowText(6), std::string(10, 'P') + "ok");
}

// Both handles redirected: nothing on the screen; the prompt, the beeps and each line with CR LF
// on standard output.
struct RedirectedCase {
  const char* name;
  std::string input;
  std::vector<std::string> lines;
};

// clang-format off
const RedirectedCase redirectedCases[] = {
    {"LF line ends", "one\ntwo\n", {"one", "two"}},
    {"CR LF line ends", "one\r\ntwo\r\n", {"one", "two"}},
    {"CR line ends", "one\rtwo\r", {"one", "two"}},
    {"empty lines in each form", "\r\n\n\r\r\n", {"", "", "", ""}},
    {"LF then CR is two line ends", "a\n\rb\r", {"a", "", "b"}},
    {"Backspace, Esc, Tab", "abc\bd\r" "xyz\x1bq\r" "ab\tc\r", {"abd", "q", "ab      c"}},
    {"zero byte entered as 0xFE, Ctrl+Z entered", std::string("a\0b\x1a\r", 5), {"a\xFE" "b\x1a"}},
    {"cursor codes from bytes", "one two\x02X\x0e!\r", {"one Xwo!"}},
    {"blanks and punctuation kept", " \"a,b\" \r", {" \"a,b\" "}},
    {"a 300-byte line keeps its first 255 bytes", pattern300() + "\r", {pattern300().substr(0, 255)}},
};
// clang-format on

TEST_F(LineEntry, RedirectedInputLinesAndTheirTranscript) {
  for (const RedirectedCase& c : redirectedCases) {
    resetConsole(2, 1);
    redirectOutput();
    redirectStandardInput(c.input);
    std::string expected, output;
    for (const std::string& line : c.lines) {
      EXPECT_EQ(readLineCapturingOutput("Q: ", output), line) << c.name;
      expected += "Q: " + line + "\r\n";
    }
    if (c.lines[0].size() == 255) expected.insert(3, "\a\a\a\a");  // one beep per group cut or refused
    EXPECT_EQ(output, expected) << c.name;
    EXPECT_EQ(screenRowText(2), "") << c.name;
    EXPECT_EQ(consoleCursor(), (Cursor{2, 1})) << c.name;
  }
}

TEST_F(LineEntry, EndOfRedirectedInputInTheMiddleOfALineIsInputPastEndOfFile) {
  redirectOutput();
  redirectStandardInput("first\rpartial");
  std::string output;
  EXPECT_EQ(readLineCapturingOutput("Q: ", output), "first");
  RaisedError raised = raisedBy([&] { readLineCapturingOutput("Q: ", output, Place{1, 0x70}); });
  EXPECT_EQ(describe(raised), "Input past end of file at 0001:0070");
  EXPECT_EQ(output, "Q: first\r\nQ: ") << "the partial line is not entered";
  EXPECT_FALSE(consoleView().inLineEntry);
}

// Keys already waiting when the editor looks form groups of 16, and a group that does not fit is
// cut: 256 characters typed ahead keep the first 255.
TEST_F(LineEntry, KeysWaitingAtTheKeyboardAreTypedAheadInGroupsOfSixteen) {
  int bells[2];
  ASSERT_EQ(pipe(bells), 0);
  fcntl(bells[0], F_SETFL, O_NONBLOCK);
  setup_.displayFd = bells[1];
  typeAtKeyboard(std::string(240, 'x') + std::string(16, 'y') + "\r");
  std::string line = readLine("> ", Place{1, 0x60});
  std::string sent(static_cast<size_t>(consoleView().queuedBells), '\a');
  char buffer[65536];
  for (ssize_t got; (got = read(bells[0], buffer, sizeof buffer)) > 0;) sent.append(buffer, static_cast<size_t>(got));
  close(bells[0]);
  close(bells[1]);
  EXPECT_EQ(line, std::string(240, 'x') + std::string(15, 'y'));
  EXPECT_EQ(std::count(sent.begin(), sent.end(), '\a'), 1) << "one beep for the group cut";
  EXPECT_EQ(screenRowText(2), "> " + std::string(78, 'x'));
  EXPECT_EQ(consoleCursor(), (Cursor{6, 1}));
}

// Output redirected, keys from the keyboard: the line is echoed on the screen (without the prompt,
// which went to standard output), and at Enter the prompt's line gets the whole line and CR LF.
TEST_F(LineEntry, KeyboardInputWithOutputRedirectedEchoesOnTheScreenAndWritesTheLineAtEnter) {
  redirectOutput();
  typeAtKeyboard("abd\x1b[D\x1b[Dc\r");
  std::string output;
  EXPECT_EQ(readLineCapturingOutput("Q: ", output), "acd");
  EXPECT_EQ(output, "Q: acd\r\n");
  EXPECT_EQ(screenRowText(2), "acd");
  EXPECT_EQ(consoleCursor(), (Cursor{3, 1}));
  EXPECT_EQ(consoleView().outputColumn, 1);
}

}  // namespace
