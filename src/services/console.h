// The console screen: a model of the PC text screen (cells, cursor, text window, label row),
// shown on the terminal by the platform's renderer, and standard output when it is redirected.
#pragma once
#include <signal.h>

#include <cstdint>
#include <string>
#include <vector>
#include "platform/keyboard.h"
#include "platform/std_handles.h"
#include "platform/terminal.h"
#include "services/errors.h"

// One screen cell: a code page 437 byte and its attribute (the renderer's cell record).
using Cell = ScreenCell;

// The signals the console handles for the run; their previous actions are kept to put back.
constexpr int consoleSignalCount = 12;

// The one record of the console for the run.
struct ConsoleState {
  int width = 80;                 // W
  int rows = 25;                  // H
  int windowTop = 1;
  int windowBottom = 24;          // H - 1
  int labelRow = 25;              // H
  int cursorRow = 1;              // 1 .. H
  int cursorColumn = 1;           // 1 .. W + 1 (W + 1: the pending wrap)
  uint8_t textAttribute = 7;
  uint8_t blankAttribute = 7;
  bool labelsShown = false;
  bool inputRedirected = true;    // until consoleStart finds a terminal, neither handle is the console
  bool outputRedirected = true;
  int outputColumn = 1;           // column counter of a redirected standard output
  bool screenUsed = false;
  bool modeToSet = false;
  bool scrollAtFirstUse = false;
  CursorLook savedCursorShape = CursorLook::terminalDefault;  // shown again by consoleEnd
  bool cursorShown = false;       // the line entry waits: the cursor is visible
  bool insertShape = false;       // visible cursor is the insert-mode block
  volatile sig_atomic_t keyWaitActive = 0;  // waitForKey is blocked in takeKey
  volatile sig_atomic_t ending = 0;         // consoleEnd has begun
  struct sigaction savedSignalActions[consoleSignalCount] = {};
  bool signalsInstalled = false;
  std::vector<Cell> cells;        // rows x width, row-major; row 1 first
  TerminalDisplay display;        // the terminal that shows the screen, if any
  KeyboardRecord keyboard;        // keys from the terminal
  StdHandles handles;             // standard input and output
};

extern ConsoleState console;

// Once, before the dialogue: reads the display and the standard handles. Writes nothing.
void consoleStart();
// The cursor found at start (row, column): one on the label row moves up into the window, and
// the window then scrolls at first use.
void placeStartCursor(int row, int column);
// Part of every end of the run: labels removed, cursor shown with its saved shape, terminal restored.
void consoleEnd();

void clearScreen();
// Writes text at the cursor (standard output when redirected); endsLine adds a line end.
void writeText(const std::string& text, bool endsLine);
// A text of `count` copies of the first byte of `source`; error 5 for an empty source or count < 0.
std::string repeatChar(int count, const std::string& source, Place at);
// One byte to the console output: the screen, or standard output when that is redirected.
void writeChar(uint8_t byte);

// --- Screen operations for the line entry (always the screen model, never standard output) ---

// Writes bytes as writeChar does on the screen, without writeText's line-fit step.
void screenWriteRun(const std::string& bytes);
void screenWriteChar(uint8_t byte);
// A line end on the screen (column 1 of the next row, scrolling the window at its bottom).
void screenLineEnd();
// Column - 1, or from column 1 to column W of the row above.
void screenStepBack();
// Shows the cursor at the console cursor (underline, or a block in insert mode) / hides it.
void showCursor(bool insertMode);
void hideCursor();
// Switches the key labels on the label row on or off.
void switchKeyLabels();
// Brings the terminal up to date with the model (one write); done before every key wait.
void presentScreen();
// Presents the screen and waits for one key; handles repaints; a terminating signal ends the run
// (endOnSignal). The break key arrives as the key word 0000h.
KeyWord waitForKey();
// True when a key is waiting (never blocks).
bool keyReady();

// --- Standard output and direct console output ---

// Bytes to a redirected standard output: 0x0D and 0x0A each as CR LF; keeps the output column.
void writeRedirectedOutput(const std::string& bytes);
// DOS direct console output (function 06h): teletype on the terminal display, else standard output.
// A CR LF pair leaves the console cursor at column 1 of the next row.
void writeDirectConsole(uint8_t byte);
// Teletype output on the display whatever standard output is: the console device (CON) when
// there is a terminal display.
void writeDisplayTeletype(uint8_t byte);
// The beep: byte 7 through direct console output.
void beep();
