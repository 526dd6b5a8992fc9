// SPDX-License-Identifier: MIT
// The lines of a Pajek network file, written into a BufferedWriter: "*Vertices", the vertex lines,
// "*Edges" or "*Arcs", and the edge lines, each ended by CR LF; and the lines of Pajek's partition,
// vector and project files.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/buffered_writer.h"
#include "engine/byte_scan.h"
#include "engine/decimal.h"
#include "engine/network_writer.h"

namespace tabulink {

inline constexpr std::string_view kLineEnd = "\r\n";

class PajekWriter final : public NetworkWriter {
 public:
  explicit PajekWriter(BufferedWriter& out) : out_(out) {}

  // "*Vertices n", and in 2-mode "*Vertices n n1" with n1 the first mode's count.
  void VerticesLine(uint64_t first_count, uint64_t second_count, bool two_mode) override {
    out_.Write("*Vertices ");
    out_.WriteNumber(first_count + second_count);
    if (two_mode) {
      out_.Put(' ');
      out_.WriteNumber(first_count);
    }
    out_.Write(kLineEnd);
  }
  // `number "label"`: the label's bytes as they are.
  void VertexLine(uint64_t number, std::string_view label) override {
    out_.WriteNumber(number);
    out_.Write(" \"");
    out_.Write(label);
    out_.Put('"');
    out_.Write(kLineEnd);
  }
  void VertexLines(const VertexDictionary& names, uint64_t shift, ProgressSteps& progress,
                   int64_t& line) override {
    names.ForEachVertex([&](uint32_t number, std::string_view label) {
      VertexLine(number + shift, label);
      progress.At(++line);
    });
  }
  // `number "label"` and the attributes as they are.
  void VertexLine(uint64_t number, std::string_view label, std::string_view attributes) override {
    out_.WriteNumber(number);
    out_.Write(" \"");
    out_.Write(label);
    out_.Put('"');
    out_.Write(attributes);
    out_.Write(kLineEnd);
  }
  void DirectionLine(bool undirected) override {
    out_.Write(undirected ? "*Edges" : "*Arcs");
    out_.Write(kLineEnd);
  }
  // Pajek's multi-relational form: `*Arcs :2 "name"`.
  void RelationLine(bool undirected, uint64_t relation, std::string_view name) override {
    out_.Write(undirected ? "*Edges :" : "*Arcs :");
    out_.WriteNumber(relation);
    out_.Write(" \"");
    out_.Write(name);
    out_.Put('"');
    out_.Write(kLineEnd);
  }
  void RecordLine(const EdgeRecord& edge, uint64_t shift) override {
    EdgeLine(edge.from, edge.to + shift, edge);
  }
  void EdgeLines(EdgeSpool::Reader& edges, uint64_t shift, ProgressSteps& progress,
                 int64_t& line) override {
    EdgeRecord edge;
    while (edges.Next(edge)) {
      EdgeLine(edge.from, edge.to + shift, edge);
      progress.At(++line);
    }
  }
  // `from to`, then " value" when the edge has one, then its line information as it is.
  void EdgeLine(uint64_t from, uint64_t to, const EdgeRecord& edge) {
    const size_t value = edge.has_value ? 1 + edge.value.size() : 0;
    if (value + edge.info.size() > kShortTail) return LongEdgeLine(from, to, edge);
    // The usual line, written in place in one piece.
    constexpr size_t kShortLine = 2 * kLongestNumber + 1 + kShortTail + kLineEnd.size();
    char* const start = out_.Space(kShortLine);
    char* p = start + PutDecimal(start, from);
    *p++ = ' ';
    p += PutDecimal(p, to);
    if (edge.has_value) *p++ = ' ';
    if (edge.value.data() + edge.value.size() == edge.info.data() || edge.info.empty()) {
      // Value and information in one piece, as a record read back holds them.
      const size_t size = edge.value.size() + edge.info.size();
      CopyShort(p, edge.value.data(), size);
      p += size;
    } else {
      CopyShort(p, edge.value.data(), edge.value.size());
      p += edge.value.size();
      CopyShort(p, edge.info.data(), edge.info.size());
      p += edge.info.size();
    }
    std::memcpy(p, kLineEnd.data(), kLineEnd.size());
    p += kLineEnd.size();
    out_.Wrote(static_cast<size_t>(p - start));
  }

  // "*Network NAME"
  void NetworkSection(std::string_view name) override {
    out_.Write("*Network ");
    out_.Write(name);
    out_.Write(kLineEnd);
  }
  // An empty line, then "*Partition NAME" or "*Vector NAME".
  void PartitionSection(std::string_view name) override { Section("*Partition ", name); }
  void VectorSection(std::string_view name) override { Section("*Vector ", name); }
  void ClassLine(int64_t value) override {
    if (value < 0) out_.Put('-');
    out_.WriteNumber(value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value));
    out_.Write(kLineEnd);
  }
  void NumberLine(std::string_view number) override {
    out_.Write(number);
    out_.Write(kLineEnd);
  }

 private:
  static constexpr size_t kShortTail = 16;

  void LongEdgeLine(uint64_t from, uint64_t to, const EdgeRecord& edge) {
    out_.WriteNumber(from);
    out_.Put(' ');
    out_.WriteNumber(to);
    if (edge.has_value) {
      out_.Put(' ');
      out_.Write(edge.value);
    }
    out_.Write(edge.info);
    out_.Write(kLineEnd);
  }
  void Section(std::string_view head, std::string_view name) {
    out_.Write(kLineEnd);
    out_.Write(head);
    out_.Write(name);
    out_.Write(kLineEnd);
  }

  BufferedWriter& out_;
};

}  // namespace tabulink
