// SPDX-License-Identifier: MIT
// The unpacking of deflate data that builds without zlib use (the browser's), held against zlib:
// every kind of block, fed in pieces of any size into outputs of any size, and damaged data.
#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "engine/workbook/inflate.h"

namespace tabulink {
namespace {

std::string Deflate(const std::string& data, int level, int strategy) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  std::string packed(compressBound(static_cast<uLong>(data.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  packed.resize(z.total_out);
  deflateEnd(&z);
  return packed;
}

// Unpacks `packed` handing it over in pieces of up to `piece` bytes, into outputs of up to
// `room` bytes; the result's status goes to `end`.
std::string Unpack(const std::string& packed, std::mt19937& random, size_t piece, size_t room,
                   Inflater::Result& end) {
  Inflater inflater;
  std::string unpacked;
  size_t at = 0;
  std::vector<char> buffer(room);
  for (int calls = 0; calls < 10000000; ++calls) {
    size_t size = std::min(packed.size() - at, 1 + random() % piece);
    const char* in = packed.data() + at;
    char* out = buffer.data();
    size_t out_size = 1 + random() % room;
    end = inflater.Inflate(in, size, out, out_size);
    at = static_cast<size_t>(in - packed.data());
    unpacked.append(buffer.data(), out);
    if (end == Inflater::Result::kEnd || end == Inflater::Result::kBad) break;
    if (end == Inflater::Result::kStuck && at == packed.size()) break;
  }
  return unpacked;
}

TEST(InflateOwn, UnpacksWhatZlibPacks) {
  std::mt19937 random(1951);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  for (int n = 0; n < 300; ++n) {
    std::string data;
    const size_t size = random() % (n % 10 == 0 ? 200000 : 5000);
    for (size_t i = 0; i < size; ++i) {
      switch (n % 4) {
        case 0:  // no repeats: stored and literal blocks
          data += static_cast<char>(random());
          break;
        case 1:  // few letters: short codes
          data += "abcab"[random() % 5];
          break;
        case 2:  // copies from up to 32 KiB back
          if (random() % 40 == 0 && data.size() > 100) {
            data +=
                data.substr(data.size() - 1 - random() % std::min<size_t>(data.size() - 1, 32767),
                            random() % 258);
          } else {
            data += static_cast<char>('a' + random() % 26);
          }
          break;
        default:  // a sheet's XML
          data += "<row r=\"1\"><c t=\"s\"><v>12</v></c></row>"[i % 40];
      }
    }
    const std::string packed =
        Deflate(data, static_cast<int>(random() % 10), strategies[random() % 5]);
    Inflater::Result end = Inflater::Result::kProgress;
    const std::string unpacked =
        Unpack(packed, random, 1 + random() % 9000, 1 + random() % 9000, end);
    ASSERT_EQ(end, Inflater::Result::kEnd) << n;
    ASSERT_EQ(unpacked, data) << n;
  }
}

TEST(InflateOwn, DamagedDataEndsWithoutHarm) {
  std::mt19937 random(1952);
  for (int n = 0; n < 500; ++n) {
    std::string data(2000, ' ');
    for (char& c : data) c = static_cast<char>('a' + random() % 8);
    std::string packed = Deflate(data, 6, Z_DEFAULT_STRATEGY);
    packed[random() % packed.size()] ^= static_cast<char>(1 << (random() % 8));
    Inflater::Result end = Inflater::Result::kProgress;
    Unpack(packed, random, 300, 300, end);  // any end, but no reading or writing out of bounds
  }
  // Not deflate at all: a block of the reserved type.
  Inflater inflater;
  const std::string reserved = "\x07";
  const char* in = reserved.data();
  size_t in_size = reserved.size();
  char out[16];
  char* at = out;
  size_t room = sizeof out;
  EXPECT_EQ(inflater.Inflate(in, in_size, at, room), Inflater::Result::kBad);
}

TEST(InflateOwn, TheChecksumIsZipsCrc32) {
  EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
  EXPECT_EQ(Crc32(Crc32(0, "1234", 4), "56789", 5), 0xCBF43926u);
}

}  // namespace
}  // namespace tabulink
