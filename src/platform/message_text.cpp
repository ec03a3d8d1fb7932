// Escaping of outside text for the program's messages.
#include "platform/message_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/cp437.h"

namespace {

void appendEscaped(std::string& out, uint8_t byte) {
  const char* named = byte == '\n'   ? "\\n"
                      : byte == '\r' ? "\\r"
                      : byte == '\t' ? "\\t"
                      : byte == 0x1B ? "\\e"
                                     : nullptr;
  char octal[8];
  std::snprintf(octal, sizeof octal, "\\%03o", byte);
  out += named ? named : octal;
}

bool isControl(char32_t codePoint) { return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0); }

// The format characters of Unicode 15 (general category Cf), which a terminal shows as nothing or
// which reorder, join or hide the text around them, and the line and paragraph separators
// U+2028 and U+2029 (inside the range from U+2028 to U+202E).
bool isFormatOrSeparator(char32_t codePoint) {
  static const char32_t ranges[][2] = {
      {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
      {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
      {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
      {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
      {0xE0020, 0xE007F},
  };
  for (const auto& range : ranges)
    if (codePoint >= range[0] && codePoint <= range[1]) return true;
  return false;
}

}  // namespace

std::string printableText(const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  std::string out;
  size_t at = 0;
  while (at < bytes.size()) {
    Utf8Character found = decodeUtf8(data + at, bytes.size() - at);
    bool character = found.status == Utf8Status::character;
    if (character && found.codePoint == '\\') {
      out += "\\\\";
      at += 1;
      continue;
    }
    if (character && !isControl(found.codePoint) && !isFormatOrSeparator(found.codePoint)) {
      out.append(bytes, at, found.length);
      at += found.length;
      continue;
    }
    // A control or format character, or bytes of no character: a cut-off one at the end escapes
    // byte by byte.
    size_t length = found.status == Utf8Status::incomplete ? 1 : found.length;
    for (size_t i = 0; i < length; ++i) appendEscaped(out, data[at + i]);
    at += length;
  }
  return out;
}
