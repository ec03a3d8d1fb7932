// The 300-byte answer of the line editor's tests: the letters A to Z over and over.
#pragma once

#include <string>

inline std::string pattern300() {
  std::string bytes;
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>('A' + i % 26);
  return bytes;
}
