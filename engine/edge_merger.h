// SPDX-License-Identifier: MIT
// The sink that merges rows with the same pair of vertices (--duplicates): one edge at the place of
// the first, with the sum or the maximum of their weights or the number of rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/edge_spool.h"
#include "engine/numbering.h"
#include "engine/platform/page_memory.h"
#include "engine/relation_edges.h"
#include "engine/run_options.h"
#include "engine/weight.h"

namespace tabulink {

// Keeps the merged edges in memory until the row pass ends: an open-addressing table of the pairs
// and one record a pair, the first row's weight and line information in one text, so that the
// memory follows the number of distinct pairs (24 bytes each, 16 for where their texts lie, 16 to
// 32 in the table, and the text), not of rows.
class EdgeMerger final : public EdgeSink {
 public:
  // `unordered`: a pair and its reverse are one pair (an undirected 1-mode network).
  EdgeMerger(DuplicatePolicy policy, bool unordered);

  // Merges each record into an earlier edge of its pair, or keeps it as a new edge. A record's
  // value is its checked weight. A sum beyond the range of a double throws the BadRowError of the
  // record's line.
  void Take(const EdgeRecord* edges, size_t count) override;
  // The records that merged into an earlier edge.
  int64_t merged() const { return merged_; }
  // Appends the merged edges to the spool, or to relation `relation` of `relations` (a merger
  // for each relation keeps them apart), in the order of their first rows.
  void WriteTo(EdgeSpool& spool) const;
  void WriteTo(RelationEdges& relations, uint32_t relation) const;
  // The distinct pairs, and the bytes held for them (for the benchmark).
  size_t pairs() const { return count_; }
  size_t bytes() const;

  // Room for `edges` edges before the first Take, when at most that many are to come: the memory
  // is taken only as the edges fill it, and growing then moves no pages.
  void Reserve(size_t edges);
  // Keeps the `line` of each pair's first record from now on (before the first Take), for
  // FirstLine.
  void KeepFirstLines() { keep_lines_ = true; }
  int64_t FirstLine(uint32_t index) const { return first_lines_[index]; }
  const std::vector<int64_t>& FirstLines() const { return first_lines_; }
  // The merged edge `index` (from 0, in the order of first rows) as WriteTo writes it; its value
  // may lie in `value`, which must outlive the record's use.
  EdgeRecord RecordAt(uint32_t index, std::string& value) const;

 private:
  // What a merging row reads and changes, apart from what only writing reads (Texts), so that a
  // row touches 24 bytes at random.
  struct Edge {
    uint32_t from;
    uint32_t to;
    uint64_t rows : 63;
    uint64_t integer : 1;  // `whole` holds the value, else `real`
    // The first row's weight, then the rows' sum or maximum (sum and max only).
    union {
      int64_t whole;
      double real;
    };
  };
  struct Texts {
    size_t at;  // the first row's weight, then its line information, in text_
    uint32_t weight_size;
    uint32_t info_size;
  };
  // The edges and their texts lie in blocks of pages whose pages move when they grow (GrowPages),
  // so that growing copies nothing and holds no second copy; the edges and the table of slots are
  // marked for huge pages, which takes most page-table walks off the random accesses.
  static constexpr size_t kFirstEdges = size_t{1} << 16;

  uint64_t Key(uint32_t from, uint32_t to) const;
  static uint64_t Hash(uint64_t key);
  // A slot holds the high half of its pair's hash, then 1 + the index of its edge; 0: free.
  static constexpr uint64_t kIndexBits = 0xFFFFFFFF;
  Edge& At(uint32_t index) { return reinterpret_cast<Edge*>(edges_.get())[index]; }
  const Edge& At(uint32_t index) const {
    return reinterpret_cast<const Edge*>(edges_.get())[index];
  }
  uint64_t* Slots() const { return reinterpret_cast<uint64_t*>(slots_.get()); }
  Texts& TextsAt(uint32_t index) { return reinterpret_cast<Texts*>(texts_.get())[index]; }
  const Texts& TextsAt(uint32_t index) const {
    return reinterpret_cast<const Texts*>(texts_.get())[index];
  }
  void Add(const EdgeRecord& record, uint64_t key, uint64_t hash);
  void Grow();

  DuplicatePolicy policy_;
  bool unordered_;
  PageBlock slots_;
  size_t slot_count_;
  int shift_;  // 64 less the number of bits of the table's size
  PageBlock edges_;
  PageBlock texts_;
  size_t capacity_ = 0;  // edges that edges_ and texts_ hold
  uint32_t count_ = 0;
  std::string text_;
  int64_t merged_ = 0;
  bool keep_lines_ = false;
  std::vector<int64_t> first_lines_;  // with keep_lines_
};

}  // namespace tabulink
