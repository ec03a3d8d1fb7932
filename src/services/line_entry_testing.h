// Test seam of the line entry: the editor core driven key word by key word, without the keyboard.
// For tests and fuzz targets only.
#pragma once
#include "platform/keyboard.h"
#include "services/line_entry.h"

// A fresh line; with `shown`, the right-edge step when the prompt left the cursor at the pending wrap.
void startLineEntry(LineEditor& editor, bool shown);
// Carries out one key word: characters join the group, editing codes act, refused keys beep.
// lineEnded: Enter was carried out (cursor back where Enter was pressed); breakKey: the break
// key (insert off, cursor at the end of the line). Never ends the run itself.
//   LineEditor e; startLineEntry(e, true); enterKey(e, KeyWord{'a', 0}); putTypedAhead(e);
EntryStep enterKey(LineEditor& editor, KeyWord key);
// Puts the typed-ahead group into the line; what would pass 255 is left out, with a beep.
void putTypedAhead(LineEditor& editor);
