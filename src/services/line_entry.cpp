// The line entry: a small line editor on PC key words, shown at the console cursor, fed by the
// keyboard or by a redirected standard input, ending in Enter, the break key or the input's end.
#include "services/line_entry.h"

#include <algorithm>

#include "platform/std_handles.h"
#include "services/console.h"

namespace {

constexpr size_t longestLine = 255;
constexpr size_t groupLimit = 16;
constexpr uint8_t zeroByteStandIn = 0xFE;

int linesRead = 0;  // lines asked for in this run: the number of the answer being entered

enum class KeyKind { character, editingCode, functionKey, refused, dropped };

struct KeyMeaning {
  KeyKind kind;
  uint8_t value;  // the character or the editing code
};

// Control bytes that are entered as characters (Ctrl+A, D, O, P, Q, S, V, W, X, Y, Z).
bool isEnteredControl(uint8_t byte) {
  switch (byte) {
    case 0x01: case 0x04: case 0x0F: case 0x10: case 0x11: case 0x13:
    case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A:
      return true;
    default:
      return false;
  }
}

KeyMeaning meaningOfCharacter(uint8_t character) {
  if (character >= 0x20 || isEnteredControl(character)) return {KeyKind::character, character};
  if (character == 0x1B) return {KeyKind::editingCode, 0x15};
  return {KeyKind::editingCode, character};
}

bool isRefusedScanCode(uint8_t scan) {
  return (scan >= 0x10 && scan <= 0x19) || (scan >= 0x1E && scan <= 0x26) ||
         (scan >= 0x2C && scan <= 0x32) || (scan >= 0x87 && scan <= 0x8C) || scan == 0x03 ||
         scan == 0x0F || scan == 0x49 || scan == 0x51 || (scan >= 0x54 && scan <= 0x71) ||
         scan == 0x72 || (scan >= 0x78 && scan <= 0x83) || scan == 0x84;
}

KeyMeaning meaningOfScanCode(uint8_t scan) {
  switch (scan) {
    case 0x00: return {KeyKind::editingCode, 0x03};  // the key word 0000h: Ctrl+Break
    case 0x73: return {KeyKind::editingCode, 0x02};
    case 0x75: return {KeyKind::editingCode, 0x05};
    case 0x74: return {KeyKind::editingCode, 0x06};
    case 0x47: return {KeyKind::editingCode, 0x0B};
    case 0x77: return {KeyKind::editingCode, 0x0C};
    case 0x4F: return {KeyKind::editingCode, 0x0E};
    case 0x52: return {KeyKind::editingCode, 0x12};
    case 0x76: return {KeyKind::editingCode, 0x1A};
    case 0x4D: return {KeyKind::editingCode, 0x1C};
    case 0x4B: return {KeyKind::editingCode, 0x1D};
    case 0x48: return {KeyKind::editingCode, 0x1E};
    case 0x50: return {KeyKind::editingCode, 0x1F};
    case 0x53: return {KeyKind::editingCode, 0x7F};
    default: break;
  }
  if ((scan >= 0x3B && scan <= 0x44) || scan == 0x85 || scan == 0x86) return {KeyKind::functionKey, scan};
  if (isRefusedScanCode(scan)) return {KeyKind::refused, scan};
  return {KeyKind::dropped, scan};
}

// What a key word gives: a character byte other than 0 decides, else the scan code.
KeyMeaning meaningOf(KeyWord key) {
  if (key.character != 0) return meaningOfCharacter(key.character);
  return meaningOfScanCode(key.scanCode);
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

// At the pending wrap, the character under the cursor is written and the cursor steps back onto it,
// so the cursor shows at column 1 of the next row, never beyond the last column.
void rightEdgeStep(const LineEditor& editor) {
  if (!cursorAtPendingWrap()) return;
  screenWriteChar(characterUnderCursor(editor));
  screenStepBack();
}

// After the line changed or the cursor jumped: rewrites the line from `start`, blanks the cells of a
// longer old line, and leaves the console cursor on the cell of the cursor index.
void updateDisplay(const LineEditor& editor, size_t oldCursor, size_t start, size_t oldLength) {
  if (!editor.shown) return;
  stepBack(oldCursor - start);
  screenWriteRun(editor.line.substr(start));
  if (oldLength > editor.line.size()) {
    size_t blanks = oldLength - editor.line.size();
    screenWriteRun(std::string(blanks, ' '));
    stepBack(blanks);
  }
  stepBack(editor.line.size() - editor.cursor);
  rightEdgeStep(editor);
}

void stepRight(LineEditor& editor) {
  if (editor.shown) screenWriteChar(characterUnderCursor(editor));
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

bool turnsInsertOff(uint8_t code) {
  switch (code) {
    case 0x0D: case 0x1D: case 0x1C: case 0x02: case 0x06: case 0x0B: case 0x0E:
    case 0x05: case 0x15: case 0x0A: case 0x03:
      return true;
    default:
      return false;
  }
}

EntryStep carryOutEditingCode(LineEditor& editor, uint8_t code) {
  if (turnsInsertOff(code)) editor.insertMode = false;
  switch (code) {
    case 0x0D: endLine(editor); return EntryStep::lineEnded;
    case 0x03: moveCursorTo(editor, editor.line.size()); return EntryStep::breakKey;
    case 0x08: backspace(editor); break;
    case 0x7F: deleteUnderCursor(editor); break;
    case 0x1D: cursorLeft(editor); break;
    case 0x1C: cursorRight(editor); break;
    case 0x02: wordLeft(editor); break;
    case 0x06: wordRight(editor); break;
    case 0x0B: moveCursorTo(editor, 0); break;
    case 0x0E: moveCursorTo(editor, editor.line.size()); break;
    case 0x05: deleteToEnd(editor); break;
    case 0x15: eraseLine(editor); break;
    case 0x12: editor.insertMode = !editor.insertMode; break;
    case 0x09: tabBlanks(editor); break;
    case 0x0A: break;
    case 0x14: switchKeyLabels(); break;
    default: beep(); break;  // 0x07, 0x0C, 0x1A, 0x1E, 0x1F
  }
  return EntryStep::goOn;
}

// --- Where the keys come from ---

void writePrompt(const std::string& prompt) {
  if (outputRedirected()) writeRedirectedOutput(prompt);
  if (dialogueOnScreen()) screenWriteRun(prompt);
}

// One key from the keyboard; a group typed ahead goes into the line once no key is waiting.
KeyWord nextConsoleKey(LineEditor& editor) {
  if (!editor.group.empty() && !keyReady()) putTypedAhead(editor);
  showCursor(editor.insertMode);
  KeyWord key = waitForKey();
  hideCursor();
  return key;
}

// One byte of redirected standard input as a key word; false at the end of the input.
// A SIGINT that arrived during the line entry gives the break key word 0000h.
bool nextRedirectedKey(KeyWord& key) {
  int byte = readRedirectedInput();
  if (byte == inputEnded) return false;
  if (byte == breakArrived) {
    key = KeyWord{0, 0};
  } else {
    key = KeyWord{static_cast<uint8_t>(byte == 0x00 ? zeroByteStandIn : byte), 0};
  }
  return true;
}

// Redirected input leaves no one to hear the beep: a cut line is said on standard error.
void reportCutLine(int answerNumber) {
  std::string line = "hingecut: answer " + std::to_string(answerNumber) + " is longer than " +
                     std::to_string(longestLine) + " characters; only the first " + std::to_string(longestLine) +
                     " are taken\n";
  writeStandardError(line.data(), line.size());
}

void endEnteredLine(const LineEditor& editor) {
  if (terminalEchoedTheLine())
    noteLineEchoed();
  else if (outputRedirected())
    writeRedirectedOutput(editor.line + '\r');
  if (editor.shown) screenLineEnd();
}

}  // namespace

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

EntryStep enterKey(LineEditor& editor, KeyWord key) {
  KeyMeaning meaning = meaningOf(key);
  switch (meaning.kind) {
    case KeyKind::character:
      receiveCharacter(editor, meaning.value);
      return EntryStep::goOn;
    case KeyKind::editingCode:
      putTypedAhead(editor);
      return carryOutEditingCode(editor, meaning.value);
    case KeyKind::functionKey:
      putTypedAhead(editor);
      return EntryStep::goOn;
    case KeyKind::refused:
      putTypedAhead(editor);
      beep();
      return EntryStep::goOn;
    case KeyKind::dropped:
      return EntryStep::goOn;
  }
  return EntryStep::goOn;
}

std::string readLine(const std::string& prompt, Place at) {
  ++linesRead;
  beginLineEntry();
  writePrompt(prompt);
  LineEditor editor;
  startLineEntry(editor, !(inputRedirected() && outputRedirected()));
  EntryStep step = EntryStep::goOn;
  while (step == EntryStep::goOn) {
    KeyWord key;
    if (!inputRedirected()) {
      key = nextConsoleKey(editor);
    } else if (!nextRedirectedKey(key)) {
      endLineEntry();
      raiseError(error::inputPastEndOfFile, at);
    }
    step = enterKey(editor, key);
  }
  endLineEntry();
  if (step == EntryStep::breakKey) raiseBreak();
  if (editor.cut && inputRedirected()) reportCutLine(linesRead);
  endEnteredLine(editor);
  return editor.line;
}
