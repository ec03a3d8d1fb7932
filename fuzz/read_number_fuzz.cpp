// Arbitrary bytes as an answer text for the number reader, and as a double for the formatter;
// checks the status, the shape of the text and that reading the text back lands near the value.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "services/numeric_text.h"
#include "services/numeric_text_testing.h"

namespace {

void fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

bool isTextByte(char c) { return (c >= '0' && c <= '9') || c == '.' || c == 'D' || c == '+' || c == '-'; }

// formatNumber's text: a sign character, then 1 to 22 characters of digits, ".", "D", "+", "-".
void checkShape(const std::string& text) {
  if (text.size() < 2 || text.size() > 23) fail("length outside 2..23");
  if (text[0] != ' ' && text[0] != '-') fail("first character is not a sign");
  for (size_t i = 1; i < text.size(); ++i)
    if (!isTextByte(text[i])) fail("unexpected character");
}

// The 16 digits are within 0.5002 units of the 16th digit of x, at most 5.0021e−16 × |x|. Reading
// them back adds half an ulp (2^−53 relative, or half a subnormal unit) and the extended-format
// roundings of the scaling (under 1e−18 relative). So the text always reads back within
// 6.2e−16 × |x| + 2^−1074; identical whenever 16 digits identify x, and never far off otherwise.
// The one text that cannot be read back is that of a value rounding up past the largest double.
void checkRoundTrip(double x) {
  std::string text = formatNumber(x);
  checkShape(text);
  double back;
  int status = readNumberStatus(text, back);
  if (status == 6) {
    if (std::fabs(x) < DBL_MAX * (1 - 6.2e-16)) fail("formatted value overflows on reading");
    return;
  }
  if (status != 0) fail("formatted text does not read");
  double bound = 6.2e-16 * std::fabs(x) + std::nextafter(0.0, 1.0);
  if (!(std::fabs(back - x) <= bound)) fail("round trip too far off");
  if (x == 0 && text != " 0") fail("zero not written as \" 0\"");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  double value = -1;
  int status = readNumberStatus(text, value);
  if (status != 0 && status != 6 && status != 13) fail("status other than 0, 6, 13");
  if (status != 0 && value != 0) fail("value not 0 after an error");
  if (status == 0) {
    if (!std::isfinite(value)) fail("non-finite result");
    checkRoundTrip(value);
  }
  // Leading blanks are skipped and do not count towards the scan window.
  double shifted = -1;
  if (readNumberStatus(" \t\n" + text, shifted) != status || std::memcmp(&shifted, &value, sizeof value) != 0)
    fail("leading blanks change the result");
  if (size >= 8) {
    double bits;
    std::memcpy(&bits, data, sizeof bits);
    if (std::isfinite(bits)) checkRoundTrip(bits);
  }
  return 0;
}
