// What the locale and the terminal allow: the character set for glyphs and typed bytes, and the
// control sequences and keys of the terminal's terminfo entry, with xterm's as the fallback.
#pragma once
#include <string>
#include <vector>

#include "platform/keyboard.h"

struct TerminalCaps {
  std::string name;         // TERM
  bool utf8 = true;         // the locale's character set is UTF-8; else ASCII look-alikes
  bool addressable = true;  // the cursor can be placed (false: TERM=dumb, or no cup)
  // cup is ESC [ r ; c H (with ESC [ r and ESC [ n C alongside): the short ANSI forms are used.
  // Otherwise the entry's own cup, cuf and csr go through tiparm; an empty one is not there.
  bool ansiCursor = true;
  std::string cup, cuf, csr;
  std::string lineFeed = "\n";            // ind: on the bottom row, scrolls the terminal up one row
  std::string attributesOff = "\x1b[0m";  // sgr0
  std::string eraseLineEnd = "\x1b[K";    // el
  std::string eraseBelow = "\x1b[J";      // ed
  std::string hideCursor = "\x1b[?25l";   // civis
  std::string showCursor = "\x1b[?25h";   // cnorm
  // Ss with 3 (underline) and 1 (block), and Se; all empty when the terminal declares no shape.
  std::string underlineShape = "\x1b[3 q";
  std::string blockShape = "\x1b[1 q";
  std::string ownShape = "\x1b[0 q";
  KeyDecoding keys;  // Latin-1 input, keys declared by the entry
};

// True when the codeset the locale environment names is UTF-8 (newlocale + nl_langinfo_l; a locale
// that is not installed is judged by its name).
bool localeIsUtf8();
// The caps for the terminal on `fd` under TERM and the locale (LC_ALL, LC_CTYPE, LANG). Reads the
// locale without changing the program's own (so no number text ever depends on it). An unknown
// TERM gets the xterm sequences without a cursor shape, and so does an entry with the ANSI cup for
// what it lacks; TERM=dumb or an entry without cup is not addressable.
TerminalCaps readTerminalCaps(int fd);
// A terminfo string with up to two parameters (tiparm), without its padding.
std::string withParameters(const std::string& format, int first, int second = 0);
