// SPDX-License-Identifier: MIT
#include "engine/byte_scan.h"

#include <cstring>

namespace tabulink {

// Classifies and counts bytes sixteen at a time where SSE2 is used, then takes the remaining
// bytes, or the whole span in a scalar build, one by one to the same result. The functions share
// no state. The vector loops load whole blocks inside the span, so it needs no padding or
// alignment.
ByteScan ScanBytes(const char* data, size_t size) {
  ByteScan scan;
  size_t i = 0;
#if TABULINK_SSE2_SCANS
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i sub = _mm_set1_epi8(26);
  const __m128i dq = _mm_set1_epi8('"');
  const __m128i ap = _mm_set1_epi8('\'');
  __m128i control = _mm_setzero_si128();
  __m128i quote = _mm_setzero_si128();
  for (; i + 16 <= size; i += 16) {
    __m128i v;
    std::memcpy(&v, data + i, sizeof v);
    control = _mm_or_si128(control, _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, sub)));
    quote = _mm_or_si128(quote, _mm_or_si128(_mm_cmpeq_epi8(v, dq), _mm_cmpeq_epi8(v, ap)));
  }
  // The loop only ORs matches together, so one test here covers all blocks.
  scan.has_cr_or_eof = _mm_movemask_epi8(control) != 0;
  scan.has_quote = _mm_movemask_epi8(quote) != 0;
#endif
  for (; i < size; ++i) {
    const char c = data[i];
    scan.has_cr_or_eof |= c == '\r' || c == 26;
    scan.has_quote |= c == '"' || c == '\'';
  }
  return scan;
}

size_t PlainTextLength(const char* data, size_t size) {
  size_t i = 0;
#if TABULINK_SSE2_SCANS
  const __m128i zero = _mm_setzero_si128();
  for (; i + 16 <= size; i += 16) {
    __m128i v;
    std::memcpy(&v, data + i, sizeof v);
    // The high bits of the bytes, and the NUL bytes.
    const auto stop = static_cast<unsigned>(_mm_movemask_epi8(v)) |
                      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
    // The lowest set bit is the first stopping byte: a NUL at data[i + 3] sets bit 3 and gives i +
    // 3.
    if (stop != 0) return i + static_cast<unsigned>(__builtin_ctz(stop));
  }
#endif
  while (i < size && static_cast<unsigned char>(data[i]) - 1u < 127u) ++i;
  return i;
}

int64_t CountLineFeeds(const char* data, size_t size) {
  int64_t count = 0;
  size_t i = 0;
#if TABULINK_SSE2_SCANS
  const __m128i lf = _mm_set1_epi8('\n');
  while (i + 16 <= size) {
    // Byte counters in `sum` hold at most 255 matches before they are added up.
    __m128i sum = _mm_setzero_si128();
    // A round ends after 255 blocks or at the last whole block: from i = 0 with size 100, stop is
    // 96 and four bytes are left to the final loop.
    const size_t stop = (size - i) / 16 > 255 ? i + 255 * 16 : size - (size - i) % 16;
    for (; i < stop; i += 16) {
      __m128i v;
      std::memcpy(&v, data + i, sizeof v);
      // A match compares as -1, so subtracting it adds one to that byte's counter.
      sum = _mm_sub_epi8(sum, _mm_cmpeq_epi8(v, lf));
    }
    // Adds up the counters of each eight-byte half; the next line joins both halves.
    const __m128i wide = _mm_sad_epu8(sum, _mm_setzero_si128());
    count += _mm_cvtsi128_si32(wide) + _mm_cvtsi128_si32(_mm_unpackhi_epi64(wide, wide));
  }
#endif
  for (; i < size; ++i) count += data[i] == '\n';
  return count;
}

}  // namespace tabulink
