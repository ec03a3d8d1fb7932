// The line entry: writes a prompt and runs the line editor (overwrite/insert, word moves, 255 limit),
// from the keyboard or from a redirected standard input.
#pragma once
#include <cstddef>
#include <string>
#include "services/errors.h"

// Writes prompt at the cursor, reads one line (0 to 255 bytes, no line end), ends the line.
// Ends the run with "Input past end of file" (62, at `at`) or through the break.
std::string readLine(const std::string& prompt, Place at);

// --- The editor core, driven by key words and characters (readLine feeds it from the keyboard or
// standard input; its procedures are in line_entry_testing.h, for tests and fuzz targets) ---

// The line being entered.
struct LineEditor {
  std::string line;   // 0 to 255 bytes, none of them 0
  size_t cursor = 0;  // 0 .. line.size(): the character under the cursor
  bool insertMode = false;
  std::string group;  // typed-ahead characters not yet in the line, at most 16
  bool shown = true;  // the line is echoed on the screen
  bool cut = false;   // characters past 255 were left out
};

enum class EntryStep { goOn, lineEnded, breakKey };
