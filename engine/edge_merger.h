// SPDX-License-Identifier: MIT
// The sink that merges rows with the same pair of vertices (--duplicates): one edge at the place of
// the first, with the sum or the maximum of their weights or the number of rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/edge_spool.h"
#include "engine/numbering.h"
#include "engine/relation_edges.h"
#include "engine/run_options.h"
#include "engine/weight.h"

namespace tabulink {

// Keeps the merged edges in memory until the row pass ends.
class EdgeMerger final : public EdgeSink {
 public:
  // `unordered`: a pair and its reverse are one pair (an undirected 1-mode network).
  EdgeMerger(DuplicatePolicy policy, bool unordered) : policy_(policy), unordered_(unordered) {}

  // Merges each record into an earlier edge of its pair, or keeps it as a new edge. A record's
  // value is its checked weight.
  void Take(const EdgeRecord* edges, size_t count) override;
  // The same for one record of relation `relation`: records merge only within their relation.
  void TakeIn(uint32_t relation, const EdgeRecord& record);
  // The records that merged into an earlier edge.
  int64_t merged() const { return merged_; }
  // Appends the merged edges to the spool, or to their relations, in the order of their first
  // rows.
  void WriteTo(EdgeSpool& spool) const;
  void WriteTo(RelationEdges& relations) const;

 private:
  struct Edge {
    uint32_t relation;
    uint32_t from;
    uint32_t to;
    int64_t rows;
    bool merged;
    Weight value;
    std::string weight;  // as written when nothing merges into it
    std::string rest;
  };

  DuplicatePolicy policy_;
  bool unordered_;
  std::vector<std::unordered_map<uint64_t, size_t>> index_;  // by relation
  // Calls `out(relation, record)` for every merged edge.
  template <class Out>
  void Write(Out&& out) const;
  std::vector<Edge> edges_;
  int64_t merged_ = 0;
};

}  // namespace tabulink
