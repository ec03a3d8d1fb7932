// Text to number (decimal and "&"-prefixed) and number to text (16 digits, fixed or "D" exponent
// layout). All scaling runs in the extended-format model.
#include "services/numeric_text.h"
#include "services/numeric_text_testing.h"

#include <cstdint>

#include "platform/cp437.h"
#include "platform/extended.h"

namespace {

using u128 = unsigned __int128;

constexpr int numberRead = 0;  // status of a number read without error; else an ErrorNumber

// Characters examined after the leading blanks (after "&H"/"&O"/"&" for a prefixed number); the
// end of the window ends the number like the end of the text, so no suffix beyond it is checked.
constexpr long scanWindow = 255;
constexpr int significantDigits = 18;  // significant digits kept, as one whole number
constexpr int64_t smallestDecimalExponent = -346;
constexpr int64_t largestDecimalExponent = 314;
// Exponent digits saturate here: far beyond the clamp, even after adding digitsBeforePoint −
// leadingZeros (at most ±255).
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
  int64_t digitsBeforePoint = 0;  // mantissa digits before the point, leading zeros included
  int64_t leadingZeros = 0;       // zeros before the first non-zero digit, on either side of the point
  bool hasPoint = false;
  bool hasExponentLetter = false;
  int64_t exponentValue = 0;     // the exponent's value (0 without one), saturated
  int64_t wholeValue = 0;        // the digits before the point as an integer, saturated
  int terminator = noCharacter;  // the character that ended the number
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
  if (scan.terminator == '%' && !(whole && fitsInt16(typed))) return error::typeMismatch;
  if (scan.terminator == '&' && !(whole && fitsInt32(typed))) return error::typeMismatch;
  return numberRead;
}

// The significant digits times a power of ten in the extended format; an overflow when at least
// the largest double.
int readDecimal(const uint8_t* p, const uint8_t* end, double& value) {
  DecimalScan scan = scanDecimal(p, end);
  int suffixStatus = checkDecimalSuffix(scan);
  if (suffixStatus != numberRead) return suffixStatus;
  if (scan.mantissa == 0) return numberRead;  // no digit, or zeros only: +0
  // wholeDigits: the significant digits as an 18-digit whole number; scale: the power of ten
  // that scales it.
  uint64_t wholeDigits = scan.mantissa * powersOfTenU64[significantDigits - scan.significantCount];
  int64_t scale = scan.exponentValue + scan.digitsBeforePoint - scan.leadingZeros - significantDigits;
  if (scale < smallestDecimalExponent) scale = smallestDecimalExponent;
  if (scale > largestDecimalExponent) scale = largestDecimalExponent;
  Extended magnitude = scaleByPowerOfTen(extendedFromUint64(wholeDigits), static_cast<int>(scale));
  if (extendedCompare(magnitude, largestDouble) >= 0) return error::overflow;
  double rounded = extendedToDouble(magnitude);
  value = scan.negative ? -rounded : rounded;
  return numberRead;
}

int hexDigitValue(uint8_t c, int base) {
  if (c >= '0' && c <= '7') return c - '0';
  if (base == 8) return -1;
  if (c == '8' || c == '9') return c - '0';
  uint8_t letter = upperCaseAscii(c);
  if (letter >= 'A' && letter <= 'F') return letter - 'A' + 10;
  return -1;
}

// After "&": base letter, sign, digits, no blanks anywhere. Digits that would carry the value past
// 32 bits end the scan there: the value is that of the digits before it (taken as a 32-bit two's-complement number,
// never as a 16-bit value), the number is out of range, and the rest of the text, suffix included, is ignored.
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
  uint32_t digitsValue = 0;
  int digitCount = 0;
  bool tooLong = false;
  for (; p < end; ++p) {
    int digit = hexDigitValue(*p, base);
    if (digit < 0) break;
    uint64_t next = uint64_t{digitsValue} * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    if (next > 0xFFFFFFFFu) {
      tooLong = true;
      break;
    }
    digitsValue = static_cast<uint32_t>(next);
    ++digitCount;
  }
  int terminator = tooLong ? noCharacter : characterAt(p, end);
  uint32_t twosComplement = minus ? 0u - digitsValue : digitsValue;
  int32_t signedValue = static_cast<int32_t>(twosComplement);
  bool inRange = digitCount > 0 && !tooLong &&
                 !((!minus && digitsValue >= 0x80000000u) || (minus && twosComplement != 0 && signedValue >= 0));
  int64_t number = signedValue;
  if (inRange && twosComplement <= 65535 && terminator != '&') number = static_cast<int16_t>(twosComplement);
  if (terminator == '%' && !(inRange && fitsInt16(number))) return error::typeMismatch;
  if (terminator == '&' && !inRange) return error::typeMismatch;
  value = static_cast<double>(number);
  return numberRead;
}

// The number rounded to 16 significant digits: 0.digits × 10^exponent, trailing zeros dropped.
struct DecimalDigits {
  char digits[16];
  int count;  // 1 to 16
  int exponent;
};

// The decimal exponent estimate works in units of 2^-16 of a decimal place (estimate / 65536 = log10 |x| + 1):
// clang-format off
constexpr int64_t placesPerBinaryExponent = 19728;  // 65536 × log10 2 = 19728.3, rounded down
constexpr int64_t correctionPer256Exponents = 77;   // the 0.3 dropped above, 256 × 0.3 = 76.8 per 256
constexpr int64_t placesPerSignificandStep = 154;   // 65536 × log10 2 / 128 = 154.1: topBits from 128 to 256
// 19728 × 16383 + 77 × 63 + 154 × 128 − 65536 + 17: x = 1 gives an estimate of 65536 − 17, just
// under its decimal exponent of 1, so the estimate is never too high; the normalising step adds the
// one it may lack.
constexpr int64_t estimateOffset = 323162868;
// clang-format on

// The decimal exponent ⌊estimate / 65536⌋ from the biased exponent and the top 8 significand bits
// (topBits, 128 to 255).
int estimateDecimalExponent(Extended magnitude) {
  int64_t exponent = magnitude.exponent;
  int64_t topBits = static_cast<int64_t>(magnitude.significand >> 56);
  int64_t estimate = placesPerBinaryExponent * exponent + correctionPer256Exponents * (exponent / 256) +
                     placesPerSignificandStep * topBits - estimateOffset;
  return static_cast<int>(estimate >> 16);  // arithmetic shift: rounds down for a negative estimate too
}

// The rounding bias in units of 2^−64: 922 × 2^−64 = 4.998E−17, a little under half a unit of the
// 16th decimal place of a number from 0.1 to 1 (the normalising limit is 1 − this bias).
constexpr unsigned roundingBiasUnits = 922;

// The binary fraction of y (0.1 <= y < 1) to 72 places, plus the rounding bias and a further 2^−64
// when the 73rd place is 1.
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
  fraction += roundingBiasUnits * unit64;
  // The further 2^−64 belongs to the rounding rule of the number text and is kept so that the
  // digits follow that rule exactly. It is 1/922 of the bias, so it can change a digit only when
  // the dropped part lies within 2^−64 of the rounding point: hardly any output shows it.
  if (nextPlace) fraction += unit64;
  return fraction;
}

DecimalDigits sixteenDigits(Extended magnitude) {
  DecimalDigits result;
  int decimalExponent = estimateDecimalExponent(magnitude);
  Extended scaled = scaleByPowerOfTen(magnitude, -decimalExponent);
  if (extendedCompare(scaled, normalisingLimit) >= 0) {
    decimalExponent += 1;
    scaled = extendedMultiply(scaled, oneTenth);
  }
  constexpr u128 fractionMask = (u128{1} << 72) - 1;
  u128 fraction = biasedFraction(scaled);
  for (char& digit : result.digits) {
    fraction *= 10;
    digit = static_cast<char>('0' + static_cast<int>(fraction >> 72));
    fraction &= fractionMask;
  }
  result.count = 16;
  while (result.count > 1 && result.digits[result.count - 1] == '0') --result.count;
  result.exponent = decimalExponent;
  return result;
}

// Appends the layout of 0.digits × 10^exponent to `out`; returns the new end.
char* layOutDigits(const DecimalDigits& d, char* out) {
  int n = d.count;                       // digits
  int k = d.exponent;                    // the value is 0.(the n digits) × 10^k
  int scale = k - n;                     // the power of ten of the last digit: the value is the n digits × 10^scale
  bool fixed = scale >= -16 && k <= 16;  // k <= 16 keeps scale = k - n below 16 as well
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

// The test seam of numeric_text_testing.h, declared there for tests and fuzz targets only;
// readNumber is it with the error end.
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
  if (status != numberRead) raiseNumberError(status, at, text);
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
