// SPDX-License-Identifier: MIT
#include "engine/edge_merger.h"

#include <utility>

namespace tabulink {

void EdgeMerger::Take(const EdgeRecord* edges, size_t count) {
  for (size_t i = 0; i < count; ++i) TakeIn(0, edges[i]);
}

void EdgeMerger::TakeIn(uint32_t relation, const EdgeRecord& record) {
  const std::string_view weight = record.has_value ? record.value : std::string_view();
  uint32_t a = record.from;
  uint32_t b = record.to;
  if (unordered_ && b < a) std::swap(a, b);
  const uint64_t key = uint64_t{a} << 32 | b;
  if (relation >= index_.size()) index_.resize(relation + 1);
  const auto [it, added] = index_[relation].try_emplace(key, edges_.size());
  if (added) {
    Edge edge{relation,          record.from, record.to, 1, false, {}, std::string(weight),
              std::string(record.info)};
    if (policy_ != DuplicatePolicy::kCount) edge.value = WeightValue(weight);
    edges_.push_back(std::move(edge));
    return;
  }
  Edge& edge = edges_[it->second];
  ++edge.rows;
  edge.merged = true;
  ++merged_;
  if (policy_ == DuplicatePolicy::kSum) edge.value = AddWeights(edge.value, WeightValue(weight));
  if (policy_ == DuplicatePolicy::kMax) edge.value = MaxWeight(edge.value, WeightValue(weight));
}

template <class Out>
void EdgeMerger::Write(Out&& out) const {
  std::string value;
  for (const Edge& edge : edges_) {
    EdgeRecord record;
    record.from = edge.from;
    record.to = edge.to;
    if (policy_ == DuplicatePolicy::kCount) {
      value = std::to_string(edge.rows);
      record.has_value = true;
    } else if (!edge.weight.empty()) {
      value = edge.merged ? FormatWeight(edge.value) : edge.weight;
      record.has_value = true;
    }
    record.value = record.has_value ? std::string_view(value) : std::string_view();
    record.info = edge.rest;
    out(edge.relation, record);
  }
}

void EdgeMerger::WriteTo(EdgeSpool& spool) const {
  Write([&spool](uint32_t, const EdgeRecord& record) { spool.Append(record); });
}

void EdgeMerger::WriteTo(RelationEdges& relations) const {
  Write([&relations](uint32_t relation, const EdgeRecord& record) {
    relations.Append(relation, record);
  });
}

}  // namespace tabulink
