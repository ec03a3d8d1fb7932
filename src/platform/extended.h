// A software model of the 80-bit extended format, standing in for the coprocessor: the same
// results on every machine. Only what the number text rules need: products, compares, conversions.
#pragma once
#include <cstdint>

// value = (-1)^negative × significand × 2^(exponent − 16383 − 63). The leading significand bit is
// explicit: bit 63 is set in every non-zero value. Zero has exponent 0 and significand 0.
struct Extended {
  bool negative;
  uint16_t exponent;     // biased by 16383, 15 bits
  uint64_t significand;  // 64 bits, leading bit explicit
};

constexpr int extendedBias = 16383;

// Exact: every 64-bit integer fits the significand.
Extended extendedFromUint64(uint64_t value);
// Exact conversion of a finite double (subnormals are normalised). Infinities and NaN are outside
// the model and give zero.
Extended extendedFromDouble(double value);
// The product rounded to 64 significand bits, to nearest, ties to even. Both factors must be
// normal (or zero) and the product within the extended range, which holds for every product of
// a 64-bit integer or a double with the power constants below.
Extended extendedMultiply(Extended a, Extended b);
// −1, 0 or 1 as a is less than, equal to or greater than b (zero of either sign compares equal).
int extendedCompare(Extended a, Extended b);
// Rounds to binary64, to nearest, ties to even, with gradual underflow; too large gives infinity.
double extendedToDouble(Extended value);

// Power-of-ten constants, each correctly rounded (to nearest) to the extended format.
// Index for 10^(d × 8^g): g = 0 → d − 1 (10^1..10^7), g = 1 → 6 + d (10^8..10^56),
// g = 2 → 13 + d (10^64..10^320). tenToThe holds the positive powers, tenToTheMinus their mirror.
constexpr int powerTableSize = 19;
extern const Extended tenToThe[powerTableSize];
extern const Extended tenToTheMinus[powerTableSize];
// The table index of the power d × 8^g (g 0..2, d 1..7, only 1..5 when g is 2).
int powerTableIndex(int place, int digit);

// (2^53 − 1) × 2^971, the largest finite double, exactly.
constexpr Extended largestDouble{false, 0x43FE, 0xFFFFFFFFFFFFF800};
// 1 − 922 × 2^−64, exactly.
constexpr Extended normalisingLimit{false, 0x3FFE, 0xFFFFFFFFFFFFFC66};
// 0.1 rounded to nearest: 0.1 + about 1.36E−21.
constexpr Extended oneTenth{false, 0x3FFB, 0xCCCCCCCCCCCCCCCD};
