// SPDX-License-Identifier: MIT
#include <zlib.h>

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "engine/workbook/inflate.h"

namespace tabulink {

const bool Inflater::kAvailable = true;

struct Inflater::State {
  z_stream stream;
};

Inflater::Inflater() : state_(std::make_unique<State>()) {
  std::memset(&state_->stream, 0, sizeof state_->stream);
  // Negative window bits: raw deflate data, without a zlib header.
  if (inflateInit2(&state_->stream, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
}

Inflater::~Inflater() { inflateEnd(&state_->stream); }

Inflater::Result Inflater::Inflate(const char*& in, size_t& in_size, char*& out, size_t& out_size) {
  z_stream& stream = state_->stream;
  // zlib counts in 32 bits.
  constexpr size_t kMost = std::numeric_limits<uInt>::max();
  const auto taken = static_cast<uInt>(std::min(in_size, kMost));
  const auto room = static_cast<uInt>(std::min(out_size, kMost));
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
  stream.avail_in = taken;
  stream.next_out = reinterpret_cast<Bytef*>(out);
  stream.avail_out = room;
  const int status = inflate(&stream, Z_NO_FLUSH);
  in += taken - stream.avail_in;
  in_size -= taken - stream.avail_in;
  out += room - stream.avail_out;
  out_size -= room - stream.avail_out;
  switch (status) {
    case Z_OK:
      return Result::kProgress;
    case Z_STREAM_END:
      return Result::kEnd;
    case Z_BUF_ERROR:
      return Result::kStuck;
    case Z_MEM_ERROR:
      throw std::bad_alloc();
    default:
      return Result::kBad;
  }
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#define TABULINK_FOLDED_CRC 1
#else
#define TABULINK_FOLDED_CRC 0
#endif

#if TABULINK_FOLDED_CRC
namespace {

// Sixteen bytes of CRC register `x` folded over the next sixteen, `next`.
__attribute__((target("pclmul,sse2"))) inline __m128i Fold(__m128i x, __m128i next, __m128i k) {
  return _mm_xor_si128(
      _mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

// The CRC-32 of [data, data + size) (`size` a multiple of 16, at least 64) from `crc` (its bits
// inverted, as the register holds them), folded sixteen bytes at a time by carry-less products:
// the method of Gopal et al., "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ"
// (Intel, 2009), with its constants for the bit-reflected polynomial 0x04C11DB7.
__attribute__((target("pclmul,sse2"))) uint32_t FoldedCrc32(const char* data, size_t size,
                                                            uint32_t crc) {
  const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
  const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
  const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
  const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);
  const auto load = [](const char* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  };

  __m128i x1 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(data + 16);
  __m128i x3 = load(data + 32);
  __m128i x4 = load(data + 48);
  data += 64;
  size -= 64;
  // Four lanes of sixteen bytes, each folded over the next 64.
  while (size >= 64) {
    const __m128i x5 = _mm_clmulepi64_si128(x1, k1k2, 0x00);
    const __m128i x6 = _mm_clmulepi64_si128(x2, k1k2, 0x00);
    const __m128i x7 = _mm_clmulepi64_si128(x3, k1k2, 0x00);
    const __m128i x8 = _mm_clmulepi64_si128(x4, k1k2, 0x00);
    x1 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x1, k1k2, 0x11), x5), load(data));
    x2 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x2, k1k2, 0x11), x6), load(data + 16));
    x3 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x3, k1k2, 0x11), x7), load(data + 32));
    x4 = _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x4, k1k2, 0x11), x8), load(data + 48));
    data += 64;
    size -= 64;
  }
  // The four lanes into one, then the rest sixteen bytes at a time.
  x1 = Fold(x1, x2, k3k4);
  x1 = Fold(x1, x3, k3k4);
  x1 = Fold(x1, x4, k3k4);
  for (; size >= 16; data += 16, size -= 16) x1 = Fold(x1, load(data), k3k4);
  // 128 bits to 64, then the Barrett reduction to 32.
  const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
  x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00),
                     _mm_srli_si128(x1, 4));
  __m128i x2b = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
  x2b = _mm_clmulepi64_si128(_mm_and_si128(x2b, low32), poly, 0x00);
  x1 = _mm_xor_si128(x1, x2b);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x1, 4)));
}

bool HasCarrylessProduct() {
  static const bool has = __builtin_cpu_supports("pclmul") != 0;
  return has;
}

}  // namespace
#endif

uint32_t Crc32(uint32_t crc, const char* data, size_t size) {
#if TABULINK_FOLDED_CRC
  if (size >= 64 && HasCarrylessProduct()) {
    const size_t folded = size & ~size_t{15};
    crc = ~FoldedCrc32(data, folded, ~crc);
    data += folded;
    size -= folded;
  }
#endif
  return static_cast<uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(data), size));
}

}  // namespace tabulink
