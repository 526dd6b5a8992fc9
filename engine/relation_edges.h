// SPDX-License-Identifier: MIT
// The edges of a multi-relational network: every distinct value of the relation column is a
// relation, numbered by first appearance, and keeps its edges in table order, so that the network
// can be written one section per relation.
//
// The records wait in memory, one buffer a relation; when the buffers hold more than a set amount,
// each goes to an unnamed temporary file as one block of its relation, so that memory grows with
// the relations, not with the rows. A relation is read back block by block, then its buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/edge_record.h"
#include "engine/file_io.h"

namespace tabulink {

class RelationEdges {
 public:
  // Values match as names do: with `fold`, regardless of the case of the letters a to z. The
  // buffers hold at most about `memory` bytes of records.
  explicit RelationEdges(bool fold, size_t memory = kMemory);

  // The index (from 0) of the relation named `value`; a new value becomes the next relation, named
  // by this spelling.
  uint32_t Of(std::string_view value);

  // Appends a copy of an edge record (the two vertex numbers as the spool keeps them) to relation
  // `relation`.
  void Append(uint32_t relation, const EdgeRecord& edge);

  size_t size() const { return relations_.size(); }
  const std::string& name(uint32_t relation) const { return relations_[relation].name; }
  // The edges of all relations.
  int64_t edges() const { return edges_; }

  // Calls `visit(record)` for every edge of `relation`, in the order appended; the record's texts
  // last until the call returns. Nothing may be appended after the first call.
  template <class Visit>
  void ForEachEdge(uint32_t relation, Visit&& visit) {
    const Relation& r = relations_[relation];
    for (const Block& block : r.blocks) {
      block_.resize(block.size);
      file_->ReadAt(block.offset, block_.data(), block.size);
      Decode(block_, visit);
    }
    Decode(r.pending, visit);
  }

 private:
  static constexpr size_t kMemory = size_t{16} << 20;

  struct Block {
    uint64_t offset;
    size_t size;
  };
  struct Relation {
    std::string name;
    std::string pending;  // records not yet in the file
    std::vector<Block> blocks;
  };

  // Each record: the two numbers (4 bytes each), a byte that says whether it has a value, the
  // sizes of the value and of the information as varints, then the two texts.
  template <class Visit>
  static void Decode(std::string_view records, Visit& visit) {
    const char* p = records.data();
    const char* const end = p + records.size();
    EdgeRecord record;
    while (p < end) {
      std::memcpy(&record.from, p, 4);
      std::memcpy(&record.to, p + 4, 4);
      record.has_value = p[8] != 0;
      p += 9;
      const size_t value = GetVarint(p);
      const size_t info = GetVarint(p);
      record.value = std::string_view(p, value);
      record.info = std::string_view(p + value, info);
      p += value + info;
      visit(static_cast<const EdgeRecord&>(record));
    }
  }
  static size_t GetVarint(const char*& p) {
    size_t value = 0;
    for (int shift = 0;; shift += 7) {
      const auto byte = static_cast<unsigned char>(*p++);
      value |= static_cast<size_t>(byte & 0x7F) << shift;
      if (byte < 0x80) return value;
    }
  }
  // Puts every buffer into the file as a block of its relation.
  void Spill();

  bool fold_;
  size_t memory_;
  std::string key_;  // the value looked up, folded
  std::unordered_map<std::string, uint32_t> index_;
  std::vector<Relation> relations_;
  size_t pending_ = 0;                   // the bytes in the buffers
  std::unique_ptr<TemporaryFile> file_;  // made at the first spill
  uint64_t file_size_ = 0;
  std::string block_;  // a block read back
  int64_t edges_ = 0;
};

}  // namespace tabulink
