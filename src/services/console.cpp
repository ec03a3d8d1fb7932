// The console screen: the model of the PC text screen (cells, cursor with its pending wrap, text
// window, label row), redirected standard input and output, direct console output, and what the
// program does about the signals its handlers recorded.
//
// The divisions of this file, in order:
//   the console record;
//   bytes to standard output, and key sequences skipped on a terminal without addressing;
//   the screen model: cells, the window's scroll, line ends, the label row, cursor steps;
//   teletype output and the present to the terminal;
//   start and end of the console;
//   where the console stands, and text written at the cursor;
//   screen operations and the key wait of the line entry;
//   line entry state, redirected standard input and signals;
//   standard output and direct console output;
//   the test seam of console_testing.h.
#include "services/console.h"
#include "services/console_testing.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/cp437.h"
#include "platform/signals.h"

namespace {

// ---- The console record ----

// The one record of the console for the run.
struct ConsoleState {
  int width = 80;  // W
  int rows = 25;   // H
  int windowTop = 1;
  int windowBottom = 24;  // H - 1
  int labelRow = 25;      // H
  int cursorRow = 1;      // 1 .. H
  int cursorColumn = 1;   // 1 .. W + 1 (W + 1: the pending wrap)
  uint8_t textAttribute = 7;
  uint8_t blankAttribute = 7;
  bool labelsShown = false;
  bool inputRedirected = true;  // until consoleStart finds a terminal, neither handle is the console
  bool utf8Locale = false;      // the locale's character set is UTF-8
  bool outputRedirected = true;
  bool drawsDialogue = false;  // output redirected, and the whole screen shown on the terminal too
  // While the dialogue is drawn on the terminal, what goes to standard output (a pipe to tee, say,
  // which shows it on that terminal too) is held until the terminal is given back at the end.
  bool holdsOutput = false;
  std::string heldOutput;
  // A terminal that cannot place the cursor (TERM=dumb), used as redirected input and output:
  bool lineTerminalOutput = false;  // standard output is it: glyphs in the locale's characters
  bool lineTerminalInput = false;   // standard input is it: lines the terminal edited
  bool lineTerminalEchoes = false;  // ... and echoed, so the program does not write them again
  int outputColumn = 1;             // column counter of a redirected standard output
  bool screenUsed = false;
  bool modeToSet = false;
  bool scrollAtFirstUse = false;
  CursorLook savedCursorShape = CursorLook::terminalDefault;  // shown again by consoleEnd
  bool cursorShown = false;                                   // the line entry waits: the cursor is visible
  bool insertShape = false;                                   // visible cursor is the insert-mode block
  bool runEnding = false;         // an end of the run has begun: signals are noted, not raised
  bool ended = false;             // consoleEnd has run
  std::vector<ScreenCell> cells;  // rows x width, row-major; row 1 first
};

ConsoleState console;

// The terminal that shows the screen, if any.
TerminalDisplay& display() { return runTerminalDisplay(); }

// How long the writes at an end by signal wait for a terminal that takes no output.
constexpr int endingWriteWaitMilliseconds = 1000;

// ---- Bytes to standard output ----

bool hasDisplay() { return displayOpen(display()); }

// The screen shows the console output: the output is not redirected, or the dialogue is drawn
// on the terminal besides.
bool screenShowsOutput() { return !console.outputRedirected || console.drawsDialogue; }

// Bytes to standard output; on a terminal without cursor addressing in the locale's characters,
// never as raw code page 437 bytes (control bytes stay what they are). The display's caps, read
// before that terminal was given up, hold the locale's character set.
void writeOutputBytes(const std::string& bytes) {
  if (console.holdsOutput) {
    console.heldOutput += bytes;
    return;
  }
  if (!console.lineTerminalOutput) {
    writeStandardOutput(bytes.data(), bytes.size());
    return;
  }
  std::string shown;
  for (char c : bytes) {
    uint8_t byte = static_cast<uint8_t>(c);
    if (byte < 0x7F)
      shown += c;
    else
      appendGlyph(shown, byte, displayShowsUtf8(display()));
  }
  writeStandardOutput(shown.data(), shown.size());
}

// A terminal without cursor addressing echoes a typed line itself; the control or function key
// sequence in it (CSI: ESC [ parameters intermediates final; SS3: ESC O final) is no key here.
// True when an ESC read was the start of one, which is then skipped with one beep.
bool skippedKeySequence(int byte) {
  if (byte != 0x1B || !console.lineTerminalInput) return false;
  int next = peekStandardInputByte();
  if (next != '[' && next != 'O') return false;
  bool csi = next == '[';
  skipStandardInputByte();
  if (csi)
    for (next = peekStandardInputByte(); next >= 0x20 && next <= 0x3F; next = peekStandardInputByte())
      skipStandardInputByte();
  next = peekStandardInputByte();
  if (next >= 0x40 && next <= 0x7E) skipStandardInputByte();
  beep();
  return true;
}

// ---- The screen model ----

ScreenCell& cellAt(int row, int column) {
  return console.cells[static_cast<size_t>((row - 1) * console.width + (column - 1))];
}

void blankRows(int first, int last) {
  for (int row = first; row <= last; ++row)
    for (int column = 1; column <= console.width; ++column)
      cellAt(row, column) = ScreenCell{' ', console.blankAttribute};
}

// Rows window top + 1 .. window bottom move up one row; the bottom row is blanked.
void scrollWindowUp() {
  int top = console.windowTop;
  int bottom = console.windowBottom;
  auto rowStart = [](int row) { return console.cells.begin() + (row - 1) * console.width; };
  std::copy(rowStart(top + 1), rowStart(bottom + 1), rowStart(top));
  blankRows(bottom, bottom);
  if (hasDisplay()) noteWindowScroll(display(), top, bottom);
}

// Before the first operation that touches the screen: the text mode is set (which clears the
// screen) when the display was in another geometry, and the window scrolls when the cursor
// started on the label row. From here on the cursor is hidden except while a key is awaited.
void useScreen() {
  if (console.screenUsed) return;
  console.screenUsed = true;
  if (console.modeToSet) {
    blankRows(1, console.rows);
    requestTerminalClear(display());
  }
  if (console.scrollAtFirstUse) scrollWindowUp();
  console.cursorShown = false;
}

// Column 1 of the next row; on the window bottom (or the label row) the window scrolls.
void lineEnd() {
  if (console.cursorRow >= console.windowBottom) {
    scrollWindowUp();
    console.cursorRow = console.windowBottom;
  } else {
    ++console.cursorRow;
  }
  console.cursorColumn = 1;
}

void putPrintable(uint8_t byte) {
  if (console.cursorColumn > console.width) lineEnd();
  cellAt(console.cursorRow, console.cursorColumn) = ScreenCell{byte, console.textAttribute};
  ++console.cursorColumn;
}

void drawLabelRow() {
  blankRows(console.labelRow, console.labelRow);
  if (!console.labelsShown) return;
  for (int label = 0; label < console.width / 8; ++label) {
    std::string number = std::to_string(label + 1);
    for (size_t i = 0; i < number.size(); ++i)
      cellAt(console.labelRow, 1 + 8 * label + static_cast<int>(i)) =
          ScreenCell{static_cast<uint8_t>(number[i]), console.textAttribute};
  }
}

void blankWholeScreen() {
  useScreen();
  blankRows(console.windowTop, console.windowBottom);
  drawLabelRow();
  console.cursorRow = console.windowTop;
  console.cursorColumn = 1;
  requestTerminalClear(display());
}

void cursorRight() {
  if (console.cursorColumn < console.width) {
    ++console.cursorColumn;
  } else if (console.cursorRow < console.windowBottom) {
    ++console.cursorRow;
    console.cursorColumn = 1;
  }
}

void cursorLeft() {
  if (console.cursorColumn > 1) {
    --console.cursorColumn;
  } else if (console.cursorRow > console.windowTop) {
    --console.cursorRow;
    console.cursorColumn = console.width;
  }
}

bool hasControlByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<uint8_t>(c) < 0x20; });
}

// The cells left in the cursor's row from `column` on: none at the pending wrap or beyond.
size_t cellsLeft(int column) { return column > console.width ? 0 : static_cast<size_t>(console.width - column + 1); }

// A text that fits in the rest of the row and holds no control byte: one run of cells.
void putRun(const std::string& text) {
  if (text.empty()) return;
  ScreenCell* cell = &cellAt(console.cursorRow, console.cursorColumn);
  for (char c : text) *cell++ = ScreenCell{static_cast<uint8_t>(c), console.textAttribute};
  console.cursorColumn += static_cast<int>(text.size());
}

// ---- Teletype output and the present ----

// BIOS teletype output at the BIOS cursor, which stands in the last column during the pending wrap.
void teletype(uint8_t byte) {
  useScreen();
  console.cursorColumn = std::min(console.cursorColumn, console.width);
  switch (byte) {
    case 0x0D: console.cursorColumn = 1; break;
    case 0x0A: {
      int column = console.cursorColumn;
      lineEnd();
      console.cursorColumn = column;
      break;
    }
    case 0x08:
      if (console.cursorColumn > 1) --console.cursorColumn;
      break;
    default:
      cellAt(console.cursorRow, console.cursorColumn) = ScreenCell{byte, console.textAttribute};
      if (++console.cursorColumn > console.width) lineEnd();
  }
}

CursorRequest cursorRequest(CursorLook visibleLook) {
  CursorRequest request{console.cursorRow, console.cursorColumn, CursorLook::hidden};
  if (console.cursorShown) request.look = visibleLook;
  return request;
}

void present(const CursorRequest& cursor) {
  if (!hasDisplay()) return;
  if (takeRepaintRequest()) requestFullRepaint(display());
  if (!console.screenUsed) {
    flushTerminal(display());
    return;
  }
  presentTerminal(display(), console.cells.data(), console.width, console.rows, cursor);
}

}  // namespace

// ---- Start and end ----

// The test seam of console_testing.h, declared there for tests only; consoleStart uses it.
void placeStartCursor(int row, int column) {
  console.cursorRow = row;
  console.cursorColumn = column;
  console.scrollAtFirstUse = false;
  if (row >= console.rows) {
    console.cursorRow = console.rows - 1;
    console.scrollAtFirstUse = true;
  }
}

void consoleStart() {
  openStdHandles();
  bool inputIsTerminal = standardInputWasTerminal();
  bool outputIsTerminal = standardOutputWasTerminal();
  console.inputRedirected = !inputIsTerminal;
  console.outputRedirected = !outputIsTerminal;
  openTerminalDisplay(display(), inputIsTerminal, outputIsTerminal);
  // A terminal that cannot place the cursor is used as a redirected input and output would be.
  if (refuseUnaddressableDisplay(display())) {
    console.lineTerminalOutput = outputIsTerminal;
    console.lineTerminalInput = inputIsTerminal;
    console.lineTerminalEchoes = console.lineTerminalOutput && console.lineTerminalInput && standardInputEchoes();
    console.inputRedirected = console.outputRedirected = true;
  }
  // The display draws the dialogue only for a redirected output; not once it was refused, which
  // made the input redirected too.
  console.drawsDialogue = displayDrawsDialogue(display()) && !console.inputRedirected;
  console.utf8Locale = localeIsUtf8();
  console.holdsOutput = console.drawsDialogue;
  readKeysFrom(runKeyboard(), STDIN_FILENO, displayKeyDecoding(display()));
  ScreenSize size{80, 25};
  console.modeToSet = false;
  if (hasDisplay()) {
    ScreenSize terminal = displaySize(display());
    size = screenSizeFor(terminal.width, terminal.rows);
    // A terminal of another size is "another mode": the first use clears it.
    console.modeToSet = size.width != terminal.width || size.rows != terminal.rows;
  }
  console.width = size.width;
  console.rows = size.rows;
  console.windowTop = 1;
  console.windowBottom = size.rows - 1;
  console.labelRow = size.rows;
  console.textAttribute = 7;
  console.blankAttribute = 7;
  console.cells.assign(static_cast<size_t>(size.width * size.rows), ScreenCell{' ', console.blankAttribute});
  console.labelsShown = false;
  console.outputColumn = 1;
  console.screenUsed = false;
  console.cursorShown = false;
  // The terminal's cursor shape cannot be asked without writing a query: its own shape is restored.
  console.savedCursorShape = CursorLook::terminalDefault;
  // Asking the terminal where its cursor is would mean writing a query: the cursor starts at the top.
  placeStartCursor(1, 1);
  // The handlers go in first, so that no signal can leave the terminal raw.
  installRunSignals(hasDisplay());
  restoreTerminalOnCrash(display());
  stopWritesOnEndingSignal(display());
  stopBlockedWritesOnEndingSignal();
  enterRawMode(display());
  if (rawModeTaken(display()) && !console.inputRedirected)
    takeKeysTypedAhead(runKeyboard(), settingsFoundAtStart(display()));
}

namespace {

// The screen's last state, with the cursor as it was found, or what is still queued for the
// terminal when the screen was never used.
void drawTheEnd() {
  if (console.screenUsed) {
    console.windowTop = 1;
    console.windowBottom = console.rows - 1;
    if (console.labelsShown) {
      console.labelsShown = false;
      drawLabelRow();
    }
    console.cursorShown = true;
    present(cursorRequest(console.savedCursorShape));
  } else if (hasDisplay()) {
    flushTerminal(display());
  }
}

}  // namespace

void consoleEnd() {
  if (console.ended) return;
  console.ended = true;
  // The shell's prompt after a run on a terminal without cursor addressing starts a row of its own.
  if (console.lineTerminalOutput && console.outputColumn != 1) writeRedirectedOutput("\r");
  // Ended by a signal as a background job (killed after bg), the terminal is the shell's.
  if (!terminalInAnotherJobsHands(display())) drawTheEnd();
  closeTerminalDisplay(display());
}

void writeHeldOutput() {
  if (!console.holdsOutput) return;
  console.holdsOutput = false;
  writeOutputBytes(console.heldOutput);
  console.heldOutput.clear();
}

// ---- Where the console stands, and text at the cursor ----

bool inputRedirected() { return console.inputRedirected; }
bool utf8Locale() { return console.utf8Locale; }
bool inputIsLatin1Terminal() { return console.lineTerminalInput && !console.utf8Locale; }
bool outputRedirected() { return console.outputRedirected; }
bool hasTerminalDisplay() { return hasDisplay(); }
int screenWidth() { return console.width; }
bool cursorAtPendingWrap() { return console.cursorColumn > console.width; }

void clearScreen() {
  // Redirected input never waits for a key, so the terminal is brought up to date only now and
  // then: what the screen holds goes out before the clear, which scrolls it into the scrollback.
  if (console.inputRedirected && console.screenUsed) presentScreen();
  blankWholeScreen();
}

void writeText(const std::string& text, bool endsLine) {
  if (console.outputRedirected) {
    std::string bytes;
    if (console.outputColumn != 1 && text.size() > cellsLeft(console.outputColumn)) bytes += '\r';
    bytes += text;
    if (endsLine) bytes += '\r';
    writeRedirectedOutput(bytes);
  }
  if (!screenShowsOutput()) return;
  useScreen();
  if (console.cursorColumn != 1 && text.size() > cellsLeft(console.cursorColumn)) lineEnd();
  if (text.size() <= cellsLeft(console.cursorColumn) && !hasControlByte(text)) {
    putRun(text);
  } else {
    for (char c : text) screenWriteChar(static_cast<uint8_t>(c));
  }
  if (endsLine) lineEnd();
}

std::string repeatChar(int count, const std::string& source, Place at) {
  if (source.empty() || count < 0) raiseError(error::illegalFunctionCall, at);
  return std::string(static_cast<size_t>(count), source[0]);
}

void writeChar(uint8_t byte) { writeOutputRun(std::string(1, static_cast<char>(byte))); }

void writeOutputRun(const std::string& bytes) {
  if (console.outputRedirected) writeRedirectedOutput(bytes);
  if (screenShowsOutput()) screenWriteRun(bytes);
}

void writeEnteredLine(const std::string& line) {
  if (console.lineTerminalEchoes)
    console.outputColumn = 1;
  else if (console.outputRedirected)
    writeRedirectedOutput(line + '\r');
}

// ---- Screen operations and the key wait of the line entry ----

void screenWriteRun(const std::string& bytes) {
  for (char c : bytes) screenWriteChar(static_cast<uint8_t>(c));
}

void screenWriteGlyphs(const std::string& bytes) {
  useScreen();
  for (char c : bytes) putPrintable(static_cast<uint8_t>(c));
}

void screenWriteChar(uint8_t byte) {
  useScreen();
  switch (byte) {
    case 0x07: beep(); break;
    case 0x09:
      do putPrintable(' ');
      while ((console.cursorColumn - 1) % 8 != 0);
      break;
    case 0x0A:
    case 0x0D: lineEnd(); break;
    case 0x0B:
      console.cursorRow = console.windowTop;
      console.cursorColumn = 1;
      break;
    case 0x0C: blankWholeScreen(); break;
    case 0x1C: cursorRight(); break;
    case 0x1D: cursorLeft(); break;
    case 0x1E:
      if (console.cursorRow > console.windowTop) --console.cursorRow;
      break;
    case 0x1F:
      if (console.cursorRow < console.windowBottom) ++console.cursorRow;
      break;
    default: putPrintable(byte);
  }
}

void screenLineEnd() {
  useScreen();
  lineEnd();
}

void screenStepBack() {
  if (console.cursorColumn > 1) {
    --console.cursorColumn;
  } else if (console.cursorRow > 1) {
    --console.cursorRow;
    console.cursorColumn = console.width;
  }
}

void showCursor(bool insertMode) {
  console.cursorShown = true;
  console.insertShape = insertMode;
}

void hideCursor() { console.cursorShown = false; }

void switchKeyLabels() {
  useScreen();
  console.labelsShown = !console.labelsShown;
  drawLabelRow();
}

void presentScreen() { present(cursorRequest(console.insertShape ? CursorLook::block : CursorLook::underline)); }

InputEvent waitForKey() {
  InputEvent input;
  for (;;) {
    actOnSignals();
    if (console.runEnding && endingSignal() != 0) return keyEvent(KeyWord{0, 0});
    presentScreen();
    // A wait interrupted by a signal (or a terminal that hung up, noted as SIGHUP) is looked at above.
    if (takeKey(runKeyboard(), runSignalRecord(), input)) return input;
  }
}

bool keyReady() { return !console.inputRedirected && keyWaiting(runKeyboard(), runSignalRecord()); }

void discardTypedKeys() { flushKeyboard(runKeyboard(), runSignalRecord()); }

// ---- Line entry state, redirected standard input and signals ----

void beginLineEntry() { noteLineEntry(true); }

void endLineEntry() { noteLineEntry(false); }

int readRedirectedInput() {
  for (;;) {
    // Before a read that may wait (a slow pipe), the screen shows what has been entered so far.
    if (!console.outputRedirected && !standardInputBuffered()) presentScreen();
    actOnSignals();
    // SIGINT from outside while the line waits for input is the break key, as at the keyboard.
    if (takeBreakRequest()) return breakArrived;
    int byte = readStandardInputByte(signalArrivalFlag());
    if (byte == inputInterrupted || skippedKeySequence(byte)) continue;
    if (byte == inputEnded) return inputEnded;
    bool afterCr = followsCarriageReturn(byte);
    if (byte != 0x0A) return byte;
    if (!afterCr) return 0x0D;
  }
}

void actOnSignals() {
  clearSignalArrival();
  // A stop (SIGTSTP, SIGTTOU, SIGTTIN) gives the terminal back first; once continued (after our
  // stop or anyone's), the terminal is taken again and every cell sent again. The suspend key
  // stops the whole group.
  int stopSignal = takeStopRequest();
  bool stopped = stopSignal != 0 && hasDisplay();
  bool byKey = takeSuspendKeyNote(runKeyboard());
  if (stopped && endingSignal() == 0) {
    restoreTerminalForStop(display());
    stopLikeTerminalStop(stopSignal, byKey);
  }
  // Killed as a stopped job, the run ends before it takes the terminal again: the terminal is
  // the shell's, and from the background the change would stop the program once more.
  if (endingSignal() != 0 && !console.runEnding) raiseSignalEnd(endingSignal());
  if ((takeResumeNote() || stopped) && hasDisplay()) {
    reenterRawMode(display());
    takeResumeNote();  // the fg that ended a stop by the terminal while raw mode was being taken
    requestFullRepaint(display());
  }
  if (!hasDisplay()) takeRepaintRequest();
  // One that came while raw mode was being taken again (a kill after bg).
  if (endingSignal() != 0 && !console.runEnding) raiseSignalEnd(endingSignal());
}

void noteRunEnding() {
  console.runEnding = true;
  // A signal ends the run even while the terminal takes no output: the end's writes wait a while.
  setEndingWriteWait(display(), endingWriteWaitMilliseconds);
  noteLineEntry(false);
}

// ---- Standard output and direct console output ----

void writeRedirectedOutput(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() + 8);
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      console.outputColumn = 1;
    } else {
      out += c;
      console.outputColumn = c == '\t' ? (console.outputColumn - 1) / 8 * 8 + 9 : console.outputColumn + 1;
    }
  }
  writeOutputBytes(out);
}

void writeDisplayTeletype(uint8_t byte) {
  if (byte == 0x07)
    queueBell(display());
  else
    teletype(byte);
}

void writeDirectConsole(uint8_t byte) {
  if (console.outputRedirected) writeOutputBytes(std::string(1, static_cast<char>(byte)));
  if (screenShowsOutput()) writeDisplayTeletype(byte);
}

void beep() { writeDirectConsole(0x07); }

// ---- The test seam of console_testing.h, declared there for tests and fuzz targets only ----

void resetConsole(const ConsoleSetup& setup) {
  console = ConsoleState{};
  openStdHandles();
  noteLineEntry(false);
  takeBreakRequest();
  takeRepaintRequest();
  console.width = setup.width;
  console.rows = setup.rows;
  console.windowBottom = setup.rows - 1;
  console.labelRow = setup.rows;
  console.cells.assign(static_cast<size_t>(setup.width * setup.rows), ScreenCell{});
  console.cursorRow = setup.cursorRow;
  console.cursorColumn = setup.cursorColumn;
  console.inputRedirected = setup.inputRedirected;
  console.outputRedirected = setup.outputRedirected;
  console.screenUsed = setup.screenUsed;
  resetTerminalDisplay(display(), setup.displayFd, setup.width, setup.rows);
  readKeysFrom(runKeyboard(), setup.keyboardFd, KeyDecoding{});
}

ConsoleView consoleView() {
  return ConsoleView{console.width,        console.rows,         console.cursorRow,
                     console.cursorColumn, console.outputColumn, console.labelsShown,
                     console.screenUsed,   lineEntryNoted(),     bellsQueued(display())};
}

ScreenCell screenCell(int row, int column) { return cellAt(row, column); }

void putScreenCell(int row, int column, ScreenCell cell) { cellAt(row, column) = cell; }

void setCursorPosition(int row, int column) {
  console.cursorRow = row;
  console.cursorColumn = column;
}

void requestScreenRepaint() { recordRepaintRequest(); }
