// Text to number (decimal and "&"-prefixed), number to text (16 digits, fixed or "D" exponent
// layout), and the number item. All scaling runs in the extended-format model.
#include "services/numeric_text.h"

#include <cstdint>

#include "platform/cp437.h"
#include "platform/extended.h"
#include "services/output_files.h"

namespace {

using u128 = unsigned __int128;

constexpr int numberRead = 0;  // status of a number read without error; else an ErrorNumber

// Characters examined after the leading blanks (after "&H"/"&O"/"&" for a prefixed number); the
// end of the window ends the number like the end of the text, so no suffix beyond it is checked.
constexpr long scanWindow = 255;
constexpr int significantDigits = 18;     // digits kept in M
constexpr int64_t smallestDecimalExponent = -346;
constexpr int64_t largestDecimalExponent = 314;
// Exponent digits saturate here: far beyond the clamp, even after adding B − L (at most ±255).
constexpr int64_t exponentDigitsCeiling = 1000000;
// Typed whole numbers saturate here: above every suffix range.
constexpr int64_t wholeNumberCeiling = int64_t{1} << 40;
constexpr int noCharacter = -1;

// clang-format off
constexpr uint64_t powersOfTenU64[significantDigits + 1] = {
    1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL, 10000000ULL, 100000000ULL,
    1000000000ULL, 10000000000ULL, 100000000000ULL, 1000000000000ULL, 10000000000000ULL,
    100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL, 100000000000000000ULL,
    1000000000000000000ULL};
// clang-format on

bool isLeadingBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isInnerBlank(uint8_t c) { return isLeadingBlank(c) || c == '\r'; }
bool isDecimalDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool isSign(uint8_t c) { return c == '+' || c == '-'; }

const uint8_t* skipInnerBlanks(const uint8_t* p, const uint8_t* end) {
  while (p < end && isInnerBlank(*p)) ++p;
  return p;
}

int characterAt(const uint8_t* p, const uint8_t* end) { return p < end ? *p : noCharacter; }

bool fitsInt16(int64_t v) { return v >= -32768 && v <= 32767; }
bool fitsInt32(int64_t v) { return v >= -2147483648LL && v <= 2147483647LL; }

// Multiplies by 10^exponent one octal place at a time, units place first, each product rounded.
// |exponent| must not exceed 383 (octal 577), the reach of the tables.
Extended scaleByPowerOfTen(Extended value, int exponent) {
  const Extended* table = exponent < 0 ? tenToTheMinus : tenToThe;
  unsigned magnitude = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
  for (int place = 0; magnitude != 0; ++place, magnitude >>= 3) {
    int digit = static_cast<int>(magnitude & 7);
    if (digit != 0) value = extendedMultiply(value, table[powerTableIndex(place, digit)]);
  }
  return value;
}

// What a decimal scan found, before scaling.
struct DecimalScan {
  bool negative = false;
  uint64_t mantissa = 0;          // the first significant digits, at most 18 of them
  int significantCount = 0;       // digits in mantissa
  int digitCount = 0;             // every mantissa digit, leading zeros included
  int64_t digitsBeforePoint = 0;  // B
  int64_t leadingZeros = 0;       // L
  bool hasPoint = false;
  bool hasExponentLetter = false;
  int64_t exponentValue = 0;      // X, saturated
  int64_t wholeValue = 0;         // the digits before the point as an integer, saturated
  int terminator = noCharacter;   // the character that ended the number
};

void scanMantissa(const uint8_t*& p, const uint8_t* end, DecimalScan& scan) {
  for (;;) {
    p = skipInnerBlanks(p, end);
    if (p == end) return;
    uint8_t c = *p;
    if (isDecimalDigit(c)) {
      int digit = c - '0';
      ++scan.digitCount;
      if (!scan.hasPoint) {
        ++scan.digitsBeforePoint;
        scan.wholeValue = scan.wholeValue * 10 + digit;
        if (scan.wholeValue > wholeNumberCeiling) scan.wholeValue = wholeNumberCeiling;
      }
      if (scan.significantCount == 0 && digit == 0) {
        ++scan.leadingZeros;
      } else if (scan.significantCount < significantDigits) {
        scan.mantissa = scan.mantissa * 10 + static_cast<uint64_t>(digit);
        ++scan.significantCount;
      }
    } else if (c == '.' && !scan.hasPoint) {
      scan.hasPoint = true;
    } else {
      return;
    }
    ++p;
  }
}

// The exponent letter has been consumed: optional sign, then digits, blanks anywhere.
void scanExponent(const uint8_t*& p, const uint8_t* end, DecimalScan& scan) {
  p = skipInnerBlanks(p, end);
  bool negative = false;
  if (p < end && isSign(*p)) {
    negative = *p == '-';
    ++p;
  }
  int64_t value = 0;
  for (;;) {
    p = skipInnerBlanks(p, end);
    if (p == end || !isDecimalDigit(*p)) break;
    value = value * 10 + (*p - '0');
    if (value > exponentDigitsCeiling) value = exponentDigitsCeiling;
    ++p;
  }
  scan.exponentValue = negative ? -value : value;
}

// Sign, mantissa, exponent. The mantissa may be empty: "E5" and ".E" still take the exponent
// letter (and so are no whole number for the suffix check), and read as 0.
DecimalScan scanDecimal(const uint8_t* p, const uint8_t* end) {
  DecimalScan scan;
  p = skipInnerBlanks(p, end);
  if (p < end && isSign(*p)) {
    scan.negative = *p == '-';
    ++p;
  }
  scanMantissa(p, end, scan);
  uint8_t letter = p < end ? upperCaseAscii(*p) : 0;
  if (letter == 'E' || letter == 'D') {
    scan.hasExponentLetter = true;
    ++p;
    scanExponent(p, end, scan);
  }
  scan.terminator = characterAt(p, end);
  return scan;
}

int checkDecimalSuffix(const DecimalScan& scan) {
  bool whole = scan.digitCount > 0 && !scan.hasPoint && !scan.hasExponentLetter;
  int64_t typed = scan.negative ? -scan.wholeValue : scan.wholeValue;
  if (scan.terminator == '%' && !(whole && fitsInt16(typed))) return typeMismatch;
  if (scan.terminator == '&' && !(whole && fitsInt32(typed))) return typeMismatch;
  return numberRead;
}

// M × 10^E in the extended format; overflow when at least the largest double.
int readDecimal(const uint8_t* p, const uint8_t* end, double& value) {
  DecimalScan scan = scanDecimal(p, end);
  int suffixStatus = checkDecimalSuffix(scan);
  if (suffixStatus != numberRead) return suffixStatus;
  if (scan.mantissa == 0) return numberRead;  // no digit, or zeros only: +0
  uint64_t m = scan.mantissa * powersOfTenU64[significantDigits - scan.significantCount];
  int64_t e = scan.exponentValue + scan.digitsBeforePoint - scan.leadingZeros - significantDigits;
  if (e < smallestDecimalExponent) e = smallestDecimalExponent;
  if (e > largestDecimalExponent) e = largestDecimalExponent;
  Extended magnitude = scaleByPowerOfTen(extendedFromUint64(m), static_cast<int>(e));
  if (extendedCompare(magnitude, largestDouble) >= 0) return overflow;
  double rounded = extendedToDouble(magnitude);
  value = scan.negative ? -rounded : rounded;
  return numberRead;
}

int hexDigitValue(uint8_t c, int base) {
  if (c >= '0' && c <= '7') return c - '0';
  if (base == 8) return -1;
  if (c == '8' || c == '9') return c - '0';
  uint8_t u = upperCaseAscii(c);
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return -1;
}

// After "&": base letter, sign, digits, no blanks anywhere. Digits that would carry the value past
// 32 bits end the scan there: the value is that of the digits before it (taken as S, never as a
// 16-bit value), the number is out of range, and the rest of the text, suffix included, is ignored.
int readPrefixed(const uint8_t* p, const uint8_t* textEnd, double& value) {
  int base = 8;
  uint8_t letter = p < textEnd ? upperCaseAscii(*p) : 0;
  if (letter == 'H') base = 16;
  if (letter == 'H' || letter == 'O') ++p;
  const uint8_t* end = textEnd - p > scanWindow ? p + scanWindow : textEnd;
  bool minus = false;
  if (p < end && isSign(*p)) {
    minus = *p == '-';
    ++p;
  }
  uint32_t u = 0;
  int digitCount = 0;
  bool tooLong = false;
  for (; p < end; ++p) {
    int digit = hexDigitValue(*p, base);
    if (digit < 0) break;
    uint64_t next = uint64_t{u} * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (next > 0xFFFFFFFFu) {
      tooLong = true;
      break;
    }
    u = static_cast<uint32_t>(next);
    ++digitCount;
  }
  int terminator = tooLong ? noCharacter : characterAt(p, end);
  uint32_t v = minus ? 0u - u : u;
  int32_t s = static_cast<int32_t>(v);
  bool inRange = digitCount > 0 && !tooLong &&
                 !((!minus && u >= 0x80000000u) || (minus && v != 0 && s >= 0));
  int64_t number = s;
  if (inRange && v <= 65535 && terminator != '&') number = static_cast<int16_t>(v);
  if (terminator == '%' && !(inRange && fitsInt16(number))) return typeMismatch;
  if (terminator == '&' && !inRange) return typeMismatch;
  value = static_cast<double>(number);
  return numberRead;
}

// The number rounded to 16 significant digits: 0.d1...dn × 10^k, trailing zeros dropped.
struct DecimalDigits {
  char digits[16];
  int count;     // n, 1 to 16
  int exponent;  // k
};

// k = ⌊V / 65536⌋ from the biased exponent e and the top 8 significand bits h.
int estimateDecimalExponent(Extended magnitude) {
  int64_t e = magnitude.exponent;
  int64_t h = static_cast<int64_t>(magnitude.significand >> 56);
  int64_t v = 19728 * e + 77 * (e / 256) + 154 * h - 323162868;
  return static_cast<int>(v >> 16);  // arithmetic shift: rounds down for negative v too
}

// The binary fraction of y (0.1 <= y < 1) to 72 places, plus the rounding bias 922 × 2^−64 and a
// further 2^−64 when the 73rd place is 1.
u128 biasedFraction(Extended y) {
  constexpr int fractionPlaces = 72;
  int shift = y.exponent - (extendedBias + 63 - fractionPlaces);  // y × 2^72 = significand << shift
  u128 fraction;
  bool nextPlace = false;
  if (shift >= 0) {
    fraction = u128{y.significand} << shift;
  } else {
    fraction = shift > -64 ? u128{y.significand >> -shift} : 0;
    nextPlace = shift >= -64 && ((y.significand >> (-shift - 1)) & 1) != 0;
  }
  constexpr u128 unit64 = u128{1} << (fractionPlaces - 64);  // 2^−64 on this scale
  fraction += 922 * unit64;
  if (nextPlace) fraction += unit64;
  return fraction;
}

DecimalDigits sixteenDigits(Extended magnitude) {
  DecimalDigits result;
  int k = estimateDecimalExponent(magnitude);
  Extended y = scaleByPowerOfTen(magnitude, -k);
  if (extendedCompare(y, normalisingLimit) >= 0) {
    k += 1;
    y = extendedMultiply(y, oneTenth);
  }
  constexpr u128 fractionMask = (u128{1} << 72) - 1;
  u128 fraction = biasedFraction(y);
  for (char& digit : result.digits) {
    fraction *= 10;
    digit = static_cast<char>('0' + static_cast<int>(fraction >> 72));
    fraction &= fractionMask;
  }
  result.count = 16;
  while (result.count > 1 && result.digits[result.count - 1] == '0') --result.count;
  result.exponent = k;
  return result;
}

// Appends the layout of 0.d1...dn × 10^k to `out`; returns the new end.
char* layOutDigits(const DecimalDigits& d, char* out) {
  int n = d.count;
  int k = d.exponent;
  int scale = k - n;  // e'
  bool fixed = scale >= -16 && scale <= 16 && k <= 16;
  if (fixed && scale >= 0) {
    for (int i = 0; i < n; ++i) *out++ = d.digits[i];
    for (int i = 0; i < scale; ++i) *out++ = '0';
  } else if (fixed && k > 0) {
    for (int i = 0; i < k; ++i) *out++ = d.digits[i];
    *out++ = '.';
    for (int i = k; i < n; ++i) *out++ = d.digits[i];
  } else if (fixed) {
    *out++ = '.';
    for (int i = 0; i < -k; ++i) *out++ = '0';
    for (int i = 0; i < n; ++i) *out++ = d.digits[i];
  } else {
    *out++ = d.digits[0];
    if (n > 1) {
      *out++ = '.';
      for (int i = 1; i < n; ++i) *out++ = d.digits[i];
    }
    *out++ = 'D';
    int shown = k - 1;
    *out++ = shown < 0 ? '-' : '+';
    if (shown < 0) shown = -shown;
    if (shown >= 100) *out++ = static_cast<char>('0' + shown / 100);
    *out++ = static_cast<char>('0' + shown / 10 % 10);
    *out++ = static_cast<char>('0' + shown % 10);
  }
  return out;
}

}  // namespace

int readNumberStatus(const std::string& text, double& value) {
  value = 0;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(text.data());
  const uint8_t* end = p + text.size();
  while (p < end && isLeadingBlank(*p)) ++p;
  if (p < end && *p == '&') return readPrefixed(p + 1, end, value);
  const uint8_t* windowEnd = end - p > scanWindow ? p + scanWindow : end;
  int status = readDecimal(p, windowEnd, value);
  if (status != numberRead) value = 0;
  return status;
}

double readNumber(const std::string& text, Place at) {
  double value;
  int status = readNumberStatus(text, value);
  if (status != numberRead) raiseError(status, at);
  return value;
}

// Non-finite values are outside the contract; they are written as zero.
std::string formatNumber(double value) {
  char text[24];
  char* out = text;
  Extended magnitude = extendedFromDouble(value);
  bool isZero = magnitude.significand == 0;
  *out++ = (magnitude.negative && !isZero) ? '-' : ' ';
  if (isZero) {
    *out++ = '0';
  } else {
    magnitude.negative = false;
    out = layOutDigits(sixteenDigits(magnitude), out);
  }
  return std::string(text, static_cast<size_t>(out - text));
}

// The channel applies the line-width rule to every item it is given, the number item included.
void writeNumberItem(int channel, const std::string& answer, Place at) {
  writeChannelText(channel, formatNumber(readNumber(answer, at)) + ' ', at);
}
