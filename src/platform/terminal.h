// The user's terminal as the PC display: raw mode, geometry, and a renderer that sends only
// the cells that differ from what the terminal shows.
#pragma once
#include <termios.h>

#include <cstdint>
#include <string>

#include "platform/terminal_caps.h"

// One screen cell: a code page 437 byte and its attribute (7: light grey on black).
struct ScreenCell {
  uint8_t character = ' ';
  uint8_t attribute = 7;
};

enum class CursorLook { hidden, underline, block, terminalDefault };

// Where the cursor is to be shown and how; column W + 1 (the pending wrap) shows in column W.
struct CursorRequest {
  int row = 1;
  int column = 1;
  CursorLook look = CursorLook::hidden;
};

// The terminal that shows the screen: its record is the terminal's own (terminal_testing.h holds
// its fields for the renderer's tests); the console asks it through the functions below.
struct TerminalDisplay;

struct ScreenSize {
  int width;
  int rows;
};

// The run's one display, which lives as long as the program; openTerminalDisplay opens it.
TerminalDisplay& runTerminalDisplay();
// A display is open (it has a terminal to write to).
bool displayOpen(const TerminalDisplay& display);
// The size the terminal had when it was last read, in columns x rows.
ScreenSize displaySize(const TerminalDisplay& display);
// The locale's character set, read with the display's caps, is UTF-8.
bool displayShowsUtf8(const TerminalDisplay& display);
// The display is the controlling terminal, opened for a redirected standard output, and shows
// the whole dialogue.
bool displayDrawsDialogue(const TerminalDisplay& display);
// How the keys of the display's terminal are decoded (its terminfo entry's keys).
const KeyDecoding& displayKeyDecoding(const TerminalDisplay& display);
// Raw mode is the program's: the settings found at start are the terminal's own.
bool rawModeTaken(const TerminalDisplay& display);
const termios& settingsFoundAtStart(const TerminalDisplay& display);
// From here on the display's writes give up as setEndingWriteWait says once the run's ending
// signal is recorded (signals.h).
void stopWritesOnEndingSignal(TerminalDisplay& display);
// The bells queued for the next write.
int bellsQueued(const TerminalDisplay& display);
// The display made fresh, writing to `fd` (-1: none) as a terminal of columns x rows, without
// reading the terminal: for a console driven on a pipe.
void resetTerminalDisplay(TerminalDisplay& display, int fd, int columns, int rows);

// Picks the display: standard output if it is a terminal, else the terminal on standard input,
// else none (fd -1). The terminal is opened again for writing without blocking where it can be
// (for standard input's terminal /dev/tty first, which then shows the whole dialogue:
// drawsDialogue; so does standard input's terminal when there is no controlling terminal at all).
// Reads the terminal's size and caps. Writes nothing.
void openTerminalDisplay(TerminalDisplay& display, bool inputIsTerminal, bool outputIsTerminal);
// A display that cannot place the cursor (TERM=dumb, no cup) is no display: says so in one line on
// standard error and closes it. True when it did.
bool refuseUnaddressableDisplay(TerminalDisplay& display);
// The console's screen for a terminal of `columns` x `rows`: 80 columns wide from 80 columns on,
// else 40; 50, 43 or 25 rows high when there are that many, else the terminal's rows (at least 2).
ScreenSize screenSizeFor(int columns, int rows);

// Saves the terminal settings and switches to raw mode: no echo, no line editing, no signals
// from keys, no flow control, no CR/NL translation, 8-bit bytes one at a time. A program in the
// background is stopped by the terminal (SIGTTOU) until it is brought to the foreground; the
// settings are then read again and raw mode taken. Given up once an ending signal is recorded.
void enterRawMode(TerminalDisplay& display);
// From here on, a write that waits for room after an ending signal was recorded waits at most
// `milliseconds` in all (until now it gave up at once, so that the run could end).
void setEndingWriteWait(TerminalDisplay& display, int milliseconds);
// Closes the display (leaves raw mode first).
void closeTerminalDisplay(TerminalDisplay& display);

// The next present clears the whole terminal first (the screen was cleared): as many line feeds on
// its bottom row as it has rows, so what it showed goes into its scrollback rather than away.
void requestTerminalClear(TerminalDisplay& display);
// The terminal's content is no longer known (after a stop or a resize): its size is read again and
// the next present sends every row, erasing what lies beyond the screen.
void requestFullRepaint(TerminalDisplay& display);
// The model scrolled rows top..bottom up by one; the next present scrolls the terminal the same
// way before sending the differences, so a scroll does not resend the whole window.
void noteWindowScroll(TerminalDisplay& display, int top, int bottom);
// The bell goes out with the next present (or at once by flushTerminal).
void queueBell(TerminalDisplay& display);
// Sends queued bytes (the bell) without touching the cells.
void flushTerminal(TerminalDisplay& display);

// Brings the terminal up to date with `cells` (width x rows) and the cursor, in one write.
// Sends only cursor moves and cells that differ from what the terminal shows. Only the part of the
// screen that fits the terminal is drawn, never wrapped; a cursor outside that part is hidden.
// CursorLook::terminalDefault is the last present of the run: the cursor goes to column 1 of a row
// of its own (the cursor's, when it is at column 1 below all text, else the row below the last
// row written) and is shown in the terminal's own shape.
void presentTerminal(TerminalDisplay& display, const ScreenCell* cells, int width, int rows,
                     const CursorRequest& cursor);

// For signal handlers: async-signal-safe. Writes the restore sequence the last present built
// (nothing before the first), and puts back the saved settings while raw mode is taken.
void restoreTerminalFromSignal(const TerminalDisplay& display);
// With a display: SEGV, BUS, ILL, FPE, ABRT, TRAP and SYS (those not ignored at start) give the
// terminal back as restoreTerminalFromSignal does, then take their course. The display lives as
// long as the program.
void restoreTerminalOnCrash(const TerminalDisplay& display);
// The same outside a handler, before a stop: the restore sequence waits for a terminal that takes
// nothing for the time being, as every write does.
void restoreTerminalForStop(TerminalDisplay& display);
// After a stop: raw mode again, with the settings saved at start kept. Continued in the background
// (bg), the program is stopped by the terminal until it is in the foreground again, as at start.
void reenterRawMode(TerminalDisplay& display);
// The terminal's foreground is another process group (the program is a background job): the
// terminal and its screen are the shell's, and the program draws nothing more on it.
bool terminalInAnotherJobsHands(const TerminalDisplay& display);
