// The console model set up for tests and fuzzing without a terminal, and its rows read back.
#pragma once
#include <string>

#include "services/console.h"

// A blank screen of width x rows, cursor at row 1, column 1, no display, nothing redirected,
// the screen not used yet.
inline void useScreenModel(int width, int rows) {
  console.width = width;
  console.rows = rows;
  console.windowTop = 1;
  console.windowBottom = rows - 1;
  console.labelRow = rows;
  console.cells.assign(static_cast<size_t>(width * rows), Cell{});
  console.cursorRow = 1;
  console.cursorColumn = 1;
  console.labelsShown = false;
  console.inputRedirected = false;
  console.outputRedirected = false;
  console.outputColumn = 1;
  console.screenUsed = false;
  console.modeToSet = false;
  console.scrollAtFirstUse = false;
  console.cursorShown = false;
  console.ending = 0;
  console.display = TerminalDisplay{};
}

// A row's characters with trailing blanks dropped.
inline std::string screenRowText(int row) {
  std::string text;
  for (int column = 1; column <= console.width; ++column)
    text += static_cast<char>(console.cells[static_cast<size_t>((row - 1) * console.width + column - 1)].character);
  return text.substr(0, text.find_last_not_of(' ') + 1);
}
