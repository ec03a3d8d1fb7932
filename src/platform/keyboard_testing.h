// Test seam of the keyboard: the key decoder alone, and the wait for the rest of a begun key
// sequence, which tests make longer so that a sequence split over two reads stays one key on a
// loaded machine. For tests and fuzz targets only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/keyboard.h"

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
