// Test seam of the console: the console set up by hand without a terminal, its start cursor
// placed, looked at and changed cell by cell, and the screen model's rows read back. For tests and fuzz targets only.
#pragma once
#include <string>

#include "platform/terminal.h"

// The console as resetConsole sets it up: a blank width x rows screen, the cursor at (cursorRow,
// cursorColumn), labels off, signals and handles fresh.
//   resetConsole({.width = 40, .rows = 25, .cursorRow = 5, .outputRedirected = true});
struct ConsoleSetup {
  int width = 80;
  int rows = 25;
  int cursorRow = 1;
  int cursorColumn = 1;
  bool inputRedirected = false;
  bool outputRedirected = false;
  bool screenUsed = false;  // false: the first screen operation does the first-use steps
  int displayFd = -1;       // a terminal (or pipe) the screen is shown on, not owned; -1: none
  int keyboardFd = -1;      // where the keys come from; -1: none
};

struct ConsoleView {
  int width;
  int rows;
  int cursorRow;
  int cursorColumn;
  int outputColumn;  // column of a redirected standard output
  bool labelsShown;
  bool screenUsed;
  bool inLineEntry;
  int queuedBells;  // bells waiting for the next present
};

void resetConsole(const ConsoleSetup& setup);
ConsoleView consoleView();
// The cursor found at start (row, column): one on the label row moves up into the window, and
// the window then scrolls at first use.
void placeStartCursor(int row, int column);
// The screen's cells as the text screen memory holds them (row 1 .. rows, column 1 .. width).
ScreenCell screenCell(int row, int column);
void putScreenCell(int row, int column, ScreenCell cell);
// Moves the cursor (BIOS set cursor position); column width + 1 is the pending wrap.
void setCursorPosition(int row, int column);
// The next time the screen is presented, every cell is sent again.
void requestScreenRepaint();
// Bytes to a redirected standard output: 0x0D and 0x0A each as CR LF; keeps the output column.
void writeRedirectedOutput(const std::string& bytes);

// A blank screen of width x rows, cursor at row 1, column 1, no display, the screen not used yet.
inline void useScreenModel(int width, int rows, bool inputRedirected = false, bool outputRedirected = false) {
  ConsoleSetup setup;
  setup.width = width;
  setup.rows = rows;
  setup.inputRedirected = inputRedirected;
  setup.outputRedirected = outputRedirected;
  resetConsole(setup);
}

inline void moveToRow(int row) { setCursorPosition(row, consoleView().cursorColumn); }
inline void moveToColumn(int column) { setCursorPosition(consoleView().cursorRow, column); }

// A row's characters with trailing blanks dropped.
inline std::string screenRowText(int row) {
  std::string text;
  for (int column = 1; column <= consoleView().width; ++column)
    text += static_cast<char>(screenCell(row, column).character);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}
