// The user's terminal as the PC display: raw mode, geometry, and a renderer that sends only
// the cells that differ from what the terminal shows.
#pragma once

struct TerminalDisplay {
  int fd = -1;  // the display terminal; -1 when there is none
};
