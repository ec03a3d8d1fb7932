// The extended-format model: exact conversions in, rounded products, and the final rounding to
// double. Plain integer arithmetic (64-bit words, 128-bit products), so no machine's long double shows.
#include "platform/extended.h"

#include <cstring>

namespace {

using u128 = unsigned __int128;

constexpr int significandBits = 64;
// Unbiased exponent of the leading significand bit of a non-zero value.
int leadingExponent(Extended value) { return value.exponent - extendedBias; }

constexpr Extended zeroWithSign(bool negative) { return Extended{negative, 0, 0}; }

bool isZero(Extended value) { return value.significand == 0; }

// Rounds `value` right by `drop` bits (1..127), to nearest, ties to even.
u128 shiftRightRounded(u128 value, int drop) {
  u128 kept = value >> drop;
  u128 rest = value & ((u128{1} << drop) - 1);
  u128 half = u128{1} << (drop - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) kept += 1;
  return kept;
}

}  // namespace

Extended extendedFromUint64(uint64_t value) {
  if (value == 0) return zeroWithSign(false);
  int leadingZeros = __builtin_clzll(value);
  return Extended{false, static_cast<uint16_t>(extendedBias + 63 - leadingZeros), value << leadingZeros};
}

Extended extendedFromDouble(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  bool negative = (bits >> 63) != 0;
  int field = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (field == 0x7FF) return zeroWithSign(negative);
  if (field == 0) {
    if (fraction == 0) return zeroWithSign(negative);
    // Subnormal: fraction × 2^−1074, normalised so bit 63 is set.
    int leadingZeros = __builtin_clzll(fraction);
    return Extended{negative, static_cast<uint16_t>(extendedBias - 1011 - leadingZeros), fraction << leadingZeros};
  }
  uint64_t significand = (fraction | (uint64_t{1} << 52)) << 11;
  return Extended{negative, static_cast<uint16_t>(field - 1023 + extendedBias), significand};
}

Extended extendedMultiply(Extended a, Extended b) {
  bool negative = a.negative != b.negative;
  if (isZero(a) || isZero(b)) return zeroWithSign(negative);
  u128 product = u128{a.significand} * b.significand;  // 2^126 <= product < 2^128
  int exponent = a.exponent + b.exponent - extendedBias;
  int drop = 63;
  if ((product >> 127) != 0) {
    drop = 64;
    exponent += 1;
  }
  u128 rounded = shiftRightRounded(product, drop);
  if ((rounded >> significandBits) != 0) {  // rounded up to 2^64
    rounded >>= 1;
    exponent += 1;
  }
  return Extended{negative, static_cast<uint16_t>(exponent), static_cast<uint64_t>(rounded)};
}

int extendedCompare(Extended a, Extended b) {
  if (isZero(a) && isZero(b)) return 0;
  bool aNegative = a.negative && !isZero(a);
  bool bNegative = b.negative && !isZero(b);
  if (aNegative != bNegative) return aNegative ? -1 : 1;
  int magnitude = 0;
  if (a.exponent != b.exponent)
    magnitude = a.exponent < b.exponent ? -1 : 1;
  else if (a.significand != b.significand)
    magnitude = a.significand < b.significand ? -1 : 1;
  return aNegative ? -magnitude : magnitude;
}

double extendedToDouble(Extended value) {
  uint64_t sign = value.negative ? uint64_t{1} << 63 : 0;
  uint64_t bits = sign;
  int exponent = leadingExponent(value);
  if (isZero(value)) {
    // signed zero, bits already hold it
  } else if (exponent > 1023) {
    bits = sign | (uint64_t{0x7FF} << 52);
  } else if (exponent >= -1022) {
    // Normal: keep 53 of the 64 bits.
    u128 kept = shiftRightRounded(value.significand, 11);
    if ((kept >> 53) != 0) {
      kept >>= 1;
      exponent += 1;
    }
    if (exponent > 1023)
      bits = sign | (uint64_t{0x7FF} << 52);
    else
      bits = sign | (uint64_t(exponent + 1023) << 52) | (uint64_t(kept) & ((uint64_t{1} << 52) - 1));
  } else {
    // Subnormal: a whole number of units of 2^−1074. Rounding up to 2^52 units gives the
    // smallest normal, whose bit pattern is that same number.
    int drop = 11 + (-1022 - exponent);
    if (drop <= 64) bits = sign | uint64_t(shiftRightRounded(value.significand, drop));
  }
  double result;
  std::memcpy(&result, &bits, sizeof result);
  return result;
}

int powerTableIndex(int place, int digit) { return 7 * place + digit - 1; }

// Correctly rounded powers of ten: {biased exponent, significand}. Derived with exact rational
// arithmetic and checked the same way by the unit tests.
const Extended tenToThe[powerTableSize] = {
    {false, 0x4002, 0xA000000000000000},  // 10^1
    {false, 0x4005, 0xC800000000000000},  // 10^2
    {false, 0x4008, 0xFA00000000000000},  // 10^3
    {false, 0x400C, 0x9C40000000000000},  // 10^4
    {false, 0x400F, 0xC350000000000000},  // 10^5
    {false, 0x4012, 0xF424000000000000},  // 10^6
    {false, 0x4016, 0x9896800000000000},  // 10^7
    {false, 0x4019, 0xBEBC200000000000},  // 10^8
    {false, 0x4034, 0x8E1BC9BF04000000},  // 10^16
    {false, 0x404E, 0xD3C21BCECCEDA100},  // 10^24
    {false, 0x4069, 0x9DC5ADA82B70B59E},  // 10^32
    {false, 0x4083, 0xEB194F8E1AE525FD},  // 10^40
    {false, 0x409E, 0xAF298D050E4395D7},  // 10^48
    {false, 0x40B9, 0x82818F1281ED44A0},  // 10^56
    {false, 0x40D3, 0xC2781F49FFCFA6D5},  // 10^64
    {false, 0x41A8, 0x93BA47C980E98CE0},  // 10^128
    {false, 0x427C, 0xE070F78D3927556B},  // 10^192
    {false, 0x4351, 0xAA7EEBFB9DF9DE8E},  // 10^256
    {false, 0x4426, 0x81842F29F2CCE376},  // 10^320
};

const Extended tenToTheMinus[powerTableSize] = {
    {false, 0x3FFB, 0xCCCCCCCCCCCCCCCD},  // 10^-1
    {false, 0x3FF8, 0xA3D70A3D70A3D70A},  // 10^-2
    {false, 0x3FF5, 0x83126E978D4FDF3B},  // 10^-3
    {false, 0x3FF1, 0xD1B71758E219652C},  // 10^-4
    {false, 0x3FEE, 0xA7C5AC471B478423},  // 10^-5
    {false, 0x3FEB, 0x8637BD05AF6C69B6},  // 10^-6
    {false, 0x3FE7, 0xD6BF94D5E57A42BC},  // 10^-7
    {false, 0x3FE4, 0xABCC77118461CEFD},  // 10^-8
    {false, 0x3FC9, 0xE69594BEC44DE15B},  // 10^-16
    {false, 0x3FAF, 0x9ABE14CD44753B53},  // 10^-24
    {false, 0x3F94, 0xCFB11EAD453994BA},  // 10^-32
    {false, 0x3F7A, 0x8B61313BBABCE2C6},  // 10^-40
    {false, 0x3F5F, 0xBB127C53B17EC159},  // 10^-48
    {false, 0x3F44, 0xFB158592BE068D2F},  // 10^-56
    {false, 0x3F2A, 0xA87FEA27A539E9A5},  // 10^-64
    {false, 0x3E55, 0xDDD0467C64BCE4A1},  // 10^-128
    {false, 0x3D81, 0x91FF83775423CC06},  // 10^-192
    {false, 0x3CAC, 0xC0314325637A193A},  // 10^-256
    {false, 0x3BD7, 0xFD00B897478238D1},  // 10^-320
};
