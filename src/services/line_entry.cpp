// The line entry: a small line editor on PC key words and decoded characters, shown at the console
// cursor, fed by the keyboard or by a redirected standard input, ending in Enter, the break key or
// the input's end.
#include "services/line_entry.h"
#include "services/line_entry_testing.h"

#include <algorithm>
#include <vector>

#include "platform/cp437.h"
#include "platform/std_handles.h"
#include "services/console.h"

namespace {

constexpr size_t longestLine = 255;
constexpr size_t groupLimit = 16;
constexpr uint8_t zeroByteStandIn = 0xFE;

int linesRead = 0;  // lines asked for in this run: the number of the answer being entered

// A line of redirected input read ahead from its first byte outside ASCII to its end, as keys and
// characters.
struct LineReadAhead {
  std::vector<InputEvent> keys;  // not yet taken
  size_t next = 0;
  int ending = 0;               // what ended it (CR, inputEnded, breakArrived), given after the keys
  bool bytesToLineEnd = false;  // too long to read ahead: the rest of the line is taken byte by byte
  size_t lineBytes = 0;         // bytes of the line read so far, from its start, its line end not counted
};

LineReadAhead readAhead;
// The longest line that is read ahead: 64 KiB from the line's first byte, its line end not counted.
constexpr size_t longestReadAhead = 65536;

enum class KeyKind { character, editingCode, functionKey, refused, dropped };

// The editing codes: what a control byte or an editing key asks of the line editor. A control
// byte is its own code (Ctrl+B is 02h); Esc gives eraseLine.
enum class EditCode : uint8_t {
  wordLeft = 0x02,      // Ctrl+B, Ctrl+Left
  breakKey = 0x03,      // Ctrl+C, and the key word 0000h of Ctrl+Break
  deleteToEnd = 0x05,   // Ctrl+E, Ctrl+End
  wordRight = 0x06,     // Ctrl+F, Ctrl+Right
  bell = 0x07,          // Ctrl+G
  backspace = 0x08,     // Ctrl+H, Backspace
  tab = 0x09,           // Ctrl+I, Tab
  lineFeed = 0x0A,      // Ctrl+J
  home = 0x0B,          // Ctrl+K, Home
  clearScreen = 0x0C,   // Ctrl+L, Ctrl+Home: refused in a line entry
  enter = 0x0D,         // Ctrl+M, Enter
  end = 0x0E,           // Ctrl+N, End
  insert = 0x12,        // Ctrl+R, Ins
  keyLabels = 0x14,     // Ctrl+T
  eraseLine = 0x15,     // Ctrl+U, Esc
  ctrlPageDown = 0x1A,  // Ctrl+PgDn
  cursorRight = 0x1C,   // Ctrl+\, Right
  cursorLeft = 0x1D,    // Ctrl+], Left
  cursorUp = 0x1E,      // Ctrl+6, Up
  cursorDown = 0x1F,    // Ctrl+-, Down
  deleteKey = 0x7F,     // Del
};

struct KeyMeaning {
  KeyKind kind;
  uint8_t value;  // the character, the editing code or the scan code
};

// Control bytes that are entered as characters (Ctrl+A, D, O, P, Q, S, V, W, X, Y, Z).
bool isEnteredControl(uint8_t byte) {
  switch (byte) {
    case 0x01:
    case 0x04:
    case 0x0F:
    case 0x10:
    case 0x11:
    case 0x13:
    case 0x16:
    case 0x17:
    case 0x18:
    case 0x19:
    case 0x1A: return true;
    default: return false;
  }
}

KeyMeaning meaningOfCharacter(uint8_t character) {
  if (character >= 0x20 || isEnteredControl(character)) return {KeyKind::character, character};
  if (character == 0x1B) return {KeyKind::editingCode, static_cast<uint8_t>(EditCode::eraseLine)};
  return {KeyKind::editingCode, character};
}

// Refused with a beep: the Alt keys of letters, digits, - and =, Ctrl+2, a
// character without a code page 437 byte, Shift+Tab, PgUp, PgDn, Ctrl+PgUp, and the function keys
// with Shift, Ctrl or Alt.
bool isRefusedScanCode(uint8_t scan) {
  bool altLetterOrDigit = (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
                          (scan >= 0x2C && scan <= 0x32) || (scan >= 0x78 && scan <= 0x83);
  if (altLetterOrDigit || scan == ctrlTwoScan || scan == unmappedCharacterScan) return true;
  if (scan == pcKeys[keyShiftTab].plain || scan == pcKeys[keyPageUp].plain || scan == pcKeys[keyPageDown].plain ||
      scan == pcKeys[keyPageUp].ctrl)
    return true;
  for (int key = keyF1; key <= keyF12; ++key)
    if (scan == pcKeys[key].shift || scan == pcKeys[key].ctrl || scan == pcKeys[key].alt) return true;
  return false;
}

bool isFunctionKey(uint8_t scan) {
  for (int key = keyF1; key <= keyF12; ++key)
    if (scan == pcKeys[key].plain) return true;
  return false;
}

bool isWordCharacter(uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// --- Showing the line ---

void stepBack(size_t steps) {
  for (; steps > 0; --steps) screenStepBack();
}

uint8_t characterUnderCursor(const LineEditor& editor) {
  return editor.cursor < editor.line.size() ? static_cast<uint8_t>(editor.line[editor.cursor]) : ' ';
}

// The character under the cursor (a blank at the end of the line) as its glyph, which moves the
// console cursor on.
void writeCharacterUnderCursor(const LineEditor& editor) {
  screenWriteGlyphs(std::string(1, static_cast<char>(characterUnderCursor(editor))));
}

// At the pending wrap, the character under the cursor is written and the cursor steps back onto it,
// so the cursor shows at column 1 of the next row, never beyond the last column.
void rightEdgeStep(const LineEditor& editor) {
  if (!cursorAtPendingWrap()) return;
  writeCharacterUnderCursor(editor);
  screenStepBack();
}

// After the line changed or the cursor jumped: rewrites the line from `start`, blanks the cells of a
// longer old line, and leaves the console cursor on the cell of the cursor index.
void updateDisplay(const LineEditor& editor, size_t oldCursor, size_t start, size_t oldLength) {
  if (!editor.shown) return;
  stepBack(oldCursor - start);
  screenWriteGlyphs(editor.line.substr(start));
  if (oldLength > editor.line.size()) {
    size_t blanks = oldLength - editor.line.size();
    screenWriteGlyphs(std::string(blanks, ' '));
    stepBack(blanks);
  }
  stepBack(editor.line.size() - editor.cursor);
  rightEdgeStep(editor);
}

void stepRight(LineEditor& editor) {
  if (editor.shown) writeCharacterUnderCursor(editor);
  editor.cursor += 1;
  if (editor.shown) rightEdgeStep(editor);
}

void stepLeft(LineEditor& editor) {
  if (editor.shown) screenStepBack();
  editor.cursor -= 1;
}

// --- Changing the line ---

// Puts `characters` into the line at the cursor (insert or overwrite). When the line would grow
// beyond 255, only the characters that fit go in and the beep sounds for the rest.
void putCharacters(LineEditor& editor, const std::string& characters) {
  size_t oldLength = editor.line.size();
  size_t oldCursor = editor.cursor;
  size_t room = longestLine - (editor.insertMode ? oldLength : std::min(oldCursor, longestLine));
  size_t count = std::min(characters.size(), room);
  if (count < characters.size()) {
    beep();
    editor.cut = true;
  }
  if (count == 0) return;
  std::string fitting = characters.substr(0, count);
  if (editor.insertMode)
    editor.line.insert(oldCursor, fitting);
  else
    editor.line.replace(oldCursor, std::min(count, oldLength - oldCursor), fitting);
  editor.cursor = oldCursor + count;
  updateDisplay(editor, oldCursor, oldCursor, oldLength);
}

void receiveCharacter(LineEditor& editor, uint8_t character) {
  if (editor.group.size() == groupLimit) putTypedAhead(editor);
  editor.group += static_cast<char>(character);
}

void deleteCharacterAt(LineEditor& editor, size_t index) {
  size_t oldLength = editor.line.size();
  size_t oldCursor = editor.cursor;
  editor.line.erase(index, 1);
  if (editor.cursor > index) editor.cursor -= 1;
  updateDisplay(editor, oldCursor, index, oldLength);
}

void backspace(LineEditor& editor) {
  if (editor.cursor > 0)
    deleteCharacterAt(editor, editor.cursor - 1);
  else if (!editor.line.empty())
    deleteCharacterAt(editor, 0);
}

void deleteUnderCursor(LineEditor& editor) {
  if (editor.cursor < editor.line.size()) deleteCharacterAt(editor, editor.cursor);
}

void moveCursorTo(LineEditor& editor, size_t index) {
  size_t oldCursor = editor.cursor;
  editor.cursor = index;
  updateDisplay(editor, oldCursor, oldCursor, editor.line.size());
}

void deleteToEnd(LineEditor& editor) {
  size_t oldLength = editor.line.size();
  editor.line.resize(editor.cursor);
  updateDisplay(editor, editor.cursor, editor.cursor, oldLength);
}

void eraseLine(LineEditor& editor) {
  size_t oldLength = editor.line.size();
  size_t oldCursor = editor.cursor;
  editor.line.clear();
  editor.cursor = 0;
  updateDisplay(editor, oldCursor, 0, oldLength);
}

void cursorRight(LineEditor& editor) {
  if (editor.cursor < editor.line.size())
    stepRight(editor);
  else
    receiveCharacter(editor, ' ');
}

void cursorLeft(LineEditor& editor) {
  if (editor.cursor > 0) stepLeft(editor);
}

// Past word characters, then past the others: onto the next word's first character or the end.
void wordRight(LineEditor& editor) {
  while (editor.cursor < editor.line.size() && isWordCharacter(editor.line[editor.cursor])) stepRight(editor);
  while (editor.cursor < editor.line.size() && !isWordCharacter(editor.line[editor.cursor])) stepRight(editor);
}

// Leftwards past separators, then past word characters: onto the first character of that word.
void wordLeft(LineEditor& editor) {
  while (editor.cursor > 0 && !isWordCharacter(editor.line[editor.cursor - 1])) stepLeft(editor);
  while (editor.cursor > 0 && isWordCharacter(editor.line[editor.cursor - 1])) stepLeft(editor);
}

void tabBlanks(LineEditor& editor) { putCharacters(editor, std::string(8 - editor.cursor % 8, ' ')); }

// Enter: the line shown up to its end, then the console cursor back on the cell where Enter was pressed.
void endLine(LineEditor& editor) {
  size_t atEnter = editor.cursor;
  moveCursorTo(editor, editor.line.size());
  if (editor.shown) stepBack(editor.line.size() - atEnter);
}

constexpr int noScanCode = -1;

// One editing code: the extended key that gives it besides its control byte, whether it turns
// insert mode off, and what it does.
struct EditingKey {
  EditCode code;
  int scanCode;  // noScanCode: only the control byte gives it
  bool endsInsertMode;
  EntryStep (*carryOut)(LineEditor& editor);
};

EntryStep refuse(LineEditor&) {
  beep();
  return EntryStep::goOn;
}

// clang-format off
const EditingKey editingKeys[] = {
  {EditCode::enter,        noScanCode,              true,  [](LineEditor& e) { endLine(e); return EntryStep::lineEnded; }},
  {EditCode::breakKey,     0x00,                    true,  [](LineEditor& e) { moveCursorTo(e, e.line.size()); return EntryStep::breakKey; }},
  {EditCode::backspace,    noScanCode,              false, [](LineEditor& e) { backspace(e); return EntryStep::goOn; }},
  {EditCode::deleteKey,    pcKeys[keyDelete].plain, false, [](LineEditor& e) { deleteUnderCursor(e); return EntryStep::goOn; }},
  {EditCode::cursorLeft,   pcKeys[keyLeft].plain,   true,  [](LineEditor& e) { cursorLeft(e); return EntryStep::goOn; }},
  {EditCode::cursorRight,  pcKeys[keyRight].plain,  true,  [](LineEditor& e) { cursorRight(e); return EntryStep::goOn; }},
  {EditCode::wordLeft,     pcKeys[keyLeft].ctrl,    true,  [](LineEditor& e) { wordLeft(e); return EntryStep::goOn; }},
  {EditCode::wordRight,    pcKeys[keyRight].ctrl,   true,  [](LineEditor& e) { wordRight(e); return EntryStep::goOn; }},
  {EditCode::home,         pcKeys[keyHome].plain,   true,  [](LineEditor& e) { moveCursorTo(e, 0); return EntryStep::goOn; }},
  {EditCode::end,          pcKeys[keyEnd].plain,    true,  [](LineEditor& e) { moveCursorTo(e, e.line.size()); return EntryStep::goOn; }},
  {EditCode::deleteToEnd,  pcKeys[keyEnd].ctrl,     true,  [](LineEditor& e) { deleteToEnd(e); return EntryStep::goOn; }},
  {EditCode::eraseLine,    noScanCode,              true,  [](LineEditor& e) { eraseLine(e); return EntryStep::goOn; }},
  {EditCode::insert,       pcKeys[keyInsert].plain, false, [](LineEditor& e) { e.insertMode = !e.insertMode; return EntryStep::goOn; }},
  {EditCode::tab,          noScanCode,              false, [](LineEditor& e) { tabBlanks(e); return EntryStep::goOn; }},
  {EditCode::lineFeed,     noScanCode,              true,  [](LineEditor&) { return EntryStep::goOn; }},
  {EditCode::keyLabels,    noScanCode,              false, [](LineEditor&) { switchKeyLabels(); return EntryStep::goOn; }},
  {EditCode::bell,         noScanCode,              false, refuse},
  {EditCode::clearScreen,  pcKeys[keyHome].ctrl,    false, refuse},
  {EditCode::ctrlPageDown, pcKeys[keyPageDown].ctrl,false, refuse},
  {EditCode::cursorUp,     pcKeys[keyUp].plain,     false, refuse},
  {EditCode::cursorDown,   pcKeys[keyDown].plain,   false, refuse},
};
// clang-format on

const EditingKey* editingKeyOfCode(uint8_t code) {
  for (const EditingKey& key : editingKeys)
    if (static_cast<uint8_t>(key.code) == code) return &key;
  return nullptr;
}

const EditingKey* editingKeyOfScan(uint8_t scan) {
  for (const EditingKey& key : editingKeys)
    if (key.scanCode == scan) return &key;
  return nullptr;
}

KeyMeaning meaningOfScanCode(uint8_t scan) {
  if (const EditingKey* key = editingKeyOfScan(scan)) return {KeyKind::editingCode, static_cast<uint8_t>(key->code)};
  if (isFunctionKey(scan)) return {KeyKind::functionKey, scan};
  if (isRefusedScanCode(scan)) return {KeyKind::refused, scan};
  return {KeyKind::dropped, scan};
}

// What a key word gives: a character byte other than 0 decides, else the scan code.
KeyMeaning meaningOf(KeyWord key) {
  if (key.character != 0) return meaningOfCharacter(key.character);
  return meaningOfScanCode(key.scanCode);
}

// A character whose byte ends a line (0x0A, 0x0D) or the file (0x1A) in a text file: the answer
// goes into NAME.LSP as it is, so such a character is refused there, as one code page 437 lacks.
bool endsLineOrFile(uint8_t byte) { return byte == 0x0A || byte == 0x0D || byte == 0x1A; }

EntryStep carryOutEditingCode(LineEditor& editor, uint8_t code) {
  const EditingKey* key = editingKeyOfCode(code);
  if (key == nullptr) return refuse(editor);
  if (key->endsInsertMode) editor.insertMode = false;
  return key->carryOut(editor);
}

// --- Where the keys come from ---

// One key or character from the keyboard; a group typed ahead goes into the line once nothing is
// waiting.
InputEvent nextConsoleKey(LineEditor& editor) {
  if (!editor.group.empty() && !keyReady()) putTypedAhead(editor);
  showCursor(editor.insertMode);
  InputEvent input = waitForKey();
  hideCursor();
  return input;
}

// A byte of redirected standard input as the key it is: its character, a zero byte as 0xFE.
InputEvent keyOfInputByte(uint8_t byte) { return keyEvent(KeyWord{byte == 0x00 ? zeroByteStandIn : byte, 0}); }

// The keys of `bytes` as typed keys are decoded when they are UTF-8 text: each ASCII byte its key,
// each character outside ASCII its code page 437 character or refused. False when they are not
// UTF-8 throughout.
bool decodeAsTyped(const std::string& bytes, std::vector<InputEvent>& keys) {
  const uint8_t* at = reinterpret_cast<const uint8_t*>(bytes.data());
  const uint8_t* end = at + bytes.size();
  while (at < end) {
    Utf8Character character = decodeUtf8(at, static_cast<size_t>(end - at));
    if (character.status != Utf8Status::character) return false;
    keys.push_back(character.codePoint < 0x80 ? keyOfInputByte(*at) : inputOfCharacter(character.codePoint));
    at += character.length;
  }
  return true;
}

std::vector<InputEvent> keysOfBytes(const std::string& bytes) {
  std::vector<InputEvent> keys;
  for (char byte : bytes) keys.push_back(keyOfInputByte(static_cast<uint8_t>(byte)));
  return keys;
}

// In a UTF-8 locale, from a line's first byte outside ASCII: the rest of the line is read, and
// taken as typed keys when the whole line is UTF-8 (the part before was ASCII), else byte by byte
// as in any other locale, so that code page 437 answer files keep their bytes. A line that does not
// end (the input's end, the break) or is longer than longestReadAhead is taken byte by byte.
void readLineAhead(int first) {
  std::string bytes(1, static_cast<char>(first));
  int ending = 0;
  // One byte past the longest line tells a line of just that length from a longer one.
  while (ending == 0 && readAhead.lineBytes + bytes.size() <= longestReadAhead) {
    int byte = readRedirectedInput();
    if (byte == 0x0D || byte == inputEnded || byte == breakArrived)
      ending = byte;
    else
      bytes += static_cast<char>(byte);
  }
  readAhead.lineBytes += bytes.size();
  readAhead.next = 0;
  readAhead.ending = ending;
  readAhead.bytesToLineEnd = ending == 0;
  readAhead.keys = ending == 0x0D ? inputOfAnswersLine(bytes) : keysOfBytes(bytes);
}

// One key or character of redirected standard input, the line read ahead first; false at the end
// of the input. A SIGINT that arrived during the line entry gives the break key word 0000h. From a
// terminal in a Latin-1 locale a byte above 0x7F is the character typed.
bool nextRedirectedKey(InputEvent& input) {
  for (;;) {
    if (readAhead.next < readAhead.keys.size()) {
      input = readAhead.keys[readAhead.next++];
      return true;
    }
    int byte = readAhead.ending != 0 ? readAhead.ending : readRedirectedInput();
    readAhead.ending = 0;
    if (byte >= 0x80 && !readAhead.bytesToLineEnd && utf8Locale()) {
      readLineAhead(byte);
      continue;
    }
    if (byte == inputEnded) return false;
    if (byte == breakArrived) {
      input = keyEvent(KeyWord{0, 0});
      return true;
    }
    if (byte == 0x0D) {
      readAhead.bytesToLineEnd = false;
      readAhead.lineBytes = 0;
    } else {
      readAhead.lineBytes += 1;
    }
    bool latin1 = byte >= 0x80 && inputIsLatin1Terminal();
    input = latin1 ? inputOfCharacter(static_cast<char32_t>(byte)) : keyOfInputByte(static_cast<uint8_t>(byte));
    return true;
  }
}

// Redirected input leaves no one to hear the beep: a cut line is said on standard error.
void reportCutLine(int answerNumber) {
  std::string line = "hingecut: answer " + std::to_string(answerNumber) + " is longer than " +
                     std::to_string(longestLine) + " characters; only the first " + std::to_string(longestLine) +
                     " are taken\n";
  writeStandardError(line.data(), line.size());
}

void endEnteredLine(const LineEditor& editor) {
  writeEnteredLine(editor.line);
  if (editor.shown) screenLineEnd();
}

}  // namespace

// --- The editor core: the test seam of line_entry_testing.h, declared there for tests and fuzz targets ---

void startLineEntry(LineEditor& editor, bool shown) {
  editor = LineEditor{};
  editor.shown = shown;
  if (shown) rightEdgeStep(editor);
}

void putTypedAhead(LineEditor& editor) {
  if (editor.group.empty()) return;
  std::string group;
  group.swap(editor.group);
  putCharacters(editor, group);
}

std::vector<InputEvent> inputOfAnswersLine(const std::string& bytes) {
  std::vector<InputEvent> keys;
  if (decodeAsTyped(bytes, keys)) return keys;
  return keysOfBytes(bytes);
}

EntryStep enterInput(LineEditor& editor, const InputEvent& input) {
  if (input.kind == InputKind::key) return enterKey(editor, input.key);
  if (endsLineOrFile(input.character)) return enterKey(editor, KeyWord{0, unmappedCharacterScan});
  receiveCharacter(editor, input.character);
  return EntryStep::goOn;
}

EntryStep enterKey(LineEditor& editor, KeyWord key) {
  KeyMeaning meaning = meaningOf(key);
  switch (meaning.kind) {
    case KeyKind::character: receiveCharacter(editor, meaning.value); return EntryStep::goOn;
    case KeyKind::editingCode: putTypedAhead(editor); return carryOutEditingCode(editor, meaning.value);
    case KeyKind::functionKey: putTypedAhead(editor); return EntryStep::goOn;
    case KeyKind::refused:
      putTypedAhead(editor);
      beep();
      return EntryStep::goOn;
    case KeyKind::dropped: return EntryStep::goOn;
  }
  return EntryStep::goOn;
}

// --- The line entry ---

std::string readLine(const std::string& prompt, Place at) {
  ++linesRead;
  beginLineEntry();
  writeOutputRun(prompt);
  LineEditor editor;
  startLineEntry(editor, !(inputRedirected() && outputRedirected()));
  EntryStep step = EntryStep::goOn;
  while (step == EntryStep::goOn) {
    InputEvent input;
    if (!inputRedirected()) {
      input = nextConsoleKey(editor);
    } else if (!nextRedirectedKey(input)) {
      endLineEntry();
      raiseError(error::inputPastEndOfFile, at);
    }
    step = enterInput(editor, input);
  }
  endLineEntry();
  if (step == EntryStep::breakKey) raiseBreak();
  if (editor.cut && inputRedirected()) reportCutLine(linesRead);
  endEnteredLine(editor);
  return editor.line;
}
