// The terminal that shows the console's screen: choice of terminal, raw mode, and the renderer,
// which keeps a copy of what the terminal shows and sends only the differences, in one write.
//
// Terminal sequences emitted (nothing else is ever written to the terminal):
//   ESC [ 0 m          SGR 0: default colours, the look of attribute 7
//   ESC [ H            cursor home
//   ESC [ r ; c H      CUP: cursor to row r, column c (ESC [ r H for column 1)
//   ESC [ n C          CUF: cursor n columns right
//   CR, CR LF          cursor to column 1 of this row, of the next row
//   ESC [ 2 J          erase the whole terminal (the screen was cleared)
//   ESC [ t ; b r      DECSTBM: scroll region rows t..b, then CUP to row b and LF to scroll it
//   ESC [ r            DECSTBM reset: the whole terminal is the scroll region again
//   ESC [ ? 25 l / h   DECTCEM: hide / show the cursor
//   ESC [ 3 SP q       DECSCUSR: blinking underline cursor (overwrite mode)
//   ESC [ 1 SP q       DECSCUSR: blinking block cursor (insert mode)
//   ESC [ 0 SP q       DECSCUSR: the terminal's own cursor shape (at the end)
//   BEL                the beep
//   UTF-8 text         the code page 437 glyphs of the cells
#include "platform/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/cp437.h"
#include "platform/std_handles.h"

namespace {


// Decimal digits of a positive number into `out`; async-signal-safe. Returns the length.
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

// CUP to (row, column), the shortest form.
void appendCursorPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  if (row != 1 || column != 1) appendDecimal(out, row);
  if (column != 1) {
    out += ';';
    appendDecimal(out, column);
  }
  out += 'H';
}

void appendCursorLook(std::string& out, CursorLook look) {
  switch (look) {
    case CursorLook::underline: out += "\x1b[3 q"; break;
    case CursorLook::block: out += "\x1b[1 q"; break;
    case CursorLook::terminalDefault: out += "\x1b[0 q"; break;
    case CursorLook::hidden: break;
  }
}

int terminalColumns(const TerminalDisplay& display, int width) {
  return display.columns > 0 ? std::min(display.columns, width) : width;
}

int terminalRows(const TerminalDisplay& display, int rows) {
  return display.rows > 0 ? std::min(display.rows, rows) : rows;
}

// Moves the terminal's cursor to (row, column) by the cheapest of: CR / CR LF, resending the
// unchanged cells in between, CUF, CUP.
void moveCursor(TerminalDisplay& display, const ScreenCell* cells, int width, int row, int column) {
  std::string& out = display.out;
  int fromRow = display.cursorRow;
  int fromColumn = display.cursorColumn;
  if (fromRow == row && fromColumn == column) return;
  std::string jump;
  appendCursorPosition(jump, row, column);
  if (fromRow == row && fromColumn > 0 && column == 1) {
    out += '\r';
  } else if (fromRow > 0 && fromColumn > 0 && row == fromRow + 1 && column == 1) {
    out += "\r\n";
  } else if (fromRow == row && fromColumn > 0 && column > fromColumn) {
    std::string gap;
    for (int c = fromColumn; c < column && gap.size() <= jump.size(); ++c)
      appendGlyphUtf8(gap, cells[(row - 1) * width + (c - 1)].character);
    std::string forward = "\x1b[";
    appendDecimal(forward, column - fromColumn);
    forward += 'C';
    const std::string& shortest = gap.size() <= forward.size() ? gap : forward;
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
  int count = std::min(display.scrollCount, bottom - top + 1);
  std::string& out = display.out;
  out += "\x1b[";
  appendDecimal(out, top);
  out += ';';
  appendDecimal(out, bottom);
  out += 'r';
  appendCursorPosition(out, bottom, 1);
  out.append(static_cast<size_t>(count), '\n');
  out += "\x1b[r";  // also homes the cursor
  display.cursorRow = 1;
  display.cursorColumn = 1;
  auto rowStart = [&](int row) { return display.shown.begin() + (row - 1) * width; };
  std::copy(rowStart(top + count), rowStart(bottom + 1), rowStart(top));
  std::fill(rowStart(bottom - count + 1), rowStart(bottom + 1), ScreenCell{});
}

void sendChangedCells(TerminalDisplay& display, const ScreenCell* cells, int width, int rows,
                      bool sendAll) {
  int lastRow = terminalRows(display, rows);
  int lastColumn = terminalColumns(display, width);
  for (int row = 1; row <= lastRow; ++row) {
    for (int column = 1; column <= lastColumn; ++column) {
      size_t index = static_cast<size_t>((row - 1) * width + (column - 1));
      const ScreenCell& wanted = cells[index];
      ScreenCell& shown = display.shown[index];
      if (!sendAll && wanted.character == shown.character && wanted.attribute == shown.attribute)
        continue;
      moveCursor(display, cells, width, row, column);
      // Every cell this program writes has attribute 7, the terminal's default colours (SGR 0).
      appendGlyphUtf8(display.out, wanted.character);
      shown = wanted;
      display.cursorColumn = column + 1;
      // In the terminal's last column the terminal's own wrap state is unknowable: forget it.
      if (display.columns > 0 && column >= display.columns) display.cursorRow = display.cursorColumn = 0;
    }
  }
}

void sendCursor(TerminalDisplay& display, const ScreenCell* cells, int width, int rows,
                const CursorRequest& cursor) {
  int lookWanted = static_cast<int>(cursor.look);
  if (cursor.look == CursorLook::hidden) {
    if (display.lookShown != lookWanted) display.out += "\x1b[?25l";
  } else {
    int row = std::clamp(cursor.row, 1, terminalRows(display, rows));
    int column = std::clamp(cursor.column, 1, terminalColumns(display, width));
    moveCursor(display, cells, width, row, column);
    display.placedRow = row;
    display.placedColumn = column;
    if (display.lookShown != lookWanted) {
      appendCursorLook(display.out, cursor.look);
      if (display.lookShown < 0 || display.lookShown == static_cast<int>(CursorLook::hidden))
        display.out += "\x1b[?25h";
    }
  }
  display.lookShown = lookWanted;
}

void setRawSettings(termios& settings) {
  cfmakeraw(&settings);  // no echo, no ICANON, no ISIG, no IEXTEN, no IXON, no ICRNL, no OPOST, CS8
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
}

}  // namespace

ScreenSize screenSizeFor(int columns, int rows) {
  ScreenSize size{columns >= 80 ? 80 : 40, 25};
  if (rows >= 50) size.rows = 50;
  else if (rows >= 43) size.rows = 43;
  else if (rows < 25) size.rows = std::max(rows, 2);
  return size;
}

void openTerminalDisplay(TerminalDisplay& display, bool inputIsTerminal, bool outputIsTerminal) {
  display.fd = -1;
  display.ownsFd = false;
  if (outputIsTerminal) {
    display.fd = STDOUT_FILENO;
  } else if (inputIsTerminal) {
    // Standard output is redirected: show the screen on the terminal the keys come from.
    const char* name = ttyname(STDIN_FILENO);
    int fd = name != nullptr ? open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC) : -1;
    display.ownsFd = fd >= 0;
    display.fd = fd >= 0 ? fd : STDIN_FILENO;
  } else {
    return;
  }
  winsize size{};
  bool known = ioctl(display.fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0;
  display.columns = known ? size.ws_col : 80;
  display.rows = known ? size.ws_row : 25;
}

void enterRawMode(TerminalDisplay& display) {
  if (display.fd < 0 || tcgetattr(display.fd, &display.savedSettings) != 0) return;
  termios raw = display.savedSettings;
  setRawSettings(raw);
  // TCSANOW keeps keys typed before the start: they are read as typed ahead.
  if (tcsetattr(display.fd, TCSANOW, &raw) == 0) display.rawMode = true;
}

void leaveRawMode(TerminalDisplay& display) {
  if (!display.rawMode) return;
  tcsetattr(display.fd, TCSADRAIN, &display.savedSettings);
  display.rawMode = false;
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
  display.clearPending = true;
  display.scrollCount = 0;
  display.cursorRow = display.cursorColumn = 0;
  display.lookShown = -1;
  display.started = false;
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
  writeAll(display.fd, display.pending.data(), display.pending.size());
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
    out += "\x1b[0m";
    display.started = true;
  }
  if (display.clearPending) {
    out += "\x1b[H\x1b[2J";
    display.shown.assign(cellCount, ScreenCell{});
    display.shownKnown = true;
    display.outsideBlank = true;
    display.clearPending = false;
    display.scrollCount = 0;
    display.cursorRow = display.cursorColumn = 1;
  }
  bool sendAll = !display.shownKnown;
  if (display.scrollCount > 0 && !sendAll) sendWindowScroll(display, width, rows);
  display.scrollCount = 0;
  sendChangedCells(display, cells, width, rows, sendAll);
  display.shownKnown = true;
  sendCursor(display, cells, width, rows, cursor);
  writeAll(display.fd, out.data(), out.size());
}

void restoreTerminalFromSignal(const TerminalDisplay& display) {
  if (display.fd < 0) return;
  char sequence[64];
  size_t length = 0;
  auto append = [&](const char* text) {
    while (*text != '\0') sequence[length++] = *text++;
  };
  append("\x1b[r\x1b[0m\x1b[");
  length += formatDecimal(sequence + length, display.placedRow);
  append(";");
  length += formatDecimal(sequence + length, display.placedColumn);
  append("H\x1b[?25h\x1b[0 q");
  writeAll(display.fd, sequence, length);
  if (display.rawMode) tcsetattr(display.fd, TCSADRAIN, &display.savedSettings);
}

void reenterRawModeFromSignal(const TerminalDisplay& display) {
  if (!display.rawMode) return;
  termios raw = display.savedSettings;
  setRawSettings(raw);
  tcsetattr(display.fd, TCSANOW, &raw);
}
