// SPDX-License-Identifier: MIT
// A build without zlib: stored parts only, and the checksum computed here.
#include <array>

#include "engine/workbook/inflate.h"

namespace tabulink {

// Inflate refuses whatever it is given and leaves its arguments as they were, which kAvailable
// tells in advance; Crc32 works in full, from a table built on its first call.
const bool Inflater::kAvailable = false;

struct Inflater::State {};

Inflater::Inflater() = default;
Inflater::~Inflater() = default;

Inflater::Result Inflater::Inflate(const char*&, size_t&, char*&, size_t&) { return Result::kBad; }

uint32_t Crc32(uint32_t crc, const char* data, size_t size) {
  static const std::array<uint32_t, 256> kTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }();
  // Undoes the inversion of the last return, so a checksum can go on piece by piece.
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc = kTable[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

}  // namespace tabulink
