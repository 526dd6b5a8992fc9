// SPDX-License-Identifier: MIT
// Fast scans over raw bytes, used by the table reader and the counting pass. Every scan has a
// plain byte-by-byte path beside its SSE2 one; building with TABULINK_SCALAR_SCANS defined uses the
// plain path everywhere (the sanitizer build does, so that it is tested too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(TABULINK_SCALAR_SCANS)
#define TABULINK_SSE2_SCANS 1
#include <emmintrin.h>
#else
#define TABULINK_SSE2_SCANS 0
#endif

namespace tabulink {

struct ByteScan {
  bool has_cr_or_eof = false;  // a CR (13) or a byte 26
  bool has_quote = false;      // a double quote or an apostrophe
};

ByteScan ScanBytes(const char* data, size_t size);

// The number of LF bytes in [data, data + size).
int64_t CountLineFeeds(const char* data, size_t size);

// The length of the longest start of [data, data + size) that holds only ASCII bytes other than
// NUL (1 to 127): what a check of UTF-8 text can pass over at once.
size_t PlainTextLength(const char* data, size_t size);

// The positions in [data, data + size) of a double quote or an apostrophe, each passed to
// `at(position)` in order.
template <class At>
inline void ForEachQuote(const char* data, size_t size, At&& at) {
  size_t i = 0;
#if TABULINK_SSE2_SCANS
  const __m128i dq = _mm_set1_epi8('"');
  const __m128i ap = _mm_set1_epi8('\'');
  const auto quotes = [&](const char* p) {
    __m128i v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, dq), _mm_cmpeq_epi8(v, ap))));
  };
  for (; i + 16 <= size; i += 16) {
    for (unsigned mask = quotes(data + i); mask != 0; mask &= mask - 1) {
      at(i + static_cast<unsigned>(__builtin_ctz(mask)));
    }
  }
  if (i < size && size >= 16) {
    for (unsigned mask = quotes(data + size - 16) >> (i - (size - 16)); mask != 0;
         mask &= mask - 1) {
      at(i + static_cast<unsigned>(__builtin_ctz(mask)));
    }
    return;
  }
#endif
  for (; i < size; ++i) {
    if (data[i] == '"' || data[i] == '\'') at(i);
  }
}

// Calls `at(position)` for the positions of `byte` in [data, data + size) in order, until it
// returns false. One pass over the span, reading nothing outside it.
template <class At>
inline void ForEachByte(const char* data, size_t size, char byte, At&& at) {
  size_t i = 0;
#if TABULINK_SSE2_SCANS
  const __m128i needle = _mm_set1_epi8(byte);
  for (; i + 16 <= size; i += 16) {
    __m128i v;
    std::memcpy(&v, data + i, sizeof v);
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, needle)));
    while (mask != 0) {
      if (!at(i + static_cast<unsigned>(__builtin_ctz(mask)))) return;
      mask &= mask - 1;
    }
  }
  if (i < size && size >= 16) {
    __m128i v;
    std::memcpy(&v, data + size - 16, sizeof v);
    auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, needle))) >> (i - (size - 16));
    while (mask != 0) {
      if (!at(i + static_cast<unsigned>(__builtin_ctz(mask)))) return;
      mask &= mask - 1;
    }
    return;
  }
#endif
  for (; i < size; ++i) {
    if (data[i] == byte && !at(i)) return;
  }
}

// Calls `at(position)` for the positions of `a` or `b` in [data, data + size) in order, until it
// returns false. One pass over the span, reading nothing outside it.
template <class At>
inline void ForEachByteOfTwo(const char* data, size_t size, char a, char b, At&& at) {
  size_t i = 0;
#if TABULINK_SSE2_SCANS
  const __m128i first = _mm_set1_epi8(a);
  const __m128i second = _mm_set1_epi8(b);
  const auto matches = [&](const char* p) {
    __m128i v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, first), _mm_cmpeq_epi8(v, second))));
  };
  for (; i + 16 <= size; i += 16) {
    for (unsigned mask = matches(data + i); mask != 0; mask &= mask - 1) {
      if (!at(i + static_cast<unsigned>(__builtin_ctz(mask)))) return;
    }
  }
  if (i < size && size >= 16) {
    for (unsigned mask = matches(data + size - 16) >> (i - (size - 16)); mask != 0;
         mask &= mask - 1) {
      if (!at(i + static_cast<unsigned>(__builtin_ctz(mask)))) return;
    }
    return;
  }
#endif
  for (; i < size; ++i) {
    if ((data[i] == a || data[i] == b) && !at(i)) return;
  }
}

// Copies `size` (at most 16) bytes with overlapping fixed-size moves.
inline void CopyShort(char* to, const char* from, size_t size) {
  if (size >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + size - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + size - 8, &tail, 8);
  } else if (size >= 4) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + size - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + size - 4, &tail, 4);
  } else if (size > 0) {
    to[0] = from[0];
    to[size / 2] = from[size / 2];
    to[size - 1] = from[size - 1];
  }
}

// The first `byte` in [data, data + size), or null. Inline for the short spans of one row, where
// a library call costs more than the search; reads nothing outside the span.
inline const char* FindByte(const char* data, size_t size, char byte) {
  const char* found = nullptr;
  ForEachByte(data, size, byte, [&](size_t at) {
    found = data + at;
    return false;
  });
  return found;
}

}  // namespace tabulink
