// The console screen: a model of the PC text screen (cells, cursor, text window, label row),
// shown on the terminal by the platform's renderer, and standard output when it is redirected.
// The console record (ConsoleState) is private to console.cpp; these procedures are its interface.
#pragma once
#include <cstdint>
#include <string>

#include "platform/keyboard.h"
#include "platform/std_handles.h"
#include "platform/terminal.h"
#include "services/errors.h"

// Once, before the dialogue: reads the display and the standard handles. Writes nothing.
void consoleStart();
// Part of every end of the run: labels removed, cursor shown with its saved shape, terminal restored.
// Safe to call when consoleStart never ran, and more than once.
void consoleEnd();
// After consoleEnd: the output held while the dialogue was drawn on the terminal goes to
// standard output.
void writeHeldOutput();

// Where the console stands: what the ends of the run, the line entry and the channels ask.
bool inputRedirected();
// The locale's character set is UTF-8 (read by consoleStart).
bool utf8Locale();
// Standard input is a terminal without cursor addressing in a locale that is not UTF-8: each
// byte above 0x7F it gives is a Latin-1 character as typed.
bool inputIsLatin1Terminal();
bool outputRedirected();
bool hasTerminalDisplay();
int screenWidth();
// The cursor is at the pending wrap (the column after the last, screenWidth() + 1).
bool cursorAtPendingWrap();

void clearScreen();
// Writes text at the cursor (standard output when redirected); endsLine adds a line end.
void writeText(const std::string& text, bool endsLine);
// A text of `count` copies of the first byte of `source`; error 5 for an empty source or count < 0.
std::string repeatChar(int count, const std::string& source, Place at);
// One byte to the console output: the screen, or standard output when that is redirected.
void writeChar(uint8_t byte);
// Bytes to the console output as writeChar writes each, without writeText's line-fit step.
void writeOutputRun(const std::string& bytes);
// An entered line to a redirected standard output, with its line end. A terminal without cursor
// addressing that is standard input and output echoed the line itself: the output column is then
// just 1 again.
void writeEnteredLine(const std::string& line);

// --- Screen operations for the line entry (always the screen model, never standard output) ---

// Writes bytes as writeChar does on the screen, without writeText's line-fit step.
void screenWriteRun(const std::string& bytes);
void screenWriteChar(uint8_t byte);
// Writes each byte as a printable byte is written, as its glyph whatever its value: the characters
// of an entered line, among which 0x07 or 0x1C is a character like any other.
void screenWriteGlyphs(const std::string& bytes);
// A line end on the screen (column 1 of the next row, scrolling the window at its bottom).
void screenLineEnd();
// Column - 1, or from column 1 to the last column of the row above.
void screenStepBack();
// Shows the cursor at the console cursor (underline, or a block in insert mode) / hides it.
void showCursor(bool insertMode);
void hideCursor();
// Switches the key labels on the label row on or off.
void switchKeyLabels();
// Brings the terminal up to date with the model (one write); done before every key wait.
void presentScreen();
// Presents the screen and waits for one key or character; handles repaints and stops. A signal
// that ends the run raises it (raiseSignalEnd); once the run is ending, it gives the key word 0000h
// instead. The break key arrives as the key word 0000h.
InputEvent waitForKey();
// True when a key or character is waiting (never blocks).
bool keyReady();
// Throws away every key already typed (DOS function 0Ch).
void discardTypedKeys();

// --- Line entry state, redirected standard input and signals ---

// While a line is entered, SIGINT is the break key.
void beginLineEntry();
void endLineEntry();
constexpr int breakArrived = -3;  // readRedirectedInput: the break key (SIGINT) arrived
// The next byte of redirected standard input, with CR, LF and CR LF each given as one CR;
// inputEnded at its end, or breakArrived. From a terminal without cursor addressing, a key's
// escape sequence is skipped with a beep. Presents the screen before a wait that may block and
// acts on signals that arrive while it waits.
int readRedirectedInput();
// Acts on the signals recorded since the last look: a stop gives the terminal back and stops, a
// resume or resize repaints, and a signal that ends the run raises it (raiseSignalEnd) unless
// the run is already ending. Called where the program waits or writes.
void actOnSignals();
// The run has begun to end: from here on signals are noted, never raised.
void noteRunEnding();

// --- Standard output and direct console output ---

// DOS direct console output (function 06h): teletype on the terminal display, else standard output.
// A CR LF pair leaves the console cursor at column 1 of the next row.
void writeDirectConsole(uint8_t byte);
// Teletype output on the display whatever standard output is: the console device (CON) when
// there is a terminal display.
void writeDisplayTeletype(uint8_t byte);
// The beep: byte 7 through direct console output.
void beep();
