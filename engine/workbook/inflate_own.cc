// SPDX-License-Identifier: MIT
// A build without zlib (the browser's): deflate data (RFC 1951) unpacked here, and the checksum
// computed here. The unpacking is resumable at any point of the input: what it is given is kept
// until used, and a code that the input so far does not hold whole is read again, from where it
// began, once more input has come.
#include <array>
#include <cstring>
#include <vector>

#include "engine/workbook/inflate.h"

namespace tabulink {
namespace {

constexpr int kMaxBits = 15;
constexpr size_t kWindow = size_t{1} << 15;  // the farthest back a match reaches

// A canonical Huffman code: how many codes of each length, and the symbols in code order.
struct Code {
  std::array<uint16_t, kMaxBits + 1> counts{};
  std::array<uint16_t, 288> symbols{};

  // From the code lengths of `n` symbols; false when they make no code (too many of a length).
  bool Build(const uint8_t* lengths, int n) {
    counts.fill(0);
    for (int s = 0; s < n; ++s) ++counts[lengths[s]];
    counts[0] = 0;
    int left = 1;
    for (size_t len = 1; len <= kMaxBits; ++len) {
      left = left * 2 - counts[len];
      if (left < 0) return false;
    }
    std::array<uint16_t, kMaxBits + 2> offsets{};
    for (size_t len = 1; len <= kMaxBits; ++len) {
      offsets[len + 1] = static_cast<uint16_t>(offsets[len] + counts[len]);
    }
    for (int s = 0; s < n; ++s) {
      if (lengths[s] != 0) symbols[offsets[lengths[s]]++] = static_cast<uint16_t>(s);
    }
    return true;
  }
};

constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                  15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                  67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                    4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                    9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the lengths of the code-length code.
constexpr std::array<uint8_t, 19> kLengthOrder = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};

}  // namespace

const bool Inflater::kAvailable = true;

struct Inflater::State {
  enum class Mode { kBlock, kStored, kCodes, kCopy, kEnd };

  std::vector<unsigned char> input;  // taken, not yet used
  size_t at = 0;                     // the next byte of `input`
  uint32_t bits = 0;                 // bits taken from `input`, the next one lowest
  int count = 0;                     // how many of them
  std::vector<char> window = std::vector<char>(kWindow);
  uint64_t written = 0;  // bytes given out in all
  Mode mode = Mode::kBlock;
  bool last = false;      // the block under way is the last one
  uint32_t stored = 0;    // bytes left of a stored block
  uint32_t copy = 0;      // bytes left of a match
  uint32_t distance = 0;  // and how far back it reaches
  Code literals;
  Code distances;

  // Where a code began, to read it again when the input ran out within it.
  struct Mark {
    size_t at;
    uint32_t bits;
    int count;
  };
  Mark Here() const { return {at, bits, count}; }
  void Back(const Mark& mark) {
    at = mark.at;
    bits = mark.bits;
    count = mark.count;
  }

  // The next `n` bits (n <= 24) into `value`; false when the input does not hold them yet.
  bool Bits(int n, uint32_t& value) {
    while (count < n) {
      if (at == input.size()) return false;
      bits |= static_cast<uint32_t>(input[at++]) << count;
      count += 8;
    }
    value = n == 0 ? 0 : bits & ((uint32_t{1} << n) - 1);
    bits = n == 32 ? 0 : bits >> n;
    count -= n;
    return true;
  }

  // One symbol of `code`: 1 read, 0 the input ends within it, -1 no such code.
  int Decode(const Code& code, int& symbol) {
    int value = 0;  // the bits so far, first bit highest
    int first = 0;  // the first code of this length
    int index = 0;  // its symbol's place
    for (int len = 1; len <= kMaxBits; ++len) {
      uint32_t bit = 0;
      if (!Bits(1, bit)) return 0;
      value |= static_cast<int>(bit);
      const int n = code.counts[static_cast<size_t>(len)];
      if (value - n < first) {
        symbol = code.symbols[static_cast<size_t>(index + (value - first))];
        return 1;
      }
      index += n;
      first = (first + n) << 1;
      value <<= 1;
    }
    return -1;
  }

  void Put(char byte, char*& out, size_t& out_size) {
    *out++ = byte;
    --out_size;
    window[written++ % kWindow] = byte;
  }

  // The block header from `at`: 1 read, 0 the input ends within it, -1 bad data.
  int Header() {
    uint32_t value = 0;
    if (!Bits(3, value)) return 0;
    last = (value & 1) != 0;
    switch (value >> 1) {
      case 0: {
        uint32_t ignored = 0;
        Bits(count % 8, ignored);  // to the byte boundary
        uint32_t size = 0;
        uint32_t complement = 0;
        if (!Bits(16, size) || !Bits(16, complement)) return 0;
        if ((size ^ 0xFFFF) != complement) return -1;
        stored = size;
        mode = Mode::kStored;
        return 1;
      }
      case 1: {
        std::array<uint8_t, 288> lengths{};
        for (size_t s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
        literals.Build(lengths.data(), 288);
        std::array<uint8_t, 30> distance_lengths{};
        distance_lengths.fill(5);
        distances.Build(distance_lengths.data(), 30);
        mode = Mode::kCodes;
        return 1;
      }
      case 2:
        return Dynamic();
      default:
        return -1;
    }
  }

  int Dynamic() {
    uint32_t nlen = 0;
    uint32_t ndist = 0;
    uint32_t ncode = 0;
    if (!Bits(5, nlen) || !Bits(5, ndist) || !Bits(4, ncode)) return 0;
    nlen += 257;
    ndist += 1;
    ncode += 4;
    if (nlen > 286 || ndist > 30) return -1;
    std::array<uint8_t, 320> lengths{};
    for (uint32_t k = 0; k < ncode; ++k) {
      uint32_t len = 0;
      if (!Bits(3, len)) return 0;
      lengths[kLengthOrder[k]] = static_cast<uint8_t>(len);
    }
    Code lengths_code;
    if (!lengths_code.Build(lengths.data(), 19)) return -1;
    uint32_t k = 0;
    lengths.fill(0);
    while (k < nlen + ndist) {
      int symbol = 0;
      const int got = Decode(lengths_code, symbol);
      if (got <= 0) return got;
      if (symbol < 16) {
        lengths[k++] = static_cast<uint8_t>(symbol);
        continue;
      }
      uint8_t repeated = 0;
      uint32_t times = 0;
      if (symbol == 16) {
        if (k == 0) return -1;
        repeated = lengths[k - 1];
        if (!Bits(2, times)) return 0;
        times += 3;
      } else if (symbol == 17) {
        if (!Bits(3, times)) return 0;
        times += 3;
      } else {
        if (!Bits(7, times)) return 0;
        times += 11;
      }
      if (k + times > nlen + ndist) return -1;
      while (times-- > 0) lengths[k++] = repeated;
    }
    if (lengths[256] == 0) return -1;  // no end-of-block code
    if (!literals.Build(lengths.data(), static_cast<int>(nlen)) ||
        !distances.Build(lengths.data() + nlen, static_cast<int>(ndist))) {
      return -1;
    }
    mode = Mode::kCodes;
    return 1;
  }

  // One literal, the end of the block, or a match: 1 read, 0 the input ends within it, -1 bad.
  int Symbol(char*& out, size_t& out_size) {
    int symbol = 0;
    int got = Decode(literals, symbol);
    if (got <= 0) return got;
    if (symbol < 256) {
      Put(static_cast<char>(symbol), out, out_size);
      return 1;
    }
    if (symbol == 256) {
      mode = last ? Mode::kEnd : Mode::kBlock;
      return 1;
    }
    symbol -= 257;
    if (symbol >= 29) return -1;
    uint32_t extra = 0;
    const auto length_code = static_cast<size_t>(symbol);
    if (!Bits(kLengthExtra[length_code], extra)) return 0;
    const uint32_t length = kLengthBase[length_code] + extra;
    int far = 0;
    got = Decode(distances, far);
    if (got <= 0) return got;
    if (far >= 30) return -1;
    const auto distance_code = static_cast<size_t>(far);
    if (!Bits(kDistanceExtra[distance_code], extra)) return 0;
    const uint32_t back = kDistanceBase[distance_code] + extra;
    if (back > written || back > kWindow) return -1;
    copy = length;
    distance = back;
    mode = Mode::kCopy;
    return 1;
  }
};

Inflater::Inflater() : state_(std::make_unique<State>()) {}
Inflater::~Inflater() = default;

Inflater::Result Inflater::Inflate(const char*& in, size_t& in_size, char*& out, size_t& out_size) {
  State& s = *state_;
  const bool took = in_size > 0;
  const size_t out_before = out_size;
  if (took) {
    if (s.at > 0) {
      s.input.erase(s.input.begin(), s.input.begin() + static_cast<std::ptrdiff_t>(s.at));
      s.at = 0;
    }
    s.input.insert(s.input.end(), in, in + in_size);
    in += in_size;
    in_size = 0;
  }
  const auto stuck = [&] {
    return took || out_size < out_before ? Result::kProgress : Result::kStuck;
  };
  while (true) {
    if (s.mode == State::Mode::kEnd) return Result::kEnd;
    if (out_size == 0) return Result::kProgress;
    switch (s.mode) {
      case State::Mode::kCopy:
        while (s.copy > 0 && out_size > 0) {
          s.Put(s.window[(s.written - s.distance) % kWindow], out, out_size);
          --s.copy;
        }
        if (s.copy == 0) s.mode = State::Mode::kCodes;
        break;
      case State::Mode::kStored: {
        if (s.stored == 0) {
          s.mode = s.last ? State::Mode::kEnd : State::Mode::kBlock;
          break;
        }
        uint32_t byte = 0;
        if (!s.Bits(8, byte)) return stuck();
        s.Put(static_cast<char>(byte), out, out_size);
        --s.stored;
        break;
      }
      case State::Mode::kBlock:
      case State::Mode::kCodes: {
        const State::Mark mark = s.Here();
        const int got = s.mode == State::Mode::kBlock ? s.Header() : s.Symbol(out, out_size);
        if (got < 0) return Result::kBad;
        if (got == 0) {
          s.Back(mark);
          return stuck();
        }
        break;
      }
      case State::Mode::kEnd:
        break;
    }
  }
}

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
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc = kTable[(crc ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (crc >> 8);
  }
  return ~crc;
}

}  // namespace tabulink
