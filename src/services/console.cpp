// The console screen: the model of the PC text screen (cells, cursor with its pending wrap, text
// window, label row), redirected standard output, direct console output, and the signals.
#include "services/console.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

ConsoleState console;

namespace {

// Signals handled for the run, in the order of ConsoleState::savedSignalActions.
constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr int displaySignals[] = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr int fatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
constexpr int handledSignals[consoleSignalCount] = {SIGTERM, SIGHUP,  SIGQUIT,  SIGINT,
                                                    SIGPIPE, SIGTSTP, SIGCONT,  SIGWINCH,
                                                    SIGSEGV, SIGABRT, SIGBUS,   SIGFPE};

bool hasDisplay() { return console.display.fd >= 0; }

Cell& cellAt(int row, int column) {
  return console.cells[static_cast<size_t>((row - 1) * console.width + (column - 1))];
}

void blankRows(int first, int last) {
  for (int row = first; row <= last; ++row)
    for (int column = 1; column <= console.width; ++column) cellAt(row, column) = Cell{' ', console.blankAttribute};
}

// Rows window top + 1 .. window bottom move up one row; the bottom row is blanked.
void scrollWindowUp() {
  int top = console.windowTop;
  int bottom = console.windowBottom;
  auto rowStart = [](int row) { return console.cells.begin() + (row - 1) * console.width; };
  std::copy(rowStart(top + 1), rowStart(bottom + 1), rowStart(top));
  blankRows(bottom, bottom);
  if (hasDisplay()) noteWindowScroll(console.display, top, bottom);
}

// Before the first operation that touches the screen: the text mode is set (which clears the
// screen) when the display was in another geometry, and the window scrolls when the cursor
// started on the label row. From here on the cursor is hidden except while a key is awaited.
void useScreen() {
  if (console.screenUsed) return;
  console.screenUsed = true;
  if (console.modeToSet) {
    blankRows(1, console.rows);
    requestTerminalClear(console.display);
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
  cellAt(console.cursorRow, console.cursorColumn) = Cell{byte, console.textAttribute};
  ++console.cursorColumn;
}

void drawLabelRow() {
  blankRows(console.labelRow, console.labelRow);
  if (!console.labelsShown) return;
  for (int label = 0; label < console.width / 8; ++label) {
    std::string number = std::to_string(label + 1);
    for (size_t i = 0; i < number.size(); ++i)
      cellAt(console.labelRow, 1 + 8 * label + static_cast<int>(i)) =
          Cell{static_cast<uint8_t>(number[i]), console.textAttribute};
  }
}

void blankWholeScreen() {
  useScreen();
  blankRows(console.windowTop, console.windowBottom);
  drawLabelRow();
  console.cursorRow = console.windowTop;
  console.cursorColumn = 1;
  requestTerminalClear(console.display);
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
  Cell* cell = &cellAt(console.cursorRow, console.cursorColumn);
  for (char c : text) *cell++ = Cell{static_cast<uint8_t>(c), console.textAttribute};
  console.cursorColumn += static_cast<int>(text.size());
}

// BIOS teletype output at the BIOS cursor, which stands in column W during the pending wrap.
void teletype(uint8_t byte) {
  useScreen();
  console.cursorColumn = std::min(console.cursorColumn, console.width);
  switch (byte) {
    case 0x0D:
      console.cursorColumn = 1;
      break;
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
      cellAt(console.cursorRow, console.cursorColumn) = Cell{byte, console.textAttribute};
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
  if (console.keyboard.repaintPending) {
    console.keyboard.repaintPending = 0;
    requestFullRepaint(console.display);
  }
  if (!console.screenUsed) {
    flushTerminal(console.display);
    return;
  }
  presentTerminal(console.display, console.cells.data(), console.width, console.rows, cursor);
}

// --- Signals ---
//
// The handlers are installed without SA_RESTART, so a signal interrupts a blocked key read.
// While waitForKey waits, a handler only notes the signal and the wait loop acts on it. Outside
// the wait the program is busy for at most a few milliseconds (building the screen, writing a
// file) and never looks at a flag before its next key wait or its end, so an ending signal ends
// the run right in the handler: the channels are closed, so text already written stays in its
// file, and the terminal is restored. Every other handled signal is blocked meanwhile; a signal
// arriving once the end has begun only restores the terminal and exits.

void onEndingSignal(int signalNumber) {
  if (signalNumber == SIGINT && console.keyboard.inLineEntry) {
    console.keyboard.breakPending = 1;  // the line entry takes it as the break key
    return;
  }
  if (console.ending) {
    restoreTerminalFromSignal(console.display);
    _exit(128 + signalNumber);
  }
  if (console.keyWaitActive) {
    console.keyboard.signalPending = signalNumber;
    return;
  }
  endOnSignal(signalNumber);
}

void installAction(int signalNumber, void (*handler)(int), int flags);

// SIGTSTP: give the terminal back, stop; when continued, raw mode again and a full repaint.
void onStopSignal(int) {
  int savedErrno = errno;
  if (!console.ending) {
    restoreTerminalFromSignal(console.display);
    signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);  // stops here until SIGCONT
    installAction(SIGTSTP, onStopSignal, 0);
    reenterRawModeFromSignal(console.display);
    console.keyboard.repaintPending = 1;
  }
  errno = savedErrno;
}

void onContinueSignal(int) {
  int savedErrno = errno;
  if (!console.ending) {
    reenterRawModeFromSignal(console.display);
    console.keyboard.repaintPending = 1;
  }
  errno = savedErrno;
}

// SIGWINCH: the terminal may have redrawn or reflowed; the screen is sent again, same geometry.
void onResizeSignal(int) { console.keyboard.repaintPending = 1; }

// A crash: the terminal is given back, then the signal goes to the action found at start.
void onFatalSignal(int signalNumber) {
  restoreTerminalFromSignal(console.display);
  for (int i = 0; i < consoleSignalCount; ++i)
    if (handledSignals[i] == signalNumber) sigaction(signalNumber, &console.savedSignalActions[i], nullptr);
  raise(signalNumber);
}

void installAction(int signalNumber, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  for (int blocked : endingSignals) sigaddset(&action.sa_mask, blocked);
  for (int blocked : displaySignals) sigaddset(&action.sa_mask, blocked);
  sigaction(signalNumber, &action, nullptr);
}

void installSignals() {
  for (int i = 0; i < consoleSignalCount; ++i) sigaction(handledSignals[i], nullptr, &console.savedSignalActions[i]);
  console.signalsInstalled = true;
  for (int signalNumber : endingSignals) installAction(signalNumber, onEndingSignal, 0);
  // A failed write to a redirected standard output is not noticed, so it must not kill the run.
  signal(SIGPIPE, SIG_IGN);
  if (!hasDisplay()) return;
  installAction(SIGTSTP, onStopSignal, 0);
  installAction(SIGCONT, onContinueSignal, 0);
  installAction(SIGWINCH, onResizeSignal, 0);
  for (int signalNumber : fatalSignals) installAction(signalNumber, onFatalSignal, SA_NODEFER);
}

void restoreSignals() {
  if (!console.signalsInstalled) return;
  for (int i = 0; i < consoleSignalCount; ++i) sigaction(handledSignals[i], &console.savedSignalActions[i], nullptr);
  console.signalsInstalled = false;
}

}  // namespace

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
  openStdHandles(console.handles);
  console.inputRedirected = !console.handles.inputIsTerminal;
  console.outputRedirected = !console.handles.outputIsTerminal;
  openTerminalDisplay(console.display, console.handles.inputIsTerminal, console.handles.outputIsTerminal);
  // A terminal that cannot place the cursor is used as a redirected input and output would be.
  if (refuseUnaddressableDisplay(console.display)) console.inputRedirected = console.outputRedirected = true;
  console.keyboard.decoding = console.display.caps.keys;
  ScreenSize size{80, 25};
  console.modeToSet = false;
  if (hasDisplay()) {
    size = screenSizeFor(console.display.columns, console.display.rows);
    // A terminal of another size is "another mode": the first use clears it.
    console.modeToSet = size.width != console.display.columns || size.rows != console.display.rows;
  }
  console.width = size.width;
  console.rows = size.rows;
  console.windowTop = 1;
  console.windowBottom = size.rows - 1;
  console.labelRow = size.rows;
  console.textAttribute = 7;
  console.blankAttribute = 7;
  console.cells.assign(static_cast<size_t>(size.width * size.rows), Cell{' ', console.blankAttribute});
  console.labelsShown = false;
  console.outputColumn = 1;
  console.screenUsed = false;
  console.cursorShown = false;
  // The terminal's cursor shape cannot be asked without writing a query: its own shape is restored.
  console.savedCursorShape = CursorLook::terminalDefault;
  // Asking the terminal where its cursor is would mean writing a query: the cursor starts at the top.
  placeStartCursor(1, 1);
  enterRawMode(console.display);
  installSignals();
}

void consoleEnd() {
  if (console.ending) return;
  console.ending = 1;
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
    flushTerminal(console.display);
  }
  closeTerminalDisplay(console.display);
  restoreSignals();
}

void clearScreen() { blankWholeScreen(); }

void writeText(const std::string& text, bool endsLine) {
  if (console.outputRedirected) {
    std::string bytes;
    if (console.outputColumn != 1 && text.size() > cellsLeft(console.outputColumn)) bytes += '\r';
    bytes += text;
    if (endsLine) bytes += '\r';
    writeRedirectedOutput(bytes);
    return;
  }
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
  if (source.empty() || count < 0) raiseError(illegalFunctionCall, at);
  return std::string(static_cast<size_t>(count), source[0]);
}

void writeChar(uint8_t byte) {
  if (console.outputRedirected) {
    writeRedirectedOutput(std::string(1, static_cast<char>(byte)));
  } else {
    screenWriteChar(byte);
  }
}

void screenWriteRun(const std::string& bytes) {
  for (char c : bytes) screenWriteChar(static_cast<uint8_t>(c));
}

void screenWriteChar(uint8_t byte) {
  useScreen();
  switch (byte) {
    case 0x07:
      beep();
      break;
    case 0x09:
      do putPrintable(' ');
      while ((console.cursorColumn - 1) % 8 != 0);
      break;
    case 0x0A:
    case 0x0D:
      lineEnd();
      break;
    case 0x0B:
      console.cursorRow = console.windowTop;
      console.cursorColumn = 1;
      break;
    case 0x0C:
      blankWholeScreen();
      break;
    case 0x1C:
      cursorRight();
      break;
    case 0x1D:
      cursorLeft();
      break;
    case 0x1E:
      if (console.cursorRow > console.windowTop) --console.cursorRow;
      break;
    case 0x1F:
      if (console.cursorRow < console.windowBottom) ++console.cursorRow;
      break;
    default:
      putPrintable(byte);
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

void presentScreen() {
  present(cursorRequest(console.insertShape ? CursorLook::block : CursorLook::underline));
}

KeyWord waitForKey() {
  KeyWord key;
  for (;;) {
    presentScreen();
    console.keyWaitActive = 1;
    bool taken = takeKey(console.keyboard, key);
    console.keyWaitActive = 0;
    if (console.keyboard.signalPending) endOnSignal(console.keyboard.signalPending);
    if (taken) return key;
    // Interrupted for a repaint or the break: wait again. Anything else: the terminal is gone.
    if (!console.keyboard.repaintPending && !console.keyboard.breakPending) endOnSignal(SIGHUP);
  }
}

bool keyReady() { return !console.inputRedirected && keyWaiting(console.keyboard); }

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
  writeStandardOutput(out.data(), out.size());
}

void writeDisplayTeletype(uint8_t byte) {
  if (byte == 0x07)
    queueBell(console.display);
  else
    teletype(byte);
}

void writeDirectConsole(uint8_t byte) {
  if (console.outputRedirected)
    writeStandardOutput(&byte, 1);
  else
    writeDisplayTeletype(byte);
}

void beep() { writeDirectConsole(0x07); }
