// SPDX-License-Identifier: MIT
#include <zlib.h>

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

uint32_t Crc32(uint32_t crc, const char* data, size_t size) {
  return static_cast<uint32_t>(crc32_z(crc, reinterpret_cast<const Bytef*>(data), size));
}

}  // namespace tabulink
