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

}  // namespace

std::string printableText(const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  std::string out;
  size_t at = 0;
  while (at < bytes.size()) {
    Utf8Character found = decodeUtf8(data + at, bytes.size() - at);
    if (found.status == Utf8Status::character && !isControl(found.codePoint)) {
      out.append(bytes, at, found.length);
      at += found.length;
      continue;
    }
    // A control character, or bytes of no character: a cut-off one at the end escapes byte by byte.
    size_t length = found.status == Utf8Status::incomplete ? 1 : found.length;
    for (size_t i = 0; i < length; ++i) appendEscaped(out, data[at + i]);
    at += length;
  }
  return out;
}
