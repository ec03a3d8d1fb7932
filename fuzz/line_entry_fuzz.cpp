// Arbitrary terminal bytes through the key decoder (UTF-8 or Latin-1) and the line editor, and
// arbitrary redirected input bytes into the editor, byte by byte or as lines decoded as UTF-8 text
// in a UTF-8 locale: no crash, the line stays within 255 bytes and holds no zero,
// the cursor index stays within the line, the typed-ahead group within 16; when shown, the screen
// holds the line from the cell where the entry began and the console cursor is on the cursor index.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/keyboard_testing.h"
#include "services/console.h"
#include "services/line_entry_testing.h"
#include "services/console_testing.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void checkEditor(const LineEditor& editor) {
  check(editor.line.size() <= 255);
  check(editor.cursor <= editor.line.size());
  check(editor.group.size() <= 16);
  check(editor.line.find('\0') == std::string::npos);
}

// A headless console model: an 80 x 25 screen with the cursor at the given cell, nothing redirected.
void resetConsole(int row, int column) {
  ConsoleSetup setup;
  setup.cursorRow = row;
  setup.cursorColumn = column;
  setup.screenUsed = true;
  resetConsole(setup);
}

size_t cursorCell() {
  ConsoleView view = consoleView();
  return static_cast<size_t>((view.cursorRow - 1) * view.width + view.cursorColumn - 1);
}

size_t entryStart = 0;  // cell where the line entry began

void startEditor(LineEditor& editor, bool shown) {
  if (consoleView().cursorRow > 18) resetConsole(1, consoleView().cursorColumn);  // room for 255 bytes: no scrolling
  startLineEntry(editor, shown);
  entryStart = cursorCell();
}

void checkScreen(const LineEditor& editor) {
  check(consoleView().cursorColumn >= 1 && consoleView().cursorColumn <= consoleView().width);
  check(cursorCell() == entryStart + editor.cursor);
  for (size_t i = 0; i < editor.line.size(); ++i)
    check(screenCell(static_cast<int>((entryStart + i) / 80) + 1, static_cast<int>((entryStart + i) % 80) + 1)
              .character == static_cast<uint8_t>(editor.line[i]));
}

void feed(LineEditor& editor, const InputEvent& input, bool typedAhead) {
  EntryStep step = enterInput(editor, input);
  checkEditor(editor);
  if (editor.shown && step != EntryStep::lineEnded) checkScreen(editor);  // Enter: back where it was
  if (step != EntryStep::goOn) {
    startEditor(editor, editor.shown);
  } else if (!typedAhead) {
    putTypedAhead(editor);
  }
  checkEditor(editor);
  if (editor.shown) checkScreen(editor);
}

// Decodes the keys at the front of `buffer` into the editor, as the key wait does.
void decodeBuffered(LineEditor& editor, std::string& buffer, bool noMoreSoon, bool typedAhead,
                    const KeyDecoding& decoding) {
  while (!buffer.empty()) {
    KeyDecode decoded = decodeKey(reinterpret_cast<const uint8_t*>(buffer.data()), buffer.size(), noMoreSoon, decoding);
    if (decoded.result == DecodeResult::needMore) {
      check(!noMoreSoon);
      return;
    }
    check(decoded.used >= 1 && decoded.used <= buffer.size());
    buffer.erase(0, decoded.used);
    if (decoded.result == DecodeResult::input) feed(editor, decoded.input, typedAhead);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  int devNull = open("/dev/null", O_WRONLY);  // beeps go to standard output
  if (devNull >= 0) dup2(devNull, STDOUT_FILENO);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t mode = data[0];
  resetConsole(1 + data[1] % 18, 1 + data[1] % 81);
  data += 2;
  size -= 2;
  LineEditor editor;
  startEditor(editor, (mode & 1) != 0);
  checkEditor(editor);
  bool typedAhead = (mode & 2) != 0;  // keys arrive faster than the editor looks
  bool decoded = (mode & 8) != 0;     // terminal: Latin-1 bytes; redirected: lines decoded as UTF-8 text

  if ((mode & 4) && !decoded) {  // redirected input: every byte a key with that character byte
    for (size_t i = 0; i < size; ++i) feed(editor, keyEvent(KeyWord{data[i] == 0 ? uint8_t(0xFE) : data[i], 0}), true);
    return 0;
  }
  if (mode & 4) {  // redirected input in a UTF-8 locale: each line (up to a CR) decoded, then its CR
    const char* text = reinterpret_cast<const char*>(data);
    for (size_t start = 0; start < size;) {
      size_t end = start;
      while (end < size && text[end] != '\r') ++end;
      for (const InputEvent& input : inputOfAnswersLine(std::string(text + start, end - start)))
        feed(editor, input, true);
      if (end < size) feed(editor, keyEvent(KeyWord{'\r', 0}), true);
      start = end + 1;
    }
    return 0;
  }
  KeyDecoding decoding;
  decoding.latin1Input = decoded;
  // Terminal input arriving in reads of 1 to 16 bytes: what is whole after each read is decoded,
  // the rest once nothing more comes.
  size_t readSize = 1 + (mode >> 4);
  std::string buffer;
  for (size_t at = 0; at < size; at += readSize) {
    buffer.append(reinterpret_cast<const char*>(data) + at, std::min(readSize, size - at));
    decodeBuffered(editor, buffer, false, typedAhead, decoding);
  }
  decodeBuffered(editor, buffer, true, typedAhead, decoding);
  check(buffer.empty());
  return 0;
}
