// The console model set up for tests and fuzzing without a terminal, and its rows read back.
#pragma once
#include <string>

#include "services/console.h"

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
