// SPDX-License-Identifier: MIT
#include "engine/edge_merger.h"

#include <cmath>
#include <utility>

#include "engine/messages.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

constexpr int kFirstBits = 12;

}  // namespace

EdgeMerger::EdgeMerger(DuplicatePolicy policy, bool unordered)
    : policy_(policy),
      unordered_(unordered),
      slots_(sizeof(uint64_t) << kFirstBits),
      slot_count_(size_t{1} << kFirstBits),
      shift_(64 - kFirstBits) {}

void EdgeMerger::Reserve(size_t edges) {
  if (edges <= capacity_) return;
  edges_.Grow(edges * sizeof(Edge));
  texts_.Grow(edges * sizeof(Texts));
  capacity_ = edges;
  if (keep_lines_) first_lines_.reserve(edges);
}

uint64_t EdgeMerger::Key(uint32_t from, uint32_t to) const {
  if (unordered_ && to < from) std::swap(from, to);
  return uint64_t{from} << 32 | to;
}

uint64_t EdgeMerger::Hash(uint64_t key) {
  // Fibonacci hashing: the high bits of the product spread neighbouring vertex numbers.
  return key * 0x9E3779B97F4A7C15;
}

void EdgeMerger::Take(const EdgeRecord* edges, size_t count) {
  // A batch's slots are fetched ahead, then the edges they hold, so that the cache misses overlap;
  // a table that grows meanwhile only makes a fetch useless.
  constexpr size_t kAhead = 256;
  uint64_t keys[kAhead];
  uint64_t hashes[kAhead];
  for (size_t start = 0; start < count; start += kAhead) {
    const size_t n = count - start < kAhead ? count - start : kAhead;
    const uint64_t* const slots = Slots();
    for (size_t i = 0; i < n; ++i) {
      keys[i] = Key(edges[start + i].from, edges[start + i].to);
      hashes[i] = Hash(keys[i]);
      __builtin_prefetch(slots + static_cast<size_t>(hashes[i] >> shift_));
    }
    for (size_t i = 0; i < n; ++i) {
      const uint64_t held = slots[static_cast<size_t>(hashes[i] >> shift_)];
      if ((held & kIndexBits) != 0 && held >> 32 == hashes[i] >> 32) {
        // An edge may straddle two cache lines: both are fetched.
        const char* const edge =
            reinterpret_cast<const char*>(&At(static_cast<uint32_t>(held & kIndexBits) - 1));
        __builtin_prefetch(edge);
        __builtin_prefetch(edge + sizeof(Edge) - 1);
      }
    }
    for (size_t i = 0; i < n; ++i) Add(edges[start + i], keys[i], hashes[i]);
  }
}

void EdgeMerger::Add(const EdgeRecord& record, uint64_t key, uint64_t hash) {
  const std::string_view weight = record.has_value ? record.value : std::string_view();
  uint64_t* const slots = Slots();
  const size_t mask = slot_count_ - 1;
  const uint64_t tag = hash >> 32;
  auto slot = static_cast<size_t>(hash >> shift_);
  for (; slots[slot] != 0; slot = (slot + 1) & mask) {
    // Another pair's slot is told by its hash, without reading its edge.
    if (slots[slot] >> 32 != tag) continue;
    Edge& edge = At(static_cast<uint32_t>(slots[slot] & kIndexBits) - 1);
    if (Key(edge.from, edge.to) != key) continue;
    ++merged_;
    ++edge.rows;
    if (policy_ == DuplicatePolicy::kCount) return;
    Weight value;
    value.integer = edge.integer != 0;
    value.whole = edge.integer != 0 ? edge.whole : 0;
    value.real = edge.integer != 0 ? 0 : edge.real;
    if (policy_ == DuplicatePolicy::kSum) {
      value = AddWeights(value, WeightValue(weight));
      // Checked weights are finite: an infinite sum overflowed at this row.
      if (!value.integer && std::isinf(value.real)) {
        throw BadRowError(record.line, messages::SumBeyondRangeText(weight));
      }
    } else {
      value = MaxWeight(value, WeightValue(weight));
    }
    edge.integer = value.integer ? 1 : 0;
    if (value.integer) {
      edge.whole = value.whole;
    } else {
      edge.real = value.real;
    }
    return;
  }
  if (count_ == capacity_) {
    const size_t grown = capacity_ == 0 ? kFirstEdges : 2 * capacity_;
    edges_.Grow(grown * sizeof(Edge));
    texts_.Grow(grown * sizeof(Texts));
    capacity_ = grown;
  }
  Edge& edge = At(count_);
  edge.from = record.from;
  edge.to = record.to;
  edge.rows = 1;
  // The first weight is read now, so that a row merging into it later reads no text.
  if (policy_ != DuplicatePolicy::kCount) {
    const Weight value = WeightValue(weight);
    edge.integer = value.integer ? 1 : 0;
    if (value.integer) {
      edge.whole = value.whole;
    } else {
      edge.real = value.real;
    }
  }
  Texts& texts = TextsAt(count_);
  texts.at = text_.size();
  texts.weight_size = static_cast<uint32_t>(weight.size());
  texts.info_size = static_cast<uint32_t>(record.info.size());
  text_ += weight;
  text_ += record.info;
  if (keep_lines_) first_lines_.push_back(record.line);
  slots[slot] = tag << 32 | ++count_;
  if (size_t{count_} * 2 > slot_count_) Grow();
}

void EdgeMerger::Grow() {
  const PageBlock old_block = std::move(slots_);
  const uint64_t* const old = reinterpret_cast<const uint64_t*>(old_block.get());
  const size_t old_count = slot_count_;
  slot_count_ *= 2;
  slots_ = PageBlock(slot_count_ * sizeof(uint64_t));  // zeroed: every slot free
  --shift_;
  uint64_t* const slots = Slots();
  const size_t mask = slot_count_ - 1;
  const auto put = [slots, mask](size_t slot, uint64_t held) {
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = held;
  };
  const int bits = 64 - shift_;
  if (bits <= 32) {
    // A slot's hash bits tell its new slot: the old table is read in order and the new one written
    // nearly in order, at twice the place.
    for (size_t s = 0; s < old_count; ++s) {
      if (old[s] != 0) put(static_cast<size_t>((old[s] >> 32) >> (32 - bits)), old[s]);
    }
    return;
  }
  for (uint32_t i = 0; i < count_; ++i) {
    const uint64_t hash = Hash(Key(At(i).from, At(i).to));
    put(static_cast<size_t>(hash >> shift_), (hash >> 32) << 32 | (uint64_t{i} + 1));
  }
}

EdgeRecord EdgeMerger::RecordAt(uint32_t index, std::string& value) const {
  const Edge& edge = At(index);
  const Texts& texts = TextsAt(index);
  const std::string_view weight = std::string_view(text_).substr(texts.at, texts.weight_size);
  EdgeRecord record;
  record.from = edge.from;
  record.to = edge.to;
  if (policy_ == DuplicatePolicy::kCount) {
    value = std::to_string(edge.rows);
    record.has_value = true;
    record.value = value;
  } else if (!weight.empty()) {
    // A weight that nothing merged into is written as it was read.
    if (edge.rows > 1) {
      Weight merged;
      merged.integer = edge.integer != 0;
      if (merged.integer) {
        merged.whole = edge.whole;
      } else {
        merged.real = edge.real;
      }
      value = FormatWeight(merged);
      record.value = value;
    } else {
      record.value = weight;
    }
    record.has_value = true;
  }
  record.info = std::string_view(text_).substr(texts.at + texts.weight_size, texts.info_size);
  return record;
}

void EdgeMerger::WriteTo(EdgeSpool& spool) const {
  std::string value;
  for (uint32_t i = 0; i < count_; ++i) spool.Append(RecordAt(i, value));
}

void EdgeMerger::WriteTo(RelationEdges& relations, uint32_t relation) const {
  std::string value;
  for (uint32_t i = 0; i < count_; ++i) relations.Append(relation, RecordAt(i, value));
}

size_t EdgeMerger::bytes() const {
  return slot_count_ * sizeof(uint64_t) + size_t{count_} * (sizeof(Edge) + sizeof(Texts)) +
         text_.capacity() + first_lines_.capacity() * sizeof(int64_t);
}

}  // namespace tabulink
