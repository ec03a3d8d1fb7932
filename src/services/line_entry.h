// The line entry: writes a prompt and runs the line editor (overwrite/insert, word moves, 255 limit),
// from the keyboard or from a redirected standard input.
#pragma once
#include <cstddef>
#include <string>
#include "platform/keyboard.h"
#include "services/errors.h"

// Writes prompt at the cursor, reads one line (0 to 255 bytes, no line end), ends the line.
// Ends the run with "Input past end of file" (62, at `at`) or through the break.
std::string readLine(const std::string& prompt, Place at);

// --- The editor core, driven by key words (readLine feeds it from the keyboard or standard input) ---

// The line being entered.
struct LineEditor {
  std::string line;       // 0 to 255 bytes, none of them 0
  size_t cursor = 0;      // 0 .. line.size(): the character under the cursor
  bool insertMode = false;
  std::string group;      // typed-ahead characters not yet in the line, at most 16
  bool shown = true;      // the line is echoed on the screen
  bool cut = false;       // characters past 255 were left out
};

enum class EntryStep { goOn, lineEnded, breakKey };

// A fresh line; with `shown`, the right-edge step when the prompt left the cursor at the pending wrap.
void startLineEntry(LineEditor& editor, bool shown);
// Carries out one key word: characters join the group, editing codes act, refused keys beep.
// lineEnded: Enter was carried out (cursor back where Enter was pressed); breakKey: the break
// key (insert off, cursor at the end of the line). Never ends the run itself.
//   LineEditor e; startLineEntry(e, true); enterKey(e, KeyWord{'a', 0}); putTypedAhead(e);
EntryStep enterKey(LineEditor& editor, KeyWord key);
// Puts the typed-ahead group into the line; what would pass 255 is left out, with a beep.
void putTypedAhead(LineEditor& editor);
