// Test seam of the line entry: the editor core driven key by key and character by character,
// without the keyboard, and the decoding of a line of redirected input. For tests and fuzz targets only.
#pragma once
#include "platform/keyboard.h"
#include "services/line_entry.h"

#include <string>
#include <vector>

// A fresh line; with `shown`, the right-edge step when the prompt left the cursor at the pending wrap.
void startLineEntry(LineEditor& editor, bool shown);
// Carries out one key word as the PC keyboard gives it: characters join the group, editing codes
// act, refused keys beep.
// lineEnded: Enter was carried out (cursor back where Enter was pressed); breakKey: the break
// key (insert off, cursor at the end of the line). Never ends the run itself.
//   LineEditor e; startLineEntry(e, true); enterKey(e, KeyWord{'a', 0}); putTypedAhead(e);
EntryStep enterKey(LineEditor& editor, KeyWord key);
// Carries out a key (as enterKey does) or a decoded character: that joins the group whatever its
// byte, but for 0x0A, 0x0D and 0x1A, which are refused with a beep.
//   enterInput(e, characterEvent(0x0D));  // the character ♪: refused, where enterKey would end the line
EntryStep enterInput(LineEditor& editor, const InputEvent& input);
// Puts the typed-ahead group into the line; what would pass 255 is left out, with a beep.
void putTypedAhead(LineEditor& editor);
// The keys and characters of a line of redirected input in a UTF-8 locale, its line end left out:
// when it is UTF-8 text, each ASCII byte its key and each other character its code page 437
// character (or refused); else each byte the key with that character byte.
std::vector<InputEvent> inputOfAnswersLine(const std::string& bytes);
