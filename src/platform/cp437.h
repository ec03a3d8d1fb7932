// Code page 437, the byte set used everywhere inside the program, and its UTF-8 glyphs.
// Conversion happens only at the terminal: cells going out, typed characters coming in.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The code page 437 byte whose glyph is `codePoint`, or -1 when there is none.
int cp437FromUnicode(char32_t codePoint);
// The letters a to z as A to Z; every other byte (code page 437 letters included) unchanged.
inline char upperCaseAscii(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}
inline uint8_t upperCaseAscii(uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
}
inline char lowerCaseAscii(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}
inline uint8_t lowerCaseAscii(uint8_t byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<uint8_t>(byte - 'A' + 'a') : byte;
}
// The same for every byte of a text.
inline std::string upperCaseAscii(std::string text) {
  for (char& byte : text) byte = upperCaseAscii(byte);
  return text;
}
inline std::string lowerCaseAscii(std::string text) {
  for (char& byte : text) byte = lowerCaseAscii(byte);
  return text;
}

// What decodeUtf8 found at the front of a byte buffer.
enum class Utf8Status : uint8_t {
  character,   // `codePoint` holds the character; `length` bytes make it up
  malformed,   // no UTF-8 here: the first `length` bytes (at least 1) belong to no character
  incomplete,  // the bytes so far begin a character that is not complete yet
};

struct Utf8Character {
  Utf8Status status = Utf8Status::incomplete;
  size_t length = 0;
  char32_t codePoint = 0;
};

// The first character of strict UTF-8 in `bytes` (ASCII included): shortest forms only, no
// surrogates, nothing above U+10FFFF. A malformed sequence is cut at the byte that breaks it.
//   decodeUtf8("\xC3\xA9", 2) gives {character, 2, U+00E9};  decodeUtf8("\xE0\x80", 2) gives {malformed, 1}
Utf8Character decodeUtf8(const uint8_t* bytes, size_t count);

// Appends the UTF-8 form of the glyph of `byte` to `out`: the control range included (0x01 is
// U+263A), 0x00 shown as a blank.
void appendGlyphUtf8(std::string& out, uint8_t byte);
// Appends `byte` as a terminal shows it: its glyph in UTF-8 where the character set is UTF-8 (`utf8`),
// else its ASCII look-alike (the byte itself for printable ASCII, a blank for 0x00 and 0xFF; lines
// as '-', '|', '+', blocks as '#', letters with accents as the plain letter, the rest as a fitting
// character or '?').
void appendGlyph(std::string& out, uint8_t byte, bool utf8);
