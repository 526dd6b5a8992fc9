// SPDX-License-Identifier: MIT
// The lines of a Pajek network file, written into a BufferedWriter: "*Vertices", the vertex lines,
// "*Edges" or "*Arcs", and the edge lines, each ended by CR LF.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/buffered_writer.h"
#include "engine/byte_scan.h"
#include "engine/decimal.h"

namespace tabulink {

inline constexpr std::string_view kLineEnd = "\r\n";

class PajekWriter {
 public:
  explicit PajekWriter(BufferedWriter& out) : out_(out) {}

  // "*Vertices n", and in 2-mode "*Vertices n n1" with n1 the first mode's count.
  void VerticesLine(uint64_t first_count, uint64_t second_count, bool two_mode) {
    out_.Write("*Vertices ");
    out_.WriteNumber(first_count + second_count);
    if (two_mode) {
      out_.Put(' ');
      out_.WriteNumber(first_count);
    }
    out_.Write(kLineEnd);
  }
  // `number "label"`: the label's bytes as they are.
  void VertexLine(uint64_t number, std::string_view label) {
    out_.WriteNumber(number);
    out_.Write(" \"");
    out_.Write(label);
    out_.Put('"');
    out_.Write(kLineEnd);
  }
  // `number "label"` and the further text as it is (it starts with its blank).
  void VertexLine(uint64_t number, std::string_view label, std::string_view further) {
    out_.WriteNumber(number);
    out_.Write(" \"");
    out_.Write(label);
    out_.Put('"');
    out_.Write(further);
    out_.Write(kLineEnd);
  }
  void DirectionLine(bool undirected) {
    out_.Write(undirected ? "*Edges" : "*Arcs");
    out_.Write(kLineEnd);
  }
  // The head of one relation's section in a multi-relational network: `*Arcs :2 "name"`.
  void RelationLine(bool undirected, uint64_t relation, std::string_view name) {
    out_.Write(undirected ? "*Edges :" : "*Arcs :");
    out_.WriteNumber(relation);
    out_.Write(" \"");
    out_.Write(name);
    out_.Put('"');
    out_.Write(kLineEnd);
  }
  // `from to` and the further text of the edge record as it is (it starts with its blank).
  void EdgeLine(uint64_t from, uint64_t to, std::string_view further) {
    if (further.size() > kShortTail) return LongEdgeLine(from, to, further);
    // The usual line, written in place in one piece.
    constexpr size_t kShortLine = 2 * kLongestNumber + 1 + kShortTail + kLineEnd.size();
    char* const start = out_.Space(kShortLine);
    char* p = start + PutDecimal(start, from);
    *p++ = ' ';
    p += PutDecimal(p, to);
    CopyShort(p, further.data(), further.size());
    p += further.size();
    std::memcpy(p, kLineEnd.data(), kLineEnd.size());
    p += kLineEnd.size();
    out_.Wrote(static_cast<size_t>(p - start));
  }

 private:
  static constexpr size_t kShortTail = 16;

  void LongEdgeLine(uint64_t from, uint64_t to, std::string_view further) {
    out_.WriteNumber(from);
    out_.Put(' ');
    out_.WriteNumber(to);
    out_.Write(further);
    out_.Write(kLineEnd);
  }

  BufferedWriter& out_;
};

}  // namespace tabulink
