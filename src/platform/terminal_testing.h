// The record of the terminal that shows the screen, the terminal's own: terminal.cpp keeps the
// run's one display and the renderer's tests build their own on a pipe.
#pragma once
#include <signal.h>
#include <termios.h>

#include <string>
#include <vector>

#include "platform/terminal.h"

struct TerminalDisplay {
  int fd = -1;                 // the display terminal; -1 when there is none
  bool ownsFd = false;         // fd was opened here: a description of its own, non-blocking
  bool drawsDialogue = false;  // the controlling terminal, opened for a redirected standard output
  // Output the terminal does not take (a stalled link, a paused pane) is waited for. Once
  // *stopWrites is non-zero (a signal that ends the run was recorded), a write waits at most
  // endingWaitMs more in all, then gives up and leaves `stalled` set.
  const volatile sig_atomic_t* stopWrites = nullptr;
  int endingWaitMs = 0;
  bool endingWaitBegun = false;
  long long endingWaitEnd = 0;  // steady clock, in milliseconds
  volatile sig_atomic_t stalled = 0;
  TerminalCaps caps;  // its character set, sequences and keys
  int columns = 0;    // the terminal's size, read again at every full repaint
  int rows = 0;
  bool rawMode = false;                // raw mode is the program's: savedSettings are the terminal's own
  volatile sig_atomic_t rawTaken = 0;  // the terminal is in raw mode now: savedSettings must be put back
  termios savedSettings{};
  // What the terminal shows in the screen's area, row-major; meaningful once shownKnown.
  std::vector<ScreenCell> shown;
  int shownWidth = 0;
  bool shownKnown = false;    // false: the terminal's content is unknown, send every cell
  bool clearPending = false;  // the next present starts by scrolling the terminal blank
  bool outsideBlank = false;  // the terminal beyond the screen's columns is known blank
  int scrollTop = 0;          // window scrolls made in the model since the last present
  int scrollBottom = 0;
  int scrollCount = 0;
  int cursorRow = 0;  // where the terminal's cursor is; 0 when unknown
  int cursorColumn = 0;
  int lookShown = -1;     // CursorLook the terminal shows; -1 unknown
  bool shapeSet = false;  // a cursor shape was sent: the terminal's own goes back at the end
  bool started = false;   // SGR 0 has been sent
  std::string pending;    // bytes for the next write (the bell)
  std::string out;        // the buffer each present is built in
  // What gives the terminal back from a signal handler, built by every present: scroll region and
  // attributes reset, the cursor at column 1 of a row of its own, shown in the terminal's shape.
  // Two buffers, so that a handler never sees one half built.
  char restore[2][192] = {};
  size_t restoreLength[2] = {};
  volatile sig_atomic_t restoreCurrent = 0;
};
