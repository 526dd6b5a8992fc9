// SPDX-License-Identifier: MIT
// Duplicate pairs merged after the parallel row pass (--duplicates). The chunks' spools hold every
// row's edge in the chunk's own numbering; once the names are merged (chunk_merge.h), the pairs are
// dealt by the hash of their merged numbers into as many shards as there are threads. Each shard
// reads every chunk's spool in table order and merges the rows of its own pairs with one
// EdgeMerger, so that a pair's rows meet it one by one in the order of one pass: sums and maxima
// are folded row by row exactly as the one-thread merger folds them, doubles included. The merged
// edges are written in the order of their first rows, which the shards keep as positions (the
// chunk and the row's place in its spool).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/buffered_writer.h"
#include "engine/chunk_merge.h"
#include "engine/edge_merger.h"
#include "engine/network_parts.h"
#include "engine/run_options.h"
#include "engine/scheduler.h"

namespace tabulink {

class PairShards {
 public:
  // Merges the edges of `chunks` (in table order, their spools ended: EdgeSpool::EndWriting)
  // numbered by `first` and, for the second cells, `targets`. `unordered`: a pair and its reverse
  // are one pair.
  PairShards(const std::vector<std::unique_ptr<NetworkParts>>& chunks, const ChunkMerge& first,
             const ChunkMerge& targets, DuplicatePolicy policy, bool unordered,
             const Scheduler& scheduler);
  ~PairShards();

  // False when a sum went beyond the range of a double: the one-thread pass must then read the
  // table, which names the row where it happened (and any error before it). Nothing else is valid.
  bool complete() const { return complete_; }
  int64_t pairs() const { return pairs_; }
  int64_t merged() const { return merged_; }

  // Writes the edge lines of the pairs whose first row lies in chunk `chunk`, in the order of their
  // first rows; `shift` is added to the second vertex's number.
  void WriteChunkLines(size_t chunk, uint64_t shift, BufferedWriter& out) const;

 private:
  // Calls line(record) for the merged edges of chunk `chunk`, in order.
  template <class Line>
  void ForEachOfChunk(size_t chunk, Line&& line) const;

  std::vector<std::unique_ptr<EdgeMerger>> shards_;
  bool complete_ = true;
  int64_t pairs_ = 0;
  int64_t merged_ = 0;
};

}  // namespace tabulink
