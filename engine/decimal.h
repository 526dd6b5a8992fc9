// SPDX-License-Identifier: MIT
// Decimal digits of unsigned numbers written straight into a buffer, the writer's hot path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tabulink {

// The most digits a uint64_t has.
inline constexpr size_t kLongestNumber = 20;

// PutDecimal for numbers of nine digits and more.
size_t PutLongDecimal(char* out, uint64_t value);

// Writes the decimal digits of `value` (no sign, no leading zeros) at `out` and returns their
// number. `out` must have room for kLongestNumber bytes; those past the digits may be overwritten.
inline size_t PutDecimal(char* out, uint64_t value) {
  if (value >= 100000000) return PutLongDecimal(out, value);
  // The two digits of a number below 100 as two bytes, the first digit in the low byte.
  const auto pair = [](uint32_t two) {
    return uint64_t{'0' + two / 10} | uint64_t{'0' + two % 10} << 8;
  };
  // Numbers below 10^8, the usual vertex numbers: all eight digits are made at once in one word,
  // without a branch that depends on the number, and the leading zeros are shifted out.
  const auto v = static_cast<uint32_t>(value);
  const uint32_t high = v / 10000;
  const uint32_t low = v % 10000;
  uint64_t word =
      pair(high / 100) | pair(high % 100) << 16 | pair(low / 100) << 32 | pair(low % 100) << 48;
  static constexpr uint32_t kPowers[9] = {1,      10,      100,      1000,     10000,
                                          100000, 1000000, 10000000, 100000000};
  const auto bits = static_cast<unsigned>(32 - __builtin_clz(v | 1));
  const unsigned guess = (bits * 1233) >> 12;  // 1233 / 4096 is just above log10(2)
  const size_t digits = guess + ((v | 1) >= kPowers[guess] ? 1 : 0);
  word >>= 8 * (8 - digits);
  std::memcpy(out, &word, sizeof word);
  return digits;
}

}  // namespace tabulink
