// SPDX-License-Identifier: MIT
// The names of several chunks of a table, numbered apart by VertexDictionary objects, merged into
// the numbering that one dictionary would have given the whole table: a name's number comes from
// its first appearance in the first chunk that has it, and that chunk's spelling is its label. A
// dictionary may number several chunks one after another (a thread's, in table order): a chunk is
// then the stretch of its vertices that were new to it in that chunk. The merge runs on threads:
// the names are dealt into shards by their hash, each shard visits the chunks in order, and sums
// over the chunks' new names give the numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/scheduler.h"
#include "engine/vertex_dictionary.h"

namespace tabulink {

// A chunk: the vertices of `names` after `begin` up to `end` (marks of that dictionary). Chunks
// of one dictionary follow each other in table order, without gaps from its first vertex on.
struct MergeChunk {
  const VertexDictionary* names = nullptr;
  VertexDictionary::Mark begin;
  VertexDictionary::Mark end;
};

class ChunkMerge {
 public:
  // `chunks` in table order; the dictionaries must outlive the merge and match names in the same
  // way.
  ChunkMerge(const std::vector<MergeChunk>& chunks, NameFolding folding,
             const Scheduler& scheduler);
  // Each dictionary a chunk of its own, in table order.
  ChunkMerge(const std::vector<const VertexDictionary*>& chunks, NameFolding folding,
             const Scheduler& scheduler);

  // The number of distinct names in all chunks.
  uint32_t size() const { return count_; }
  // Global(c, n): the merged number (from 1) of vertex n of chunk c's dictionary, for a vertex of
  // chunk c or of a chunk before it that shares the dictionary.
  uint32_t Global(size_t chunk, uint32_t local) const { return Map(chunk)[local - 1]; }
  // Global(c, n) for every n of chunk c's dictionary, at [n - 1].
  const std::vector<uint32_t>& Map(size_t chunk) const { return maps_[dictionary_of_[chunk]]; }
  // The merged numbers of chunk c's names that no earlier chunk has, which are the numbers
  // first(c) + 1 ... first(c + 1), given to its names in its own order.
  uint32_t FirstBefore(size_t chunk) const { return bases_[chunk]; }
  // True when vertex n of chunk c is the first appearance of its name.
  bool IsNew(size_t chunk, uint32_t local) const { return Global(chunk, local) > bases_[chunk]; }

 private:
  std::vector<size_t> dictionary_of_;        // by chunk
  std::vector<std::vector<uint32_t>> maps_;  // by dictionary
  std::vector<uint32_t> bases_;  // bases_[c]: the names of chunks before c; one more at the end
  uint32_t count_ = 0;
};

}  // namespace tabulink
