// The console's screen model (wrap, line ends, scrolling, control bytes, labels, first use),
// redirected standard output, and the renderer's bytes on a pipe standing in for the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <functional>

#include "services/console.h"
#include "display_pipe.h"
#include "raised_error.h"
#include "services/console_testing.h"

namespace {

void setRow(int row, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    putScreenCell(row, static_cast<int>(i) + 1, ScreenCell{static_cast<uint8_t>(text[i]), 7});
}

// Each of rows 1..H holds its own "row N".
void fillRows() {
  for (int row = 1; row <= consoleView().rows; ++row) setRow(row, "row " + std::to_string(row));
}

void writeBytes(const std::string& bytes) {
  for (char c : bytes) writeChar(static_cast<uint8_t>(c));
}

struct ScreenCase {
  const char* name;
  int width;
  int rows;
  std::function<void()> act;
  std::vector<std::pair<int, std::string>> rowsExpected;  // row number, its text
  int cursorRow;
  int cursorColumn;
};

const std::string a80(80, 'a');

// clang-format off
const ScreenCase screenCases[] = {
    {"W characters with a line end use one row", 80, 25,
     [] { writeText(a80, true); writeText("b", true); },
     {{1, a80}, {2, "b"}, {3, ""}}, 3, 1},
    {"a character in column W leaves the pending wrap", 80, 25,
     [] { writeText(a80, false); },
     {{1, a80}, {2, ""}}, 1, 81},
    {"the next character after the pending wrap goes to the next row", 80, 25,
     [] { writeText(a80, false); writeChar('b'); },
     {{1, a80}, {2, "b"}}, 2, 2},
    {"a line end at the pending wrap moves down once", 80, 25,
     [] { writeText(a80, false); writeChar(0x0A); writeChar('b'); },
     {{2, "b"}, {3, ""}}, 2, 2},
    {"a line end on the window bottom scrolls rows 1..24, row 25 stays", 80, 25,
     [] { fillRows(); setCursorPosition(24, 7); writeChar(0x0D); },
     {{1, "row 2"}, {23, "row 24"}, {24, ""}, {25, "row 25"}}, 24, 1},
    {"a line end on the label row goes to the bottom row and scrolls", 80, 25,
     [] { fillRows(); moveToRow(25); writeText("", true); },
     {{1, "row 2"}, {24, ""}, {25, "row 25"}}, 24, 1},
    {"bytes wrapping past the window bottom scroll it and keep the label row", 80, 25,
     [] { fillRows(); setCursorPosition(24, 71); screenWriteRun("0123456789ABCDE"); },
     {{1, "row 2"}, {23, "row 24" + std::string(64, ' ') + "0123456789"}, {24, "ABCDE"}, {25, "row 25"}}, 24, 6},
    {"a text not fitting the rest of the bottom row scrolls first", 80, 25,
     [] { fillRows(); setCursorPosition(24, 71); writeText("0123456789ABCDE", false); },
     {{1, "row 2"}, {23, "row 24"}, {24, "0123456789ABCDE"}, {25, "row 25"}}, 24, 16},
    {"tab from column 1 goes to column 9", 80, 25, [] { writeBytes("\tx"); }, {{1, "        x"}}, 1, 10},
    {"tab from column 8 writes one blank", 80, 25, [] { writeBytes("1234567\tx"); }, {{1, "1234567 x"}}, 1, 10},
    {"tab from column 9 goes to column 17", 80, 25, [] { writeBytes("12345678\tx"); }, {{1, "12345678        x"}}, 1, 18},
    {"tab in column 80 writes one blank and leaves the pending wrap", 80, 25,
     [] { moveToColumn(80); writeChar(0x09); }, {{1, ""}, {2, ""}}, 1, 81},
    {"tab at the pending wrap starts the next row", 80, 25,
     [] { writeText(a80, false); writeBytes("\tx"); }, {{2, "        x"}}, 2, 10},
    {"text holding a tab is written byte by byte", 80, 25,
     [] { writeText("a\tb", false); }, {{1, "a       b"}}, 1, 10},
    {"0x0B: cursor to the window top", 80, 25,
     [] { setCursorPosition(9, 33); writeChar(0x0B); }, {}, 1, 1},
    {"0x0C: window and label row blanked, cursor home", 80, 25,
     [] { fillRows(); moveToRow(9); writeChar(0x0C); }, {{1, ""}, {24, ""}, {25, ""}}, 1, 1},
    {"0x1C: right from column W to the next row", 80, 25,
     [] { setCursorPosition(5, 80); writeChar(0x1C); }, {}, 6, 1},
    {"0x1C: on the window bottom in column W it stays", 80, 25,
     [] { setCursorPosition(24, 80); writeChar(0x1C); }, {}, 24, 80},
    {"0x1D: left from column 1 to column W of the row above", 80, 25,
     [] { moveToRow(5); writeChar(0x1D); }, {}, 4, 80},
    {"0x1D: on the window top in column 1 it stays", 80, 25, [] { writeChar(0x1D); }, {}, 1, 1},
    {"0x1E / 0x1F: up and down inside the window", 80, 25,
     [] { setCursorPosition(5, 7); writeBytes("\x1e\x1e\x1f"); }, {}, 4, 7},
    {"0x1E on the window top and 0x1F on the bottom stay", 80, 25,
     [] { writeChar(0x1E); moveToRow(24); writeChar(0x1F); }, {}, 24, 1},
    {"0x07 beeps and writes nothing", 80, 25, [] { writeBytes("a\x07"); }, {{1, "a"}}, 1, 2},
    {"other control bytes and 0x7F are glyphs", 80, 25,
     [] { writeBytes(std::string("\x01\x08\x1b\x7f\x1a", 5)); writeChar(0x00); },
     {{1, std::string("\x01\x08\x1b\x7f\x1a\x00", 6)}}, 1, 7},
    {"a text longer than the rest of the row starts on the next row", 80, 25,
     [] { moveToColumn(50); writeText(std::string(32, 'x'), false); },
     {{1, ""}, {2, std::string(32, 'x')}}, 2, 33},
    {"a text exactly filling the rest of the row stays on it", 80, 25,
     [] { moveToColumn(50); writeText(std::string(31, 'x'), false); },
     {{1, std::string(49, ' ') + std::string(31, 'x')}}, 1, 81},
    {"at the pending wrap an empty text with a line end moves down once", 80, 25,
     [] { writeText(a80, false); writeText("", true); }, {}, 2, 1},
    {"the 79-character rule takes two rows on 40 columns", 40, 25,
     [] { writeText(std::string(79, '\xC4'), true); },
     {{1, std::string(40, '\xC4')}, {2, std::string(39, '\xC4')}, {3, ""}}, 3, 1},
    {"the rule on 40 columns after other text starts on a new row", 40, 25,
     [] { writeText("ab", false); writeText(std::string(79, '\xC4'), true); },
     {{1, "ab"}, {2, std::string(40, '\xC4')}, {3, std::string(39, '\xC4')}}, 4, 1},
    {"clear without labels blanks everything", 80, 25,
     [] { fillRows(); clearScreen(); }, {{1, ""}, {12, ""}, {24, ""}, {25, ""}}, 1, 1},
    {"clear with labels redraws them: numbers at columns 1, 9, 17 ...", 80, 25,
     [] { fillRows(); switchKeyLabels(); clearScreen(); },
     {{1, ""}, {24, ""}, {25, "1       2       3       4       5       6       7       8       9       10"}}, 1, 1},
    {"40 columns show five labels", 40, 25,
     [] { switchKeyLabels(); }, {{25, "1       2       3       4       5"}}, 1, 1},
    {"labels switched twice are gone", 80, 25, [] { switchKeyLabels(); switchKeyLabels(); }, {{25, ""}}, 1, 1},
    {"labels do not move the cursor and are never scrolled", 80, 25,
     [] { setCursorPosition(24, 5); switchKeyLabels(); writeText("x", true); },
     {{23, "    x"}, {24, ""}, {25, "1       2       3       4       5       6       7       8       9       10"}}, 24, 1},
    {"first use with the cursor on the last row scrolls rows 1..24 once", 80, 25,
     [] { fillRows(); placeStartCursor(25, 10); writeText("x", false); },
     {{1, "row 2"}, {23, "row 24"}, {24, "         x"}, {25, "row 25"}}, 24, 11},
    {"first use with the cursor above the last row does not scroll", 80, 25,
     [] { fillRows(); placeStartCursor(24, 1); writeText("x", false); },
     {{1, "row 1"}, {24, "xow 24"}, {25, "row 25"}}, 24, 2},
    {"teletype: CR LF leaves column 1 of the next row", 80, 25,
     [] { writeText("abc", false); for (char c : std::string("\r\nOK")) writeDirectConsole(c); },
     {{1, "abc"}, {2, "OK"}}, 2, 3},
    {"teletype: CR LF at the pending wrap moves down once", 80, 25,
     [] { writeText(a80, false); writeDirectConsole('\r'); writeDirectConsole('\n'); }, {}, 2, 1},
    {"teletype: LF alone keeps the column, BS steps left", 80, 25,
     [] { writeText("abc", false); writeDirectConsole('\n'); writeDirectConsole('\b'); writeDirectConsole('x'); },
     {{1, "abc"}, {2, "  x"}}, 2, 4},
    {"teletype: LF on the window bottom scrolls the window only", 80, 25,
     [] { fillRows(); moveToRow(24); writeDirectConsole('\n'); },
     {{1, "row 2"}, {24, ""}, {25, "row 25"}}, 24, 1},
    {"screen step back from column 1 goes to column W of the row above", 80, 25,
     [] { moveToRow(3); screenStepBack(); }, {}, 2, 80},
};
// clang-format on

void PrintTo(const ScreenCase& c, std::ostream* out) { *out << c.name; }

class ScreenModel : public testing::TestWithParam<ScreenCase> {};

TEST_P(ScreenModel, RowsAndCursor) {
  const ScreenCase& c = GetParam();
  useScreenModel(c.width, c.rows);
  c.act();
  for (const auto& [row, text] : c.rowsExpected) EXPECT_EQ(screenRowText(row), text) << "row " << row;
  EXPECT_EQ(consoleView().cursorRow, c.cursorRow);
  EXPECT_EQ(consoleView().cursorColumn, c.cursorColumn);
}

std::string caseName(const testing::TestParamInfo<ScreenCase>& info) {
  std::string name;
  for (const char* p = info.param.name; *p != '\0'; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Console, ScreenModel, testing::ValuesIn(screenCases), caseName);

TEST(ConsoleEnd, RemovesLabelsAndKeepsTheRestOfTheScreen) {
  useScreenModel(80, 25);
  clearScreen();
  writeText("kept", true);
  switchKeyLabels();
  consoleEnd();
  EXPECT_EQ(screenRowText(1), "kept");
  EXPECT_EQ(screenRowText(25), "");
  EXPECT_FALSE(consoleView().labelsShown);
}

TEST(RepeatChar, CopiesTheFirstByte) {
  EXPECT_EQ(repeatChar(79, "\xC4", Place{1, 0x40}), std::string(79, '\xC4'));
  EXPECT_EQ(repeatChar(3, "xyz", Place{1, 0x40}), "xxx");
  EXPECT_EQ(repeatChar(0, "x", Place{1, 0x40}), "");
}

TEST(RepeatChar, EmptySourceOrNegativeCountIsAnIllegalFunctionCall) {
  EXPECT_EQ(describe(raisedBy([] { repeatChar(-1, "x", Place{1, 0x40}); })), "Illegal function call at 0001:0040");
  EXPECT_EQ(describe(raisedBy([] { repeatChar(5, "", Place{1, 0x41}); })), "Illegal function call at 0001:0041");
}

// Standard output of the test process, caught in a file while `write` runs.
std::string captureStandardOutput(const std::function<void()>& write) {
  char path[] = "/tmp/hingecut-console-XXXXXX";
  int file = mkstemp(path);
  int saved = dup(1);
  dup2(file, 1);
  write();
  dup2(saved, 1);
  close(saved);
  std::string bytes;
  char buffer[4096];
  lseek(file, 0, SEEK_SET);
  ssize_t got;
  while ((got = read(file, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<size_t>(got));
  close(file);
  unlink(path);
  return bytes;
}

TEST(RedirectedOutput, LineEndsAsCrLfAndTheOutputColumnDecidesTheLineFit) {
  useScreenModel(80, 25, false, true);
  std::string out = captureStandardOutput([] {
    writeText("abc", false);                 // output column 4
    writeText(std::string(77, 'y'), false);  // fits the 77 cells left: no line end
    writeText("z", false);                   // none left: a line end first
    writeText("x\ny\rw", true);
    writeChar('\t');
  });
  EXPECT_EQ(out, "abc" + std::string(77, 'y') + "\r\nz" + "x\r\ny\r\nw\r\n\t");
  EXPECT_EQ(consoleView().outputColumn, 9);
  EXPECT_FALSE(consoleView().screenUsed) << "redirected text must not reach the screen";
}

TEST(RedirectedOutput, OutputColumnCountsTabStopsAndEveryByte) {
  struct {
    std::string bytes;
    int column;
  } cases[] = {
      {"a\tb", 10}, {"12345678\t", 17},           {"1234567\t", 9}, {"\x07\x1b", 3}, {"abc\r", 1},
      {"abc\n", 1}, {std::string(100, 'q'), 101},
  };
  for (const auto& c : cases) {
    useScreenModel(80, 25, false, true);
    captureStandardOutput([&] { writeRedirectedOutput(c.bytes); });
    EXPECT_EQ(consoleView().outputColumn, c.column) << testing::PrintToString(c.bytes);
  }
}

TEST(RedirectedOutput, DirectConsoleAndBeepGoOutRawAndClearStillClearsTheModel) {
  useScreenModel(80, 25, false, true);
  fillRows();
  std::string out = captureStandardOutput([] {
    for (char c : std::string("\r\nOverflow\r\n")) writeDirectConsole(static_cast<uint8_t>(c));
    beep();
    clearScreen();
  });
  EXPECT_EQ(out, "\r\nOverflow\r\n\x07");
  EXPECT_EQ(screenRowText(1), "");
  EXPECT_EQ(screenRowText(25), "");
}

// --- The renderer, writing to a pipe instead of a terminal ---

class Renderer : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GE(display.writeEnd, 0);
    ConsoleSetup setup;
    setup.displayFd = display.writeEnd;
    resetConsole(setup);
  }
  void TearDown() override { resetConsole(ConsoleSetup{}); }
  std::string sent() { return display.sent(); }
  DisplayPipe display;
};

TEST_F(Renderer, FirstPresentClearsThenSendsOnlyTheText) {
  clearScreen();
  writeText("HINGECUT", true);
  writeText(std::string(3, '\xC4'), true);
  presentScreen();
  // The clear scrolls the terminal's 25 rows into its scrollback: line feeds on its bottom row.
  EXPECT_EQ(sent(), "\x1b[0m\x1b[r\x1b[25H" + std::string(25, '\n') + "\x1b[HHINGECUT\r\n\u2500\u2500\u2500\x1b[?25l");
}

TEST_F(Renderer, LaterPresentsSendOnlyTheDifferences) {
  clearScreen();
  writeText("Enter a Name: ", false);
  presentScreen();
  sent();
  presentScreen();
  EXPECT_EQ(sent(), "") << "nothing changed, nothing sent";
  setCursorPosition(5, 10);
  screenWriteChar('x');
  presentScreen();
  EXPECT_EQ(sent(), "\x1b[5;10Hx");
  setCursorPosition(5, 14);
  screenWriteChar('y');  // three unchanged blanks between: cheaper to resend them than to move
  presentScreen();
  EXPECT_EQ(sent(), "   y");
}

TEST_F(Renderer, CursorShapeFollowsInsertModeAndIsShownOnlyWhileAsked) {
  clearScreen();
  writeText("abc", false);
  presentScreen();
  sent();
  showCursor(false);
  presentScreen();
  EXPECT_EQ(sent(), "\x1b[3 q\x1b[?25h");
  showCursor(true);
  presentScreen();
  EXPECT_EQ(sent(), "\x1b[1 q");
  hideCursor();
  presentScreen();
  EXPECT_EQ(sent(), "\x1b[?25l");
}

TEST_F(Renderer, WindowScrollUsesTheScrollRegionInsteadOfResendingRows) {
  clearScreen();
  for (int row = 1; row <= 24; ++row) writeText("line " + std::to_string(row), row < 24);
  switchKeyLabels();
  presentScreen();
  sent();
  writeText("", true);
  writeText("new", false);
  presentScreen();
  std::string bytes = sent();
  EXPECT_EQ(bytes.find("\x1b[1;24r\x1b[24H\n\x1b[r"), 0u) << testing::PrintToString(bytes);
  EXPECT_LT(bytes.size(), 40u) << testing::PrintToString(bytes);
  EXPECT_NE(bytes.find("new"), std::string::npos);
  EXPECT_EQ(bytes.find("line"), std::string::npos) << "scrolled rows must not be resent";
}

// More scrolls than the window has rows between two presents: one line feed per window row
// empties it, and only the new text follows.
TEST_F(Renderer, MoreScrollsThanWindowRowsSendOneLineFeedPerRowAndNoMore) {
  clearScreen();
  for (int row = 1; row <= 24; ++row) writeText("line " + std::to_string(row), row < 24);
  presentScreen();
  sent();
  for (int scroll = 0; scroll < 30; ++scroll) writeText("", true);
  writeText("new", false);
  presentScreen();
  std::string bytes = sent();
  EXPECT_EQ(bytes, "\x1b[1;24r\x1b[24H" + std::string(24, '\n') + "\x1b[r\x1b[24Hnew") << testing::PrintToString(bytes);
}

TEST_F(Renderer, RepaintAfterResizeSendsTheWholeScreenAgain) {
  clearScreen();
  writeText("title", true);
  presentScreen();
  sent();
  requestScreenRepaint();
  presentScreen();
  std::string rows = "\x1b[0m\x1b[Htitle\x1b[K";  // every row again, the rest of each erased
  for (int row = 2; row <= 25; ++row) rows += "\r\n\x1b[K";
  EXPECT_EQ(sent(), rows + "\x1b[?25l");
  presentScreen();
  EXPECT_EQ(sent(), "") << "one repaint per request";
}

TEST_F(Renderer, BeepIsBelAndConsoleEndShowsTheCursorInTheTerminalsShape) {
  clearScreen();
  presentScreen();
  sent();
  beep();
  EXPECT_EQ(sent(), "") << "the bell goes out with the next present";
  consoleEnd();
  EXPECT_EQ(sent(), "\a\x1b[H\x1b[?25h") << "no shape was set, so none is put back";
}

TEST_F(Renderer, ConsoleEndBeforeTheScreenWasUsedSendsNothing) {
  consoleEnd();
  EXPECT_EQ(sent(), "") << "no cursor, shape or cells for a screen never used";
  EXPECT_FALSE(consoleView().screenUsed);
}

TEST(ScreenSize, FromTheTerminalsSize) {
  struct {
    int columns, rows, width, height;
  } cases[] = {
      {80, 25, 80, 25},
      {200, 60, 80, 50},
      {80, 49, 80, 43},
      {100, 42, 80, 25},
      {79, 25, 40, 25},
      {40, 25, 40, 25},
      {80, 24, 80, 24},
      {80, 10, 80, 10},
      {80, 1, 80, 2},
      // Each size at its edge: 43 and 50 rows are taken as they are, one row fewer is the size below.
      {80, 43, 80, 43},
      {80, 50, 80, 50},
      {80, 26, 80, 25},
      {80, 2, 80, 2},
      {39, 43, 40, 43},
  };
  for (const auto& c : cases) {
    ScreenSize size = screenSizeFor(c.columns, c.rows);
    EXPECT_EQ(size.width, c.width) << c.columns << "x" << c.rows;
    EXPECT_EQ(size.rows, c.height) << c.columns << "x" << c.rows;
  }
}

}  // namespace
