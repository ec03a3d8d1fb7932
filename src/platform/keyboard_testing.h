// Test seam of the keyboard: its record's fields, the key decoder alone, and the wait for the
// rest of a begun key sequence, which tests make longer so that a sequence split over two reads
// stays one key on a loaded machine. For tests and fuzz targets only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/keyboard.h"

// The fields of the keyboard's record.
struct KeyboardRecord {
  int fd = 0;  // the terminal the keys come from (standard input)
  KeyDecoding decoding;
  uint8_t bytes[256] = {};  // received, not yet decoded
  size_t count = 0;
  // Keys typed before raw mode, still to be read: they went through the terminal's cooked input,
  // which with ICRNL made the Enter key's CR a LF.
  size_t cookedBytes = 0;
  bool cookedEnterIsLf = false;
  int suspendByte = -1;       // the terminal's suspend key (VSUSP), -1 if none
  bool suspendTyped = false;  // the stop recorded last came from the suspend key
};

// Decodes the first key or character of terminal input: UTF-8 (or Latin-1) characters as the
// characters of their code page 437 bytes; control bytes, Esc with a byte as the Alt keys, escape
// sequences of cursor, editing and function keys (xterm modifiers included, and those `decoding`
// declares) as PC key words.
// `noMoreSoon`: no further byte is on its way (a lone Esc is then the Esc key, not a prefix).
//   KeyDecode d = decodeKey(bytes, count, false);  // "\x1b[1;5D" -> key {0x00, 0x73} (Ctrl+Left),
//                                                  // "\xe2\x99\xaa" (♪) -> character 0x0D
KeyDecode decodeKey(const uint8_t* bytes, size_t count, bool noMoreSoon, const KeyDecoding& decoding = {});

// Sets the wait after a lone Esc (25 ms in the program) / gives it.
void setEscapeWaitForTesting(int milliseconds);
int escapeWaitForTesting();
