// Test seam of code page 437: the ASCII look-alike of a byte alone. For tests only.
#pragma once
#include <cstdint>

// The ASCII look-alike shown for `byte` where the terminal's character set is not UTF-8: the byte
// itself for printable ASCII, a blank for 0x00 and 0xFF; lines as '-', '|', '+', blocks as '#',
// letters with accents as the plain letter, the rest as a fitting character or '?'.
char asciiLookAlike(uint8_t byte);
