// SPDX-License-Identifier: MIT
#include "engine/relation_edges.h"

#include "engine/ascii_case.h"

namespace tabulink {
namespace {

// Writes seven bits a byte, lowest first, with the high bit set on all but the last: 300 becomes
// AC 02, and 0 is a single zero byte. GetVarint reads it back.
void PutVarint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>(value | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

}  // namespace

RelationEdges::RelationEdges(bool fold, size_t memory) : fold_(fold), memory_(memory) {}

uint32_t RelationEdges::Of(std::string_view value) {
  key_.assign(value);
  if (fold_) {
    for (char& c : key_) c = FoldAscii(c);
  }
  if (const auto at = index_.find(key_); at != index_.end()) return at->second;
  // The number is the size before the push, so index_ and relations_ must grow together.
  const auto relation = static_cast<uint32_t>(relations_.size());
  index_.emplace(key_, relation);
  relations_.push_back({std::string(value), {}, {}});
  return relation;
}

void RelationEdges::Append(uint32_t relation, const EdgeRecord& edge) {
  std::string& out = relations_[relation].pending;
  const size_t before = out.size();
  char numbers[9];
  std::memcpy(numbers, &edge.from, 4);
  std::memcpy(numbers + 4, &edge.to, 4);
  numbers[8] = edge.has_value ? 1 : 0;
  out.append(numbers, sizeof numbers);
  PutVarint(out, edge.value.size());
  PutVarint(out, edge.info.size());
  out += edge.value;
  out += edge.info;
  ++edges_;
  pending_ += out.size() - before;
  // Tested once the whole record is in: the total may pass memory_ by that record, and a record is
  // never split between two blocks.
  if (pending_ > memory_) Spill();
}

void RelationEdges::Spill() {
  if (!file_) file_ = std::make_unique<TemporaryFile>();
  for (Relation& relation : relations_) {
    if (relation.pending.empty()) continue;
    file_->writer().Write(relation.pending);
    // The offset is the file size before this block is counted: blocks of 40 and 25 bytes start at
    // 0 and 40.
    relation.blocks.push_back({file_size_, relation.pending.size()});
    file_size_ += relation.pending.size();
    // Given back: the next blocks of a relation may be far smaller.
    std::string().swap(relation.pending);
  }
  pending_ = 0;
}

}  // namespace tabulink
