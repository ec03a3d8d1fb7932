// The terminal that shows the console's screen: choice of terminal, raw mode, and the renderer,
// which keeps a copy of what the terminal shows and sends only the differences, in one write.
//
// Terminal sequences emitted (nothing else is ever written to the terminal). The forms given are
// xterm's; a terminfo entry with other cup, cuf, csr, sgr0, el, ed, ind, civis, cnorm, Ss, Se has
// its own sent instead:
//   ESC [ 0 m          sgr0: default colours, the look of attribute 7
//   ESC [ r ; c H      cup: cursor to row r, column c (ESC [ r H for column 1, ESC [ H for 1;1)
//   ESC [ n C          cuf: cursor n columns right
//   CR, CR LF          cursor to column 1 of this row, of the next row
//   ESC [ t ; b r      csr: scroll region rows t..b, then cup to row b and LF to scroll it
//   ESC [ r            csr reset: the whole terminal is the scroll region again
//   cup to the bottom row, one LF (ind) per terminal row: the clear; what was shown scrolls into
//                      the terminal's scrollback
//   ESC [ K, ESC [ J   el, ed: erase what lies beyond the screen, in a full repaint
//   ESC [ ? 25 l / h   civis / cnorm: hide / show the cursor
//   ESC [ 3 SP q       Ss 3: blinking underline cursor (overwrite mode), only when Ss is declared
//   ESC [ 1 SP q       Ss 1: blinking block cursor (insert mode)
//   ESC [ 0 SP q       Se: the terminal's own cursor shape (at the end)
//   BEL                the beep
//   UTF-8 text         the code page 437 glyphs of the cells; ASCII look-alikes outside UTF-8
//
// The divisions of this file, in order:
//   sequences and their parameters, and the terminal's size;
//   the renderer: cursor moves, the window's scroll, changed cells, the whole screen, the clear;
//   the cursor, the last present and the restore sequence kept for a signal handler;
//   writing to the terminal: its own non-blocking file description and the wait for room;
//   the terminal's choice, raw mode and the requests of the console;
//   what a signal handler may do: restore the terminal (the crash handlers do), stop, and come back.
#include "platform/terminal.h"
#include "platform/terminal_testing.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/cp437.h"
#include "platform/signals.h"
#include "platform/std_handles.h"

namespace {

// ---- Sequences and sizes ----

// Decimal digits of a positive number into `out`. Returns the length.
size_t formatDecimal(char* out, int value) {
  char digits[12];
  size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < sizeof digits);
  for (size_t i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

void appendDecimal(std::string& out, int value) {
  char digits[12];
  out.append(digits, formatDecimal(digits, value));
}

void appendWithParameters(std::string& out, const std::string& format, int first, int second) {
  out += withParameters(format, first, second);
}

// cup to (row, column); in the ANSI form the shortest one.
void appendCursorPosition(const TerminalCaps& caps, std::string& out, int row, int column) {
  if (!caps.ansiCursor) {
    appendWithParameters(out, caps.cup, row - 1, column - 1);
    return;
  }
  out += "\x1b[";
  if (row != 1 || column != 1) appendDecimal(out, row);
  if (column != 1) {
    out += ';';
    appendDecimal(out, column);
  }
  out += 'H';
}

// cuf by `count` columns; empty when the terminal has no such sequence.
std::string cursorForward(const TerminalCaps& caps, int count) {
  std::string forward;
  if (caps.ansiCursor) {
    forward = "\x1b[";
    appendDecimal(forward, count);
    forward += 'C';
  } else if (!caps.cuf.empty()) {
    forward = withParameters(caps.cuf, count);
  }
  return forward;
}

// The whole terminal as the scroll region again; false when the terminal has no scroll region.
bool appendScrollRegionReset(const TerminalDisplay& display, std::string& out) {
  if (display.caps.ansiCursor) {
    out += "\x1b[r";  // also homes the cursor
  } else if (!display.caps.csr.empty()) {
    appendWithParameters(out, display.caps.csr, 0, display.rows - 1);
  } else {
    return false;
  }
  return true;
}

bool isBlank(const ScreenCell& cell) { return cell.character == ' ' || cell.character == 0; }

void readTerminalSize(TerminalDisplay& display) {
  winsize size{};
  if (ioctl(display.fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    display.columns = size.ws_col;
    display.rows = size.ws_row;
  }
}

int terminalColumns(const TerminalDisplay& display, int width) {
  return display.columns > 0 ? std::min(display.columns, width) : width;
}

int terminalRows(const TerminalDisplay& display, int rows) {
  return display.rows > 0 ? std::min(display.rows, rows) : rows;
}

// ---- The renderer ----

// Moves the terminal's cursor to (row, column) by the cheapest of: CR / CR LF, resending the
// unchanged cells in between, CUF, CUP.
void moveCursor(TerminalDisplay& display, const ScreenCell* cells, int width, int row, int column) {
  std::string& out = display.out;
  int fromRow = display.cursorRow;
  int fromColumn = display.cursorColumn;
  if (fromRow == row && fromColumn == column) return;
  std::string jump;
  appendCursorPosition(display.caps, jump, row, column);
  if (fromRow == row && fromColumn > 0 && column == 1) {
    out += '\r';
  } else if (fromRow > 0 && fromColumn > 0 && row == fromRow + 1 && column == 1) {
    out += "\r\n";
  } else if (fromRow == row && fromColumn > 0 && column > fromColumn) {
    std::string gap;
    for (int c = fromColumn; c < column && gap.size() <= jump.size(); ++c)
      appendGlyph(gap, cells[(row - 1) * width + (c - 1)].character, display.caps.utf8);
    std::string forward = cursorForward(display.caps, column - fromColumn);
    const std::string& shortest = forward.empty() || gap.size() <= forward.size() ? gap : forward;
    out += shortest.size() < jump.size() ? shortest : jump;
  } else {
    out += jump;
  }
  display.cursorRow = row;
  display.cursorColumn = column;
}

// Scrolls rows top..bottom up by the scrolls noted since the last present, on the terminal and
// in `shown`.
void sendWindowScroll(TerminalDisplay& display, int width, int rows) {
  int top = display.scrollTop;
  int bottom = std::min(display.scrollBottom, terminalRows(display, rows));
  // The terminal scrolls whole rows: only when nothing beyond the screen's columns would move.
  bool wholeRowsOurs = display.outsideBlank || display.columns <= width;
  if (!wholeRowsOurs || top < 1 || bottom <= top) return;
  const TerminalCaps& caps = display.caps;
  if (!caps.ansiCursor && caps.csr.empty()) return;
  int count = std::min(display.scrollCount, bottom - top + 1);
  std::string& out = display.out;
  if (caps.ansiCursor) {
    out += "\x1b[";
    appendDecimal(out, top);
    out += ';';
    appendDecimal(out, bottom);
    out += 'r';
  } else {
    appendWithParameters(out, caps.csr, top - 1, bottom - 1);
  }
  appendCursorPosition(caps, out, bottom, 1);
  for (int i = 0; i < count; ++i) out += caps.lineFeed;
  appendScrollRegionReset(display, out);
  display.cursorRow = caps.ansiCursor ? 1 : 0;
  display.cursorColumn = caps.ansiCursor ? 1 : 0;
  auto rowStart = [&](int row) { return display.shown.begin() + (row - 1) * width; };
  std::copy(rowStart(top + count), rowStart(bottom + 1), rowStart(top));
  std::fill(rowStart(bottom - count + 1), rowStart(bottom + 1), ScreenCell{});
}

void sendChangedCells(TerminalDisplay& display, const ScreenCell* cells, int width, int rows) {
  int lastRow = terminalRows(display, rows);
  int lastColumn = terminalColumns(display, width);
  for (int row = 1; row <= lastRow; ++row) {
    for (int column = 1; column <= lastColumn; ++column) {
      size_t index = static_cast<size_t>((row - 1) * width + (column - 1));
      const ScreenCell& wanted = cells[index];
      ScreenCell& shown = display.shown[index];
      if (wanted.character == shown.character && wanted.attribute == shown.attribute) continue;
      moveCursor(display, cells, width, row, column);
      // Every cell this program writes has attribute 7, the terminal's default colours (SGR 0).
      appendGlyph(display.out, wanted.character, display.caps.utf8);
      shown = wanted;
      display.cursorColumn = column + 1;
      // In the terminal's last column the terminal's own wrap state is unknowable: forget it.
      if (display.columns > 0 && column >= display.columns) display.cursorRow = display.cursorColumn = 0;
    }
  }
}

// Every visible row sent again from column 1 to its last character, the rest of the terminal's row
// erased, and the terminal's rows below the screen erased: for a terminal whose content is unknown.
void sendWholeScreen(TerminalDisplay& display, const ScreenCell* cells, int width, int rows) {
  int lastRow = terminalRows(display, rows);
  int lastColumn = terminalColumns(display, width);
  const TerminalCaps& caps = display.caps;
  std::string& out = display.out;
  for (int row = 1; row <= lastRow; ++row) {
    const ScreenCell* rowCells = cells + (row - 1) * width;
    int used = lastColumn;
    if (!caps.eraseLineEnd.empty())
      while (used > 0 && isBlank(rowCells[used - 1])) --used;
    moveCursor(display, cells, width, row, 1);
    for (int column = 1; column <= used; ++column) appendGlyph(out, rowCells[column - 1].character, display.caps.utf8);
    display.cursorColumn = used + 1;
    if (display.columns > 0 && used >= display.columns) {
      display.cursorRow = display.cursorColumn = 0;
    } else if (!caps.eraseLineEnd.empty()) {
      out += caps.eraseLineEnd;
    }
    std::copy(rowCells, rowCells + lastColumn, display.shown.begin() + (row - 1) * width);
  }
  display.outsideBlank = !caps.eraseLineEnd.empty() || display.columns <= width;
  if (display.rows > rows && !caps.eraseBelow.empty()) {
    moveCursor(display, cells, width, rows + 1, 1);
    out += caps.eraseBelow;
  } else if (display.rows > rows) {
    display.outsideBlank = false;
  }
}

// Scrolls every row of the terminal up into its scrollback: line feeds on its bottom row with the
// whole terminal as the scroll region. The terminal is then blank without an erase.
void sendScrollingClear(TerminalDisplay& display) {
  std::string& out = display.out;
  appendScrollRegionReset(display, out);
  appendCursorPosition(display.caps, out, display.rows, 1);
  for (int i = 0; i < display.rows; ++i) out += display.caps.lineFeed;
  display.cursorRow = display.rows;
  display.cursorColumn = 1;
}

// ---- The cursor, the last present and the restore sequence ----

// The cell the cursor shows in (the pending wrap shows in the last column), or false when it is off the terminal.
bool visibleCursorCell(const TerminalDisplay& display, int width, int rows, const CursorRequest& cursor, int& row,
                       int& column) {
  row = std::clamp(cursor.row, 1, rows);
  column = std::clamp(cursor.column, 1, width);
  return row <= terminalRows(display, rows) && column <= terminalColumns(display, width);
}

void sendCursor(TerminalDisplay& display, const ScreenCell* cells, int width, int rows, const CursorRequest& cursor) {
  const TerminalCaps& caps = display.caps;
  int row, column;
  bool visible = visibleCursorCell(display, width, rows, cursor, row, column);
  CursorLook look = visible ? cursor.look : CursorLook::hidden;
  int lookWanted = static_cast<int>(look);
  if (look == CursorLook::hidden) {
    if (display.lookShown != lookWanted) display.out += caps.hideCursor;
  } else {
    moveCursor(display, cells, width, row, column);
    if (display.lookShown != lookWanted) {
      const std::string& shape = look == CursorLook::block ? caps.blockShape : caps.underlineShape;
      display.out += shape;
      display.shapeSet = display.shapeSet || !shape.empty();
      if (display.lookShown < 0 || display.lookShown == static_cast<int>(CursorLook::hidden))
        display.out += caps.showCursor;
    }
  }
  display.lookShown = lookWanted;
}

// Column 1 of a row of its own for the end: the cursor's row when the cursor is at column 1 below
// every row with text, else the row below the last row with text. `newRow`: that row is below the
// terminal's last one, so a line end on the bottom row must make it.
int endRow(const TerminalDisplay& display, const ScreenCell* cells, int width, int rows, const CursorRequest& cursor,
           bool& newRow) {
  int lastRow = terminalRows(display, rows);
  int lastColumn = terminalColumns(display, width);
  int written = 0;
  for (int row = lastRow; row >= 1 && written == 0; --row)
    for (int column = 1; column <= lastColumn; ++column)
      if (!isBlank(cells[(row - 1) * width + column - 1])) {
        written = row;
        break;
      }
  newRow = false;
  if (cursor.column == 1 && cursor.row > written && cursor.row <= lastRow) return cursor.row;
  int terminalLastRow = display.rows > 0 ? display.rows : rows;
  if (written < terminalLastRow) return written + 1;
  newRow = true;
  return terminalLastRow;
}

// Builds the signal handler's restore sequence into the buffer not in use, then switches to it.
void buildRestore(TerminalDisplay& display, const ScreenCell* cells, int width, int rows, const CursorRequest& cursor,
                  bool leaving) {
  std::string sequence;
  if (!leaving) {
    appendScrollRegionReset(display, sequence);
    sequence += display.caps.attributesOff;
    bool newRow;
    appendCursorPosition(display.caps, sequence, endRow(display, cells, width, rows, cursor, newRow), 1);
    if (newRow) sequence += "\r\n";
    sequence += display.caps.showCursor;
    if (display.shapeSet) sequence += display.caps.ownShape;
  }
  int next = 1 - display.restoreCurrent;
  size_t length = std::min(sequence.size(), sizeof display.restore[next]);
  std::memcpy(display.restore[next], sequence.data(), length);
  display.restoreLength[next] = length;
  display.restoreCurrent = next;
}

// The last present: the cursor to its row of its own, shown in the terminal's own shape.
void sendLeaving(TerminalDisplay& display, const ScreenCell* cells, int width, int rows, const CursorRequest& cursor) {
  bool newRow;
  int row = endRow(display, cells, width, rows, cursor, newRow);
  moveCursor(display, cells, width, row, 1);
  if (newRow) display.out += "\r\n";
  display.out += display.caps.showCursor;
  if (display.shapeSet) display.out += display.caps.ownShape;
  display.lookShown = static_cast<int>(CursorLook::terminalDefault);
}

// ---- Writing to the terminal ----

// The terminal opened again for writing: a file description of the program's own, so that it can
// be non-blocking without touching the one the shell shares.
int openNonBlocking(const char* name) { return open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK); }

// The terminal on `fd` is the controlling terminal of the program's session, which /dev/tty opens.
bool isControllingTerminal(int fd) {
  pid_t session = tcgetsid(fd);
  return session >= 0 && session == getsid(0);
}

// The program's session has a controlling terminal (not so under setsid, or for a daemon).
bool hasControllingTerminal() {
  int tty = open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (tty < 0) return false;
  close(tty);
  return true;
}

long long steadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// How long a wait for room may take: for ever (-1) while no signal that ends the run is recorded;
// after one, what is left of endingWaitMs, counted from the first wait that saw it.
int roomWaitMilliseconds(TerminalDisplay& display) {
  if (display.stopWrites == nullptr || *display.stopWrites == 0) return -1;
  if (!display.endingWaitBegun) {
    display.endingWaitBegun = true;
    display.endingWaitEnd = steadyMilliseconds() + display.endingWaitMs;
  }
  long long left = display.endingWaitEnd - steadyMilliseconds();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits until the terminal takes output again. Signals are held back from the look at the record
// to the wait itself, so one that arrives in between still ends the wait. True to try again.
bool waitForRoom(TerminalDisplay& display) {
  sigset_t all, previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  int milliseconds = roomWaitMilliseconds(display);
  int ready = 0;
  int waitError = 0;
  if (milliseconds != 0) {
    pollfd wanted{display.fd, POLLOUT, 0};
    timespec limit{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    ready = ppoll(&wanted, 1, milliseconds < 0 ? nullptr : &limit, &previous);
    waitError = errno;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return ready > 0 || (ready < 0 && waitError == EINTR);
}

// Writes everything to the terminal, waiting while it takes nothing. False when the write was
// given up (an ending signal and its wait, see TerminalDisplay) or failed: what the terminal
// shows is then unknown.
bool sendToTerminal(TerminalDisplay& display, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t put = write(display.fd, bytes, count);
    if (put > 0) {
      bytes += put;
      count -= static_cast<size_t>(put);
    } else if (put < 0 && errno == EINTR && stopRequestPending()) {
      return false;  // a stop first (from the background, the terminal refuses with SIGTTOU)
    } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!waitForRoom(display)) {
        display.stalled = 1;
        return false;
      }
    } else {
      return false;
    }
  }
  return true;
}

// For signal handlers (write and poll are async-signal-safe): a non-blocking terminal that takes
// nothing gets one second in all.
void writeWithinASecond(int fd, const char* bytes, size_t count) {
  int waitsLeft = 100;
  while (count > 0) {
    ssize_t put = write(fd, bytes, count);
    if (put > 0) {
      bytes += put;
      count -= static_cast<size_t>(put);
      continue;
    }
    if (put == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) || waitsLeft-- == 0) return;
    pollfd wanted{fd, POLLOUT, 0};
    poll(&wanted, 1, 10);
  }
}

void setRawSettings(termios& settings) {
  cfmakeraw(&settings);  // no echo, no ICANON, no ISIG, no IEXTEN, no IXON, no ICRNL, no OPOST, CS8
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

bool endingSignalRecorded(const TerminalDisplay& display) {
  return display.stopWrites != nullptr && *display.stopWrites != 0;
}

// Switches to raw mode made from the saved settings, read first when `readSettings` (at start).
// From the background the terminal refuses the change with SIGTTOU, sent to the program's whole
// process group; the program stops as that signal's default action does, and once continued the
// change is tried again, which stops the program again while it is still in the background (bg),
// until it is in the foreground (fg) or an ending signal is recorded. The settings are read at
// every try: in the background they are another program's.
bool takeRawMode(TerminalDisplay& display, bool readSettings) {
  for (;;) {
    if (readSettings && tcgetattr(display.fd, &display.savedSettings) != 0) return false;
    termios raw = display.savedSettings;
    setRawSettings(raw);
    // TCSANOW keeps keys typed before the start (takeKeysTypedAhead reads them as typed).
    if (tcsetattr(display.fd, TCSANOW, &raw) == 0) {
      display.rawTaken = 1;
      return true;
    }
    if (errno != EINTR || endingSignalRecorded(display)) return false;
    if (int stopSignal = takeStopRequest()) stopLikeTerminalStop(stopSignal, false);
  }
}

// What the terminal shows is no longer known: the next present sends every cell.
void forgetShown(TerminalDisplay& display) {
  display.shownKnown = false;
  display.scrollCount = 0;
  display.cursorRow = display.cursorColumn = 0;
  display.lookShown = -1;
  display.started = false;
}

}  // namespace

// ---- Choice of terminal, raw mode and the console's requests ----

namespace {

TerminalDisplay theDisplay;  // the run's display

}  // namespace

TerminalDisplay& runTerminalDisplay() { return theDisplay; }

bool displayOpen(const TerminalDisplay& display) { return display.fd >= 0; }

ScreenSize displaySize(const TerminalDisplay& display) { return ScreenSize{display.columns, display.rows}; }

bool displayShowsUtf8(const TerminalDisplay& display) { return display.caps.utf8; }

bool displayDrawsDialogue(const TerminalDisplay& display) { return display.drawsDialogue; }

const KeyDecoding& displayKeyDecoding(const TerminalDisplay& display) { return display.caps.keys; }

bool rawModeTaken(const TerminalDisplay& display) { return display.rawMode; }

const termios& settingsFoundAtStart(const TerminalDisplay& display) { return display.savedSettings; }

void stopWritesOnEndingSignal(TerminalDisplay& display) { display.stopWrites = &runSignalRecord().endingSignal; }

int bellsQueued(const TerminalDisplay& display) {
  return static_cast<int>(std::count(display.pending.begin(), display.pending.end(), '\a'));
}

void resetTerminalDisplay(TerminalDisplay& display, int fd, int columns, int rows) {
  display = TerminalDisplay{};
  display.fd = fd;
  display.columns = columns;
  display.rows = rows;
}

ScreenSize screenSizeFor(int columns, int rows) {
  ScreenSize size{columns >= 80 ? 80 : 40, 25};
  if (rows >= 50)
    size.rows = 50;
  else if (rows >= 43)
    size.rows = 43;
  else if (rows < 25)
    size.rows = std::max(rows, 2);
  return size;
}

void openTerminalDisplay(TerminalDisplay& display, bool inputIsTerminal, bool outputIsTerminal) {
  display.fd = -1;
  display.ownsFd = false;
  display.drawsDialogue = false;
  int standardFd = outputIsTerminal ? STDOUT_FILENO : STDIN_FILENO;
  if (!outputIsTerminal && !inputIsTerminal) return;
  int fd = -1;
  if (!outputIsTerminal) {
    // Standard output is redirected: the dialogue is drawn on the controlling terminal, when that
    // is the terminal the keys come from, and on the keys' terminal when there is no controlling
    // terminal (setsid): that is the one the user looks at.
    if (isControllingTerminal(STDIN_FILENO)) fd = openNonBlocking("/dev/tty");
    display.drawsDialogue = fd >= 0 || !hasControllingTerminal();
  }
  if (fd < 0) {
    const char* name = ttyname(standardFd);
    fd = name != nullptr ? openNonBlocking(name) : -1;
  }
  display.ownsFd = fd >= 0;
  display.fd = fd >= 0 ? fd : standardFd;
  display.caps = readTerminalCaps(display.fd);
  display.columns = 80;
  display.rows = 25;
  readTerminalSize(display);
}

bool refuseUnaddressableDisplay(TerminalDisplay& display) {
  if (display.fd < 0 || display.caps.addressable) return false;
  std::string line = "hingecut: the terminal (TERM=" + display.caps.name +
                     ") cannot place the cursor; reading and writing lines as with redirected input and output\n";
  writeAll(STDERR_FILENO, line.data(), line.size());
  closeTerminalDisplay(display);
  return true;
}

void enterRawMode(TerminalDisplay& display) {
  if (display.fd >= 0 && takeRawMode(display, true)) display.rawMode = true;
}

namespace {

// The terminal's foreground is another process group. Async-signal-safe.
bool inAnotherJobsHands(int fd) {
  pid_t foreground = tcgetpgrp(fd);
  return foreground > 0 && foreground != getpgrp();
}

// Puts back exactly the settings saved by enterRawMode, once the output has gone (at once when
// a write was given up, or a signal interrupted the wait: the output may never go). Only while
// raw mode is taken: after a stop the terminal is the shell's. Async-signal-safe: the signal
// handlers use it.
// From the background the change is refused with SIGTTOU (EINTR here): the terminal is then
// another job's, whose settings stay.
void putBackSavedSettings(const TerminalDisplay& display) {
  if (!display.rawTaken) return;
  int when = display.stalled ? TCSANOW : TCSADRAIN;
  while (tcsetattr(display.fd, when, &display.savedSettings) != 0 && errno == EINTR && !inAnotherJobsHands(display.fd))
    when = TCSANOW;
}

void leaveRawMode(TerminalDisplay& display) {
  if (!display.rawMode) return;
  putBackSavedSettings(display);
  display.rawMode = false;
  display.rawTaken = 0;
}

}  // namespace

void setEndingWriteWait(TerminalDisplay& display, int milliseconds) {
  display.endingWaitMs = milliseconds;
  display.endingWaitBegun = false;
}

void closeTerminalDisplay(TerminalDisplay& display) {
  if (display.fd < 0) return;
  leaveRawMode(display);
  if (display.ownsFd) close(display.fd);
  display.fd = -1;
  display.ownsFd = false;
}

void requestTerminalClear(TerminalDisplay& display) {
  display.clearPending = true;
  display.scrollCount = 0;
}

void requestFullRepaint(TerminalDisplay& display) {
  if (display.fd >= 0) readTerminalSize(display);
  forgetShown(display);
}

void noteWindowScroll(TerminalDisplay& display, int top, int bottom) {
  if (display.scrollCount > 0 && (display.scrollTop != top || display.scrollBottom != bottom)) {
    display.scrollCount = -1;  // two different regions: the differences alone bring it up to date
  }
  if (display.scrollCount < 0) return;
  display.scrollTop = top;
  display.scrollBottom = bottom;
  ++display.scrollCount;
}

void queueBell(TerminalDisplay& display) {
  if (display.fd >= 0) display.pending += '\a';
}

void flushTerminal(TerminalDisplay& display) {
  if (display.fd < 0 || display.pending.empty()) return;
  sendToTerminal(display, display.pending.data(), display.pending.size());
  display.pending.clear();
}

void presentTerminal(TerminalDisplay& display, const ScreenCell* cells, int width, int rows,
                     const CursorRequest& cursor) {
  if (display.fd < 0) return;
  std::string& out = display.out;
  out.clear();
  out += display.pending;
  display.pending.clear();
  size_t cellCount = static_cast<size_t>(width * rows);
  if (display.shown.size() != cellCount || display.shownWidth != width) {
    display.shown.assign(cellCount, ScreenCell{});
    display.shownWidth = width;
    display.shownKnown = false;
  }
  if (!display.started) {
    out += display.caps.attributesOff;
    display.started = true;
  }
  if (display.clearPending) {
    sendScrollingClear(display);
    display.shown.assign(cellCount, ScreenCell{});
    display.shownKnown = true;
    display.outsideBlank = true;
    display.clearPending = false;
    display.scrollCount = 0;
  }
  if (!display.shownKnown) {
    sendWholeScreen(display, cells, width, rows);
  } else {
    if (display.scrollCount > 0) sendWindowScroll(display, width, rows);
    sendChangedCells(display, cells, width, rows);
  }
  display.scrollCount = 0;
  display.shownKnown = true;
  bool leaving = cursor.look == CursorLook::terminalDefault;
  if (leaving)
    sendLeaving(display, cells, width, rows, cursor);
  else
    sendCursor(display, cells, width, rows, cursor);
  buildRestore(display, cells, width, rows, cursor, leaving);
  if (!sendToTerminal(display, out.data(), out.size())) forgetShown(display);
}

// ---- From a signal handler ----

void restoreTerminalFromSignal(const TerminalDisplay& display) {
  if (display.fd < 0) return;
  int current = display.restoreCurrent;
  writeWithinASecond(display.fd, display.restore[current], display.restoreLength[current]);
  putBackSavedSettings(display);
}

namespace {

// Crashes: the terminal is given back, then the signal takes its course.
constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};

const TerminalDisplay* crashDisplay = nullptr;

void onFatalSignal(int signalNumber) {
  int savedErrno = errno;
  if (crashDisplay != nullptr) restoreTerminalFromSignal(*crashDisplay);
  errno = savedErrno;
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);  // delivered when the handler returns (SA_NODEFER is not needed for that)
}

}  // namespace

void restoreTerminalOnCrash(const TerminalDisplay& display) {
  if (display.fd < 0) return;
  crashDisplay = &display;
  for (int signalNumber : fatalSignals) installSignalHandler(signalNumber, onFatalSignal, SA_RESETHAND);
}

void restoreTerminalForStop(TerminalDisplay& display) {
  if (display.fd < 0) return;
  int current = display.restoreCurrent;
  sendToTerminal(display, display.restore[current], display.restoreLength[current]);
  putBackSavedSettings(display);
  display.rawTaken = 0;
}

void reenterRawMode(TerminalDisplay& display) {
  if (display.rawMode) takeRawMode(display, false);
}

bool terminalInAnotherJobsHands(const TerminalDisplay& display) {
  if (display.fd < 0) return false;
  // Fails (ENOTTY) for a terminal that is not the controlling one, and gives 0 after a hangup:
  // the program then draws as before.
  return inAnotherJobsHands(display.fd);
}
