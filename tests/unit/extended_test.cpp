// The extended-format model against exact big-integer arithmetic: the power tables and constants
// are the correctly rounded values, products round to nearest even, the final rounding underflows gradually.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/extended.h"

namespace {

// Non-negative big integer, 32-bit words, least significant first, no leading zero words.
struct Big {
  std::vector<uint32_t> words;
};

void trim(Big& a) {
  while (!a.words.empty() && a.words.back() == 0) a.words.pop_back();
}

Big bigFrom(uint64_t v) {
  Big a{{static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)}};
  trim(a);
  return a;
}

Big multiplySmall(const Big& a, uint32_t m) {
  Big r;
  uint64_t carry = 0;
  for (uint32_t w : a.words) {
    uint64_t t = uint64_t{w} * m + carry;
    r.words.push_back(static_cast<uint32_t>(t));
    carry = t >> 32;
  }
  if (carry != 0) r.words.push_back(static_cast<uint32_t>(carry));
  trim(r);
  return r;
}

Big multiply(const Big& a, const Big& b) {
  std::vector<uint64_t> acc(a.words.size() + b.words.size() + 1, 0);
  for (size_t i = 0; i < a.words.size(); ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < b.words.size(); ++j) {
      uint64_t t = acc[i + j] + uint64_t{a.words[i]} * b.words[j] + carry;
      acc[i + j] = t & 0xFFFFFFFF;
      carry = t >> 32;
    }
    acc[i + b.words.size()] += carry;
  }
  Big r;
  for (uint64_t w : acc) r.words.push_back(static_cast<uint32_t>(w));
  trim(r);
  return r;
}

int bitLength(const Big& a) {
  if (a.words.empty()) return 0;
  return static_cast<int>(32 * (a.words.size() - 1)) + 32 - __builtin_clz(a.words.back());
}

bool bitAt(const Big& a, int i) {
  size_t w = static_cast<size_t>(i / 32);
  return w < a.words.size() && ((a.words[w] >> (i % 32)) & 1) != 0;
}

void setBit(Big& a, int i) {
  size_t w = static_cast<size_t>(i / 32);
  if (a.words.size() <= w) a.words.resize(w + 1, 0);
  a.words[w] |= uint32_t{1} << (i % 32);
}

Big shiftLeft(const Big& a, int bits) {
  Big r;
  for (int i = 0; i < bitLength(a); ++i)
    if (bitAt(a, i)) setBit(r, i + bits);
  return r;
}

int compare(const Big& a, const Big& b) {
  if (a.words.size() != b.words.size()) return a.words.size() < b.words.size() ? -1 : 1;
  for (size_t i = a.words.size(); i-- > 0;)
    if (a.words[i] != b.words[i]) return a.words[i] < b.words[i] ? -1 : 1;
  return 0;
}

void subtractInPlace(Big& a, const Big& b) {  // a >= b
  int64_t borrow = 0;
  for (size_t i = 0; i < a.words.size(); ++i) {
    int64_t t = int64_t{a.words[i]} - (i < b.words.size() ? b.words[i] : 0) - borrow;
    borrow = t < 0;
    a.words[i] = static_cast<uint32_t>(t + (borrow ? (int64_t{1} << 32) : 0));
  }
  trim(a);
}

Big powerOfTen(int n) {
  Big p = bigFrom(1);
  for (int i = 0; i < n; ++i) p = multiplySmall(p, 10);
  return p;
}

// numerator / denominator rounded to a 64-bit significand, to nearest, ties to even.
Extended roundQuotient(const Big& numerator, const Big& denominator) {
  int shift = std::max(0, bitLength(denominator) - bitLength(numerator) + 66);
  Big scaled = shiftLeft(numerator, shift);
  Big quotient, remainder;
  for (int i = bitLength(scaled) - 1; i >= 0; --i) {
    remainder = shiftLeft(remainder, 1);
    if (bitAt(scaled, i)) setBit(remainder, 0);
    if (compare(remainder, denominator) >= 0) {
      subtractInPlace(remainder, denominator);
      setBit(quotient, i);
    }
  }
  int length = bitLength(quotient);  // at least 66
  int drop = length - 64;
  uint64_t kept = 0;
  for (int i = length - 1; i >= drop; --i) kept = (kept << 1) | (bitAt(quotient, i) ? 1 : 0);
  bool half = bitAt(quotient, drop - 1);
  bool sticky = !remainder.words.empty();
  for (int i = 0; i < drop - 1; ++i) sticky = sticky || bitAt(quotient, i);
  int exponent = extendedBias + length - 1 - shift;
  if (half && (sticky || (kept & 1) != 0)) {
    if (kept == UINT64_MAX) {
      kept = uint64_t{1} << 63;
      exponent += 1;
    } else {
      kept += 1;
    }
  }
  return Extended{false, static_cast<uint16_t>(exponent), kept};
}

void expectSameExtended(Extended actual, Extended expected, const std::string& what) {
  EXPECT_EQ(actual.negative, expected.negative) << what;
  EXPECT_EQ(actual.exponent, expected.exponent) << what;
  EXPECT_EQ(actual.significand, expected.significand)
      << std::hex << what << " got 0x" << actual.significand << " want 0x" << expected.significand;
}

TEST(PowerTables, EveryEntryIsTheCorrectlyRoundedPower) {
  const Big one = bigFrom(1);
  for (int place = 0; place <= 2; ++place)
    for (int digit = 1; digit <= (place == 2 ? 5 : 7); ++digit) {
      int n = digit * (1 << (3 * place));
      int index = powerTableIndex(place, digit);
      Big exact = powerOfTen(n);
      expectSameExtended(tenToThe[index], roundQuotient(exact, one), "10^" + std::to_string(n));
      expectSameExtended(tenToTheMinus[index], roundQuotient(one, exact), "10^-" + std::to_string(n));
    }
  EXPECT_EQ(powerTableIndex(2, 5), powerTableSize - 1);
}

TEST(ExtendedConstants, AreTheValuesTheyStandFor) {
  expectSameExtended(oneTenth, roundQuotient(bigFrom(1), bigFrom(10)), "0.1");
  Big largest = shiftLeft(bigFrom((uint64_t{1} << 53) - 1), 971);
  expectSameExtended(largestDouble, roundQuotient(largest, bigFrom(1)), "largest double");
  expectSameExtended(largestDouble, extendedFromDouble(DBL_MAX), "largest double");
  Big limitNumerator = bigFrom(0xFFFFFFFFFFFFFFFFULL - 921);  // 2^64 − 922
  expectSameExtended(normalisingLimit, roundQuotient(limitNumerator, shiftLeft(bigFrom(1), 64)), "1 - 922 * 2^-64");
}

uint64_t nextRandom(uint64_t& state) {  // splitmix64
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

TEST(ExtendedMultiply, RoundsToNearestTiesToEven) {
  struct Case {
    uint64_t a, b;
    uint16_t exponent;
    uint64_t significand;
  };
  const Case cases[] = {
      // (2^63 + 1) × 3 = 0x1_8000000000000003: a tie, kept part odd, rounds up to even.
      {0x8000000000000001, 3, extendedBias + 64, 0xC000000000000002},
      // (2^63 + 3) × 3 = 0x1_8000000000000009: a tie, kept part even, stays.
      {0x8000000000000003, 3, extendedBias + 64, 0xC000000000000004},
      // (2^64 − 1)^2: the dropped part is just above zero, rounds down.
      {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, extendedBias + 127, 0xFFFFFFFFFFFFFFFE},
      // (2^63 + 1)(2^64 − 2) = 2^127 − 2: rounds up through a carry to 2^127.
      {0x8000000000000001, 0xFFFFFFFFFFFFFFFE, extendedBias + 127, 0x8000000000000000},
      {1, 1, extendedBias, 0x8000000000000000},
  };
  for (const Case& c : cases) {
    Extended product = extendedMultiply(extendedFromUint64(c.a), extendedFromUint64(c.b));
    EXPECT_EQ(product.exponent, c.exponent) << std::hex << c.a << " * " << c.b;
    EXPECT_EQ(product.significand, c.significand) << std::hex << c.a << " * " << c.b;
  }
  // Random significands at assorted exponents against the exact product.
  uint64_t state = 7;
  for (int i = 0; i < 3000; ++i) {
    uint64_t a = nextRandom(state) | (uint64_t{1} << 63);
    uint64_t b = nextRandom(state) | (uint64_t{1} << 63);
    if (i % 3 == 0) b &= ~uint64_t{0xFFFFFFFF};  // short factors give many exact halves
    Extended x{false, static_cast<uint16_t>(extendedBias - 40 + i % 80), a};
    Extended y{i % 2 == 1, static_cast<uint16_t>(extendedBias + 30 - i % 60), b};
    Extended product = extendedMultiply(x, y);
    Extended exact = roundQuotient(multiply(bigFrom(a), bigFrom(b)), bigFrom(1));
    // exact is a × b as an integer; the factors carry 2^(exponent − bias − 63) each.
    exact.exponent =
        static_cast<uint16_t>(exact.exponent + (x.exponent - extendedBias - 63) + (y.exponent - extendedBias - 63));
    exact.negative = y.negative;
    expectSameExtended(product, exact, std::to_string(i));
    if (HasFailure()) break;
  }
  EXPECT_EQ(extendedMultiply(extendedFromUint64(0), extendedFromUint64(5)).significand, 0u);
}

TEST(ExtendedCompare, OrdersBySignExponentAndSignificand) {
  Extended one = extendedFromUint64(1);
  Extended two = extendedFromUint64(2);
  Extended three = extendedFromUint64(3);
  Extended minusTwo = extendedFromDouble(-2.0);
  EXPECT_EQ(extendedCompare(one, two), -1);
  EXPECT_EQ(extendedCompare(three, two), 1);
  EXPECT_EQ(extendedCompare(two, extendedFromDouble(2.0)), 0);
  EXPECT_EQ(extendedCompare(minusTwo, one), -1);
  EXPECT_EQ(extendedCompare(minusTwo, extendedFromDouble(-3.0)), 1);
  EXPECT_EQ(extendedCompare(extendedFromDouble(-0.0), extendedFromDouble(0.0)), 0);
  EXPECT_EQ(extendedCompare(extendedFromDouble(DBL_MAX), largestDouble), 0);
  Extended justBelow{false, largestDouble.exponent, largestDouble.significand - 1};
  EXPECT_EQ(extendedCompare(justBelow, largestDouble), -1);
}

double fromBits(uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

TEST(ExtendedConversions, DoublesComeInExactly) {
  expectSameExtended(extendedFromDouble(1.0), Extended{false, 0x3FFF, 0x8000000000000000}, "1");
  expectSameExtended(extendedFromDouble(0.1), Extended{false, 0x3FFB, 0xCCCCCCCCCCCCD000}, "0.1");
  expectSameExtended(extendedFromDouble(fromBits(1)), Extended{false, extendedBias - 1074, 0x8000000000000000},
                     "smallest subnormal");
  expectSameExtended(extendedFromDouble(-fromBits(0x000FFFFFFFFFFFFF)),
                     Extended{true, extendedBias - 1023, 0xFFFFFFFFFFFFF000}, "largest subnormal");
  uint64_t state = 3;
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits = nextRandom(state);
    if (i % 4 == 0) bits &= 0x800FFFFFFFFFFFFF;  // subnormals
    double d = fromBits(bits);
    if (!std::isfinite(d)) continue;
    double back = extendedToDouble(extendedFromDouble(d));
    ASSERT_EQ(std::memcmp(&back, &d, sizeof d), 0) << std::hex << bits;
  }
}

TEST(ExtendedToDouble, RoundsToNearestEvenWithGradualUnderflow) {
  const double tiny = fromBits(1);  // 2^−1074
  struct Case {
    Extended value;
    double expected;
    const char* what;
  };
  const Case cases[] = {
      {{false, extendedBias, 0x8000000000000400}, 1.0, "1 + 2^-53: tie, stays even"},
      {{false, extendedBias, 0x8000000000000C00}, 1.0 + std::ldexp(1.0, -51), "1 + 3 * 2^-53: tie, up"},
      {{false, extendedBias, 0x8000000000000401}, 1.0 + std::ldexp(1.0, -52), "just above a tie"},
      {{false, extendedBias - 1074, 0x8000000000000000}, tiny, "2^-1074"},
      {{false, extendedBias - 1075, 0x8000000000000000}, 0.0, "2^-1075: tie to even zero"},
      {{false, extendedBias - 1075, 0x8000000000000001}, tiny, "just above half the unit"},
      {{false, extendedBias - 1074, 0xC000000000000000}, 2 * tiny, "1.5 units: tie, up to 2"},
      {{false, extendedBias - 1073, 0xA000000000000000}, 2 * tiny, "2.5 units: tie, down to 2"},
      {{false, extendedBias - 1076, 0xFFFFFFFFFFFFFFFF}, 0.0, "below half the unit"},
      {{false, extendedBias - 1100, 0x8000000000000000}, 0.0, "far below"},
      {{true, extendedBias - 1075, 0x8000000000000001}, -tiny, "negative subnormal"},
      {{false, extendedBias - 1023, 0xFFFFFFFFFFFFF800}, DBL_MIN, "half a unit under 2^-1022: up"},
      {{false, extendedBias - 1023, 0xFFFFFFFFFFFFF000}, fromBits(0x000FFFFFFFFFFFFF), "largest subnormal"},
      {{false, extendedBias + 1023, 0xFFFFFFFFFFFFFBFF}, DBL_MAX, "just under the rounding to 2^1024"},
      {{false, extendedBias + 1023, 0xFFFFFFFFFFFFFC00}, INFINITY, "rounds to 2^1024"},
  };
  for (const Case& c : cases) {
    double got = extendedToDouble(c.value);
    EXPECT_EQ(got, c.expected) << c.what;
    EXPECT_EQ(std::signbit(got), std::signbit(c.expected)) << c.what;
  }
}

}  // namespace
