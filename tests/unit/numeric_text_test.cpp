// Answer texts read as numbers and written back as number items; the prefixed forms, the type
// suffixes, the error ends and the 16-digit rounding over the whole double range.
#include <gtest/gtest.h>

#include "raised_error.h"
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "services/numeric_text.h"
#include "services/numeric_text_testing.h"

namespace {

// The number item of an answer, or "error N" when reading it ends the run.
std::string itemOf(const std::string& answer) {
  double value;
  int status = readNumberStatus(answer, value);
  if (status != 0) return "error " + std::to_string(status);
  return formatNumber(value) + " ";
}

struct ItemCase {
  std::string answer;
  std::string item;
};

TEST(NumberItem, AnswerTextsBecomeTheirItems) {
  // clang-format off
  const std::vector<ItemCase> cases = {
      {"40", " 40 "}, {"50", " 50 "}, {"7", " 7 "},
      {"", " 0 "}, {"   ", " 0 "}, {"red", " 0 "}, {"abc", " 0 "},
      {"40mm", " 40 "}, {"40 mm", " 40 "}, {"4 0", " 40 "},
      {"40.5", " 40.5 "}, {".5", " .5 "}, {"0.5", " .5 "},
      {"-3", "-3 "}, {"- 3", "-3 "}, {"-.5", "-.5 "}, {"+5", " 5 "},
      {"--5", " 0 "}, {"+-5", " 0 "}, {"-0", " 0 "}, {"-0.0", " 0 "}, {".", " 0 "}, {"-", " 0 "},
      {"1,5", " 1 "}, {"1.5.3", " 1.5 "}, {"0001.2300", " 1.23 "},
      {"1e-5", " .00001 "}, {"1.5E3", " 1500 "}, {"1.5d3", " 1500 "}, {"1e", " 1 "}, {"1E+", " 1 "},
      {"1e15", " 1000000000000000 "}, {"1e16", " 1D+16 "}, {"9999999999999999", " 1D+16 "},
      {"1234567890123456789", " 1.234567890123457D+18 "},
      {"0.0000000000000001", " .0000000000000001 "}, {"1.5e-16", " 1.5D-16 "}, {"1e-17", " 1D-17 "},
      {"0.01234567890123456", " 1.234567890123456D-02 "},
      {"123456789.0123456", " 123456789.0123456 "},
      {"3.14159265358979323846", " 3.141592653589793 "},
      {"1e100", " 1D+100 "}, {"-1e-300", "-1D-300 "}, {"1e-400", " 0 "}, {"1E-99999", " 0 "},
      {"1.7976931348623157E308", " 1.797693134862316D+308 "},
      {"1e400", "error 6"}, {"1.8e308", "error 6"}, {"1E99999", "error 6"},
      {"1E99999999999999999999999999999", "error 6"}, {"-1e400", "error 6"},
      {"&H10", " 16 "}, {"&h1f", " 31 "}, {"&O17", " 15 "}, {"&17", " 15 "},
      {"&HFFFF", "-1 "}, {"&HFFFF&", " 65535 "}, {"&H-10", "-16 "},
      {"&H 10", " 0 "}, {"&", " 0 "}, {"&H", " 0 "},
      {"40%", " 40 "}, {"40#", " 40 "}, {"40!", " 40 "}, {"40&", " 40 "},
      {"40.5%", "error 13"}, {"%", "error 13"}, {"1.5&", "error 13"}, {"32768%", "error 13"},
  };
  // clang-format on
  for (const ItemCase& c : cases) EXPECT_EQ(itemOf(c.answer), c.item) << '"' << c.answer << '"';
}

TEST(NumberItem, BlanksInsideADecimalNumberAreIgnored) {
  // clang-format off
  const std::vector<ItemCase> cases = {
      {"- 1 2 . 5", "-12.5 "}, {"1 E 3", " 1000 "}, {"1e - 2", " .01 "}, {"\t\n 40", " 40 "},
      {"4\r0", " 40 "}, {"\r-\r4\t0\n.\r5", "-40.5 "}, {"1 2 3 x 4", " 123 "},
  };
  // clang-format on
  for (const ItemCase& c : cases) EXPECT_EQ(itemOf(c.answer), c.item) << '"' << c.answer << '"';
}

double readOrFail(const std::string& text) {
  double value = -12345;
  EXPECT_EQ(readNumberStatus(text, value), 0) << '"' << text << '"';
  return value;
}

TEST(ReadNumber, DecimalExponentAndScalingWorkedExamples) {
  // M = 5 × 10^17, E = −19: one product by 10^−3, then one by 10^−16.
  EXPECT_EQ(readOrFail("0.05"), 0.05);
  EXPECT_EQ(readOrFail("40"), 40.0);
  // E = 291 (octal 443): 10^3, 10^32, 10^256 in turn; stays below the largest double.
  EXPECT_EQ(readOrFail("1.7976931348623157E308"), DBL_MAX);
  EXPECT_EQ(readOrFail("1.797693134862315708E+308"), DBL_MAX);
  // Where the order of the rounded products shows: units place first (E = −174 is octal 256:
  // 10^−6, 10^−40, 10^−128; E = 245 is octal 365: 10^5, 10^48, 10^192).
  EXPECT_EQ(readOrFail("1.7975e-157"), 1.7974999999999998e-157);
  EXPECT_EQ(readOrFail("1.31703e262"), 1.3170300000000001e+262);
  // One unit more in the 18th digit is at least the largest double: overflow, although a
  // correctly rounded conversion would still give DBL_MAX.
  double value;
  EXPECT_EQ(readNumberStatus("1.79769313486231571E308", value), 6);
  // Digits after the 18th significant one are dropped, not rounded.
  EXPECT_EQ(readOrFail("1.0000000000000000099999"), 1.0);
  // 1 + 2^−53 = 1.000000000000000111022..., the tie between 1 and the next double: truncated
  // to 18 digits the text below stays under it; rounded it would pass it.
  EXPECT_EQ(readOrFail("1.000000000000000119"), 1.0);
  EXPECT_EQ(readOrFail("1.00000000000000012"), 1.0 + std::ldexp(1.0, -52));
  EXPECT_EQ(readOrFail("0.000123456789012345678999"), readOrFail("0.000123456789012345678"));
  // Leading zeros count in B and L and do not use up the 18 digits.
  EXPECT_EQ(readOrFail("000000000000000000000000000012.5"), 12.5);
  EXPECT_EQ(readOrFail(".000000000000000000000000000125e30"), 125.0);
  // Too small for a double: zero, subnormals on the way down.
  EXPECT_EQ(readOrFail("4.9406564584124654E-324"), std::nextafter(0.0, 1.0));
  EXPECT_EQ(readOrFail("2.2250738585072014E-308"), DBL_MIN);
  EXPECT_EQ(readOrFail("1e-330"), 0.0);
}

TEST(ReadNumber, ZeroMantissaIsPositiveZeroWhateverTheSignOrExponent) {
  for (const char* text : {"-0", "-0.0e999999", "-", "-.", "0e-5", "-000"}) {
    double value = readOrFail(text);
    EXPECT_EQ(value, 0.0) << text;
    EXPECT_FALSE(std::signbit(value)) << text;
  }
}

TEST(ReadNumber, OnlyTheFirst255CharactersAfterTheLeadingBlanksAreExamined) {
  // 255 digits examined: a 1 and 254 zeros, the rest of the text never seen.
  std::string many = "1" + std::string(300, '0');
  EXPECT_EQ(readOrFail(many), 1e254);
  EXPECT_EQ(readOrFail(std::string(40, ' ') + many), 1e254);  // leading blanks are not counted
  // Blanks inside the window count towards the 255: the digit 5 at position 256 is not seen.
  EXPECT_EQ(readOrFail("1" + std::string(254, ' ') + "5"), 1.0);
  EXPECT_EQ(readOrFail("1" + std::string(253, ' ') + "5"), 15.0);
  // A suffix beyond the window is not checked.
  EXPECT_EQ(readOrFail("40" + std::string(253, ' ') + "%"), 40.0);
  EXPECT_EQ(itemOf("40.5" + std::string(251, ' ') + "%"), " 40.5 ");
  EXPECT_EQ(itemOf("40.5" + std::string(250, ' ') + "%"), "error 13");
  // Prefixed: counted from the first character after "&H".
  EXPECT_EQ(readOrFail("&H" + std::string(254, '0') + "1"), 1.0);
  EXPECT_EQ(readOrFail("&H" + std::string(255, '0') + "1"), 0.0);
}

struct PrefixedCase {
  std::string text;
  double value;
};

TEST(ReadNumber, PrefixedNumbers) {
  // clang-format off
  const std::vector<PrefixedCase> cases = {
      {"&H10", 16}, {"&h1f", 31}, {"&HFFFF", -1}, {"&H8000", -32768}, {"&HFFFF&", 65535},
      {"&H10000", 65536}, {"&HFFFFFFFF", -1}, {"&H80000000", -2147483648.0}, {"&H-10", -16},
      {"&17", 15}, {"&O17", 15}, {"&o-17", -15}, {"&-17", -15}, {"&H1 0", 1}, {"&H 10", 0},
      {"&O8", 0}, {"&8", 0}, {"&", 0}, {"&H", 0}, {"&H+7fff", 32767}, {"  &H10", 16},
      {"&HFFFF%", -1}, {"&H7FFFFFFF&", 2147483647}, {"&H7FFF%", 32767}, {"&H-8000%", -32768},
      {"&H-80000000&", -2147483648.0}, {"&H-0", 0}, {"&HFFFF#", -1}, {"&HFFFF!", -1},
      {"&H-FFFFFFFF", 1},  // V = 1: out of range, so S
      {"&O37777777777", -1},
      // More than 32 bits: the scan stops before the digit that would carry past 32 bits; the
      // value is that of the digits before it, as a 32-bit number; the rest is ignored.
      {"&H123456789", 305419896}, {"&H123456789%", 305419896}, {"&HFFFFFFFFF&", -1},
      {"&H-123456789", -305419896}, {"&O77777777777", 1073741823}, {"&H000000000010", 16},
  };
  // clang-format on
  for (const PrefixedCase& c : cases) EXPECT_EQ(readOrFail(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadNumber, TypeSuffixes) {
  // clang-format off
  const std::vector<PrefixedCase> accepted = {
      {"40%", 40}, {"40 %", 40}, {"4 0%", 40}, {"-32768%", -32768}, {"32767%", 32767}, {"0%", 0},
      {"-0%", 0}, {"0000000000000000000000000040%", 40}, {"40&", 40}, {"2147483647&", 2147483647},
      {"-2147483648&", -2147483648.0}, {"&H8000%", -32768}, {"40#", 40}, {"40.5#", 40.5}, {"1e3!", 1000}, {"40x%", 40},
  };
  // clang-format on
  for (const PrefixedCase& c : accepted) EXPECT_EQ(readOrFail(c.text), c.value) << '"' << c.text << '"';
  // clang-format off
  const std::vector<std::string> mismatched = {
      "40.5%", "40.%", "4E1%", "4E%", "32768%", "-32769%", "1.5&", "2147483648&", "-2147483649&",
      "%", "-%", ".%", "E%", "-&H10", "\r&H10", "99999999999999999999%", "&H10000%",
      "&HFFFFFFFF&", "&%", "&H&", "&H-80000001&"};
  // clang-format on
  for (const std::string& text : mismatched) {
    double value = -1;
    EXPECT_EQ(readNumberStatus(text, value), 13) << '"' << text << '"';
  }
}

TEST(ReadNumber, TypeMismatchIsReportedBeforeOverflow) {
  EXPECT_EQ(itemOf("1E400%"), "error 13");
  EXPECT_EQ(itemOf("1E400&"), "error 13");
  EXPECT_EQ(itemOf("1E400#"), "error 6");
  EXPECT_EQ(itemOf("1E400!"), "error 6");
}

TEST(FormatNumber, HalfwayValuesRoundDownBecauseTheBiasIsJustUnderAHalf) {
  EXPECT_EQ(formatNumber(std::ldexp(1.0, -24)), " 5.960464477539062D-08");  // ...0625 exactly
  EXPECT_EQ(formatNumber(std::ldexp(1.0, -26)), " 1.490116119384766D-08");  // ...765625
}

TEST(FormatNumber, Layouts) {
  // clang-format off
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, " 0"}, {-0.0, " 0"}, {40, " 40"}, {-3, "-3"}, {1500, " 1500"},
      {1e15, " 1000000000000000"}, {1e16, " 1D+16"}, {40.5, " 40.5"}, {0.5, " .5"},
      {1e-5, " .00001"}, {1e-16, " .0000000000000001"}, {1.5e-16, " 1.5D-16"},
      {1.25e-15, " 1.25D-15"}, {1.25e-14, " .0000000000000125"}, {0.01234567890123456, " 1.234567890123456D-02"},
      {123456789.0123456, " 123456789.0123456"}, {1234567890123456.0, " 1234567890123456"},
      {12345678901234567.0, " 1.234567890123457D+16"}, {1e100, " 1D+100"}, {-1e-300, "-1D-300"},
      {1e-10, " .0000000001"}, {1.5e20, " 1.5D+20"}, {DBL_MAX, " 1.797693134862316D+308"},
      {-DBL_MAX, "-1.797693134862316D+308"}, {DBL_MIN, " 2.225073858507201D-308"},
      {std::nextafter(0.0, 1.0), " 4.940656458412465D-324"}, {0.1, " .1"}, {0.3, " .3"},
      {1.0 / 3, " .3333333333333333"}, {2.0 / 3, " .6666666666666666"}, {9.5, " 9.5"},
  };
  // clang-format on
  for (const auto& [value, text] : cases) EXPECT_EQ(formatNumber(value), text) << value;
}

// The significant digits of a formatted number, trailing zeros dropped.
std::string significantDigitsOf(const std::string& text) {
  std::string digits;
  for (char c : text) {
    if (c == 'D') break;
    if (c >= '0' && c <= '9' && !(digits.empty() && c == '0')) digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

// The 16 digits expected from the exact decimal value (glibc prints it exactly), rounded up when
// the dropped part is above one half; "" when it lies too near one half to judge.
std::string expectedDigits(double x) {
  char exact[64];
  std::snprintf(exact, sizeof exact, "%.30e", std::fabs(x));
  std::string mantissa = std::string(1, exact[0]) + std::string(exact + 2, 30);
  uint64_t kept = std::stoull(mantissa.substr(0, 16));
  double dropped = std::strtod(("0." + mantissa.substr(16)).c_str(), nullptr);
  if (dropped > 0.495 && dropped < 0.505) return "";
  if (dropped >= 0.505) ++kept;
  std::string digits = std::to_string(kept);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  return digits;
}

uint64_t nextRandom(uint64_t& state) {  // splitmix64
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Doubles from every binary exponent, subnormals included, plus the powers of ten and their
// neighbours, where the exponent estimate and the normalising step are most likely to slip.
std::vector<double> sweepValues() {
  std::vector<double> values;
  uint64_t state = 1;
  for (uint64_t field = 0; field < 2047; ++field)
    for (int i = 0; i < 12; ++i) {
      uint64_t fraction = nextRandom(state) & ((uint64_t{1} << 52) - 1);
      if (i == 0) fraction = 0;
      if (i == 1) fraction = (uint64_t{1} << 52) - 1;
      uint64_t bits = (field << 52) | fraction;
      double x;
      std::memcpy(&x, &bits, sizeof x);
      if (x != 0) values.push_back(x);
    }
  for (int p = -323; p <= 308; ++p) {
    double power = std::strtod(("1e" + std::to_string(p)).c_str(), nullptr);
    values.push_back(power);
    values.push_back(std::nextafter(power, 0.0));
    values.push_back(std::nextafter(power, INFINITY));
    values.push_back(std::strtod(("9.999999999999999e" + std::to_string(p - 1)).c_str(), nullptr));
    values.push_back(std::strtod(("9.9999999999999995e" + std::to_string(p - 1)).c_str(), nullptr));
  }
  return values;
}

TEST(FormatNumber, SixteenDigitsAcrossTheWholeRange) {
  int judged = 0;
  for (double x : sweepValues()) {
    if (x == 0 || !std::isfinite(x)) continue;
    std::string text = formatNumber(x);
    std::string expected = expectedDigits(x);
    if (!expected.empty()) {
      ++judged;
      ASSERT_EQ(significantDigitsOf(text), expected) << text << " for " << x;
    }
    ASSERT_NE(text[1], '0') << text;  // d1 is never 0
    if (text.find('D') != std::string::npos) {
      ASSERT_TRUE(text[1] >= '1' && text[1] <= '9') << text;
    }
  }
  EXPECT_GT(judged, 20000);
}

TEST(FormatNumber, ReadingTheTextBackLandsWithinTheRoundingOfSixteenDigits) {
  // 16 digits are within 0.5002 units of the 16th digit (≤ 5.0021e−16 relative), and reading
  // adds at most half an ulp plus the extended rounding: 6.2e−16 relative, or one subnormal unit.
  for (double x : sweepValues()) {
    double back;
    int status = readNumberStatus(formatNumber(x), back);
    if (status == 6) {
      EXPECT_GE(x, DBL_MAX * (1 - 6.2e-16)) << x;
      continue;
    }
    ASSERT_EQ(status, 0) << formatNumber(x);
    ASSERT_LE(std::fabs(back - x), 6.2e-16 * std::fabs(x) + std::nextafter(0.0, 1.0))
        << formatNumber(x) << " for " << x;
  }
}

Place testPlace{0x0002, 0x02F1};

TEST(ReadNumber, OverflowAndSuffixMismatchRaiseTheirErrorsAtThePlace) {
  EXPECT_EQ(describe(raisedBy([] { readNumber("1e400", testPlace); })), "Overflow at 0002:02F1");
  // The suffix is checked first: a mismatch wins even when the number also overflows.
  EXPECT_EQ(describe(raisedBy([] { readNumber("1E400%", testPlace); })), "Type mismatch at 0002:02F1");
}

TEST(ReadNumber, AWellFormedNumberReturnsWithoutEndingTheRun) {
  EXPECT_EQ(readNumber("40mm", testPlace), 40.0);
  EXPECT_EQ(readNumber("&HFFFF", testPlace), -1.0);
}

}  // namespace
