// Decimal numbers for the DXF and SVG writers: printf's fixed form with its zeros trimmed.
#include "preview/decimal_number.h"

#include <cstdio>

namespace preview {

std::string decimalNumber(double x, int places) {
  char text[64];
  int length = std::snprintf(text, sizeof text, "%.*f", places, x);
  if (length <= 0 || length >= static_cast<int>(sizeof text)) return "0";  // beyond any drawing's bounds
  std::string out(text, static_cast<size_t>(length));
  if (out.find('.') != std::string::npos) {
    out.erase(out.find_last_not_of('0') + 1);
    if (out.back() == '.') out.pop_back();
  }
  return out == "-0" ? "0" : out;
}

}  // namespace preview
