// SPDX-License-Identifier: MIT
#include "engine/decimal.h"

namespace tabulink {

// Writes `value` in decimal at `out` and returns the number of characters. The digit count is
// worked out first, so the digits can go from the last to the first straight into their final
// places, with no reversing or copying. The caller provides room for up to 20 characters; no
// terminating zero is added.
size_t PutLongDecimal(char* out, uint64_t value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  // Also keeps zero away from __builtin_clzll below, whose result is undefined for 0.
  if (value < 10) {
    *out = static_cast<char>('0' + value);
    return 1;
  }
  static constexpr uint64_t kPowers[20] = {1ULL,
                                           10ULL,
                                           100ULL,
                                           1000ULL,
                                           10000ULL,
                                           100000ULL,
                                           1000000ULL,
                                           10000000ULL,
                                           100000000ULL,
                                           1000000000ULL,
                                           10000000000ULL,
                                           100000000000ULL,
                                           1000000000000ULL,
                                           10000000000000ULL,
                                           100000000000000ULL,
                                           1000000000000000ULL,
                                           10000000000000000ULL,
                                           100000000000000000ULL,
                                           1000000000000000000ULL,
                                           10000000000000000000ULL};
  // floor(log10(value)) from the bit length: 1233 / 4096 is just above log10(2).
  const auto bits = static_cast<unsigned>(64 - __builtin_clzll(value));
  // At most 19, reached with 64 bits, so the index stays inside kPowers.
  const unsigned guess = (bits * 1233) >> 12;
  // The guess can be one short: 64 and 100 both have 7 bits and guess 2; 100 reaches kPowers[2]
  // and gets 3 digits, 64 stays at 2.
  const size_t digits = guess + (value >= kPowers[guess] ? 1 : 0);
  // Written from the last digit backwards, two at a time, straight into the buffer.
  char* p = out + digits;
  // 12345 writes 45, then 23, and leaves 1 for the single-digit branch; 1234 leaves 12 for the
  // pair branch.
  while (value >= 100) {
    const auto pair = static_cast<size_t>(value % 100) * 2;
    value /= 100;
    *--p = kPairs[pair + 1];
    *--p = kPairs[pair];
  }
  if (value >= 10) {
    const auto pair = static_cast<size_t>(value) * 2;
    *--p = kPairs[pair + 1];
    *--p = kPairs[pair];
  } else {
    *--p = static_cast<char>('0' + value);
  }
  return digits;
}

}  // namespace tabulink
