// SPDX-License-Identifier: MIT
// The names of several chunks of a table, each numbered on its own by a VertexDictionary, merged
// into the numbering that one dictionary would have given the whole table: a name's number comes
// from its first appearance in the first chunk that has it, and that chunk's spelling is its
// label. The merge runs on threads: the names are dealt into shards by their hash, each shard
// visits the chunks in order, and sums over the chunks' new names give the numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/scheduler.h"
#include "engine/vertex_dictionary.h"

namespace tabulink {

class ChunkMerge {
 public:
  // `chunks` in table order; they must outlive the merge and match names in the same way.
  ChunkMerge(const std::vector<const VertexDictionary*>& chunks, NameFolding folding,
             const Scheduler& scheduler);

  // The number of distinct names in all chunks.
  uint32_t size() const { return count_; }
  // Global(c, n): the number of chunk c's vertex n (both from 1) in the merged numbering.
  uint32_t Global(size_t chunk, uint32_t local) const { return maps_[chunk][local - 1]; }
  const std::vector<uint32_t>& Map(size_t chunk) const { return maps_[chunk]; }
  // The merged numbers of chunk c's names that no earlier chunk has, which are the numbers
  // first(c) + 1 ... first(c + 1), given to its names in its own order.
  uint32_t FirstBefore(size_t chunk) const { return bases_[chunk]; }
  // True when chunk c's vertex n is the first appearance of its name.
  bool IsNew(size_t chunk, uint32_t local) const { return maps_[chunk][local - 1] > bases_[chunk]; }

 private:
  std::vector<std::vector<uint32_t>> maps_;
  std::vector<uint32_t> bases_;  // bases_[c]: the names of chunks before c; one more at the end
  uint32_t count_ = 0;
};

}  // namespace tabulink
