// Reads the text of a routine file (code page 437, CR LF or LF line ends) into its top-level forms,
// each list keeping the line and column where it and each of its items start.
#pragma once
#include <string>
#include <vector>

#include "preview/lisp_value.h"

namespace preview {

// Deepest nesting of parentheses the reader accepts.
inline constexpr int maxReadDepth = 100;
// Longest string or symbol the reader accepts.
inline constexpr size_t maxAtomBytes = 4096;

// The forms of `text` in order. Throws PreviewError at the offending place.
std::vector<Value> readForms(const std::string& text);

}  // namespace preview
