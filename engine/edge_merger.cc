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
      slots_(sizeof(uint32_t) << kFirstBits),
      slot_count_(size_t{1} << kFirstBits),
      shift_(64 - kFirstBits) {}

uint64_t EdgeMerger::Key(uint32_t from, uint32_t to) const {
  if (unordered_ && to < from) std::swap(from, to);
  return uint64_t{from} << 32 | to;
}

size_t EdgeMerger::SlotOf(uint64_t key) const {
  // Fibonacci hashing: the high bits of the product spread neighbouring vertex numbers.
  return static_cast<size_t>((key * 0x9E3779B97F4A7C15) >> shift_);
}

void EdgeMerger::Take(const EdgeRecord* edges, size_t count) {
  // A batch's slots are fetched ahead, then the edges they hold, so that the cache misses overlap;
  // a table that grows meanwhile only makes a fetch useless.
  constexpr size_t kAhead = 256;
  uint64_t keys[kAhead];
  size_t slots[kAhead];
  for (size_t start = 0; start < count; start += kAhead) {
    const size_t n = count - start < kAhead ? count - start : kAhead;
    for (size_t i = 0; i < n; ++i) {
      keys[i] = Key(edges[start + i].from, edges[start + i].to);
      slots[i] = SlotOf(keys[i]);
      __builtin_prefetch(Slots() + slots[i]);
    }
    for (size_t i = 0; i < n; ++i) {
      if (const uint32_t held = Slots()[slots[i]]; held != 0) {
        // An edge may straddle two cache lines: both are fetched.
        const char* const edge = reinterpret_cast<const char*>(&At(held - 1));
        __builtin_prefetch(edge);
        __builtin_prefetch(edge + sizeof(Edge) - 1);
      }
    }
    for (size_t i = 0; i < n; ++i) Add(edges[start + i], keys[i], slots[i]);
  }
}

void EdgeMerger::Add(const EdgeRecord& record, uint64_t key, size_t slot) {
  const std::string_view weight = record.has_value ? record.value : std::string_view();
  uint32_t* const slots = Slots();
  const size_t mask = slot_count_ - 1;
  slot = SlotOf(key);  // the table may have grown since the slot was fetched
  for (; slots[slot] != 0; slot = (slot + 1) & mask) {
    Edge& edge = At(slots[slot] - 1);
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
  slots[slot] = ++count_;
  if (size_t{count_} * 2 > slot_count_) Grow();
}

void EdgeMerger::Grow() {
  slot_count_ *= 2;
  slots_ = PageBlock(slot_count_ * sizeof(uint32_t));  // zeroed: every slot free
  --shift_;
  uint32_t* const slots = Slots();
  const size_t mask = slot_count_ - 1;
  // The edges are read in order; their new slots, spread over the table, are fetched ahead.
  constexpr uint32_t kAhead = 16;
  for (uint32_t i = 0; i < count_; ++i) {
    if (i + kAhead < count_) {
      __builtin_prefetch(slots + SlotOf(Key(At(i + kAhead).from, At(i + kAhead).to)), 1);
    }
    size_t slot = SlotOf(Key(At(i).from, At(i).to));
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = i + 1;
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
  return slot_count_ * sizeof(uint32_t) + size_t{count_} * (sizeof(Edge) + sizeof(Texts)) +
         text_.capacity() +
         first_lines_.capacity() * sizeof(int64_t);
}

}  // namespace tabulink
