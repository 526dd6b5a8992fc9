// SPDX-License-Identifier: MIT
#include "engine/chunk_merge.h"

#include <algorithm>
#include <bit>
#include <new>

#include "engine/ascii_case.h"

namespace tabulink {
namespace {

// Enough shards that a shard's table stays in a core's own cache for tables of millions of names.
constexpr size_t kShards = 4096;
constexpr uint64_t kNoOwner = UINT64_MAX;

uint64_t Owner(size_t chunk, uint32_t local) { return uint64_t{chunk} << 32 | local; }

// A name of a chunk as a shard takes it.
struct ShardName {
  uint64_t hash;
  const char* label;
  uint32_t size;
  uint32_t local;
};

// One chunk's names for the merge: its names dealt to the shards in order.
struct ChunkNames {
  std::vector<std::vector<ShardName>> shards;
  std::vector<uint64_t> owners;  // the first appearance of each name, as Owner(chunk, local)
};

size_t ShardOf(uint64_t hash) { return static_cast<size_t>(hash & (kShards - 1)); }

}  // namespace

ChunkMerge::ChunkMerge(const std::vector<const VertexDictionary*>& chunks, NameFolding folding,
                       const Scheduler& scheduler)
    : maps_(chunks.size()), bases_(chunks.size() + 1, 0) {
  const size_t count = chunks.size();
  std::vector<ChunkNames> names(count);
  scheduler.Run(count, [&](size_t c) {
    ChunkNames& chunk = names[c];
    const uint32_t size = chunks[c]->size();
    chunk.shards.resize(kShards);
    // The shards' lists take just their names: hashed once to count them, once to fill them.
    std::vector<uint32_t> counts(kShards, 0);
    chunks[c]->ForEachVertex([&](uint32_t, std::string_view label) {
      ++counts[ShardOf(VertexDictionary::Hash(label))];
    });
    for (size_t s = 0; s < kShards; ++s) chunk.shards[s].reserve(counts[s]);
    chunks[c]->ForEachVertex([&](uint32_t local, std::string_view label) {
      const uint64_t hash = VertexDictionary::Hash(label);
      chunk.shards[ShardOf(hash)].push_back(
          {hash, label.data(), static_cast<uint32_t>(label.size()), local});
    });
    chunk.owners.assign(size, kNoOwner);
  });

  const bool fold = folding == NameFolding::kAscii;
  // Each shard takes its names chunk by chunk in order, so the first chunk that has a name owns
  // it; a shard writes only the owners of its own names.
  scheduler.Run(kShards, [&](size_t s) {
    size_t total = 0;
    for (const ChunkNames& chunk : names) total += chunk.shards[s].size();
    if (total == 0) return;
    struct Slot {
      uint64_t hash;
      uint64_t owner;  // kNoOwner: empty
      std::string_view label;
    };
    const size_t capacity = std::bit_ceil(2 * total);
    std::vector<Slot> table(capacity, Slot{0, kNoOwner, {}});
    const size_t mask = capacity - 1;
    for (size_t c = 0; c < count; ++c) {
      ChunkNames& chunk = names[c];
      const std::vector<ShardName>& shard = chunk.shards[s];
      for (size_t n = 0; n < shard.size(); ++n) {
        // The slot of a name a few ahead is fetched meanwhile.
        constexpr size_t kAhead = 8;
        if (n + kAhead < shard.size()) {
          __builtin_prefetch(&table[(shard[n + kAhead].hash >> 12) & mask]);
        }
        const ShardName& name = shard[n];
        const uint64_t hash = name.hash;
        const std::string_view label(name.label, name.size);
        const uint32_t local = name.local;
        for (size_t at = (hash >> 12) & mask;; at = (at + 1) & mask) {
          Slot& slot = table[at];
          if (slot.owner == kNoOwner) {
            slot = {hash, Owner(c, local), label};
            chunk.owners[local - 1] = slot.owner;
            break;
          }
          if (slot.hash != hash) continue;
          const std::string_view other = slot.label;
          if (fold ? EqualFoldedAscii(label, other) : label == other) {
            chunk.owners[local - 1] = slot.owner;
            break;
          }
        }
      }
      std::vector<ShardName>().swap(chunk.shards[s]);
    }
  });

  // The names each chunk brings first, and from their sums the numbers.
  std::vector<uint32_t> fresh(count, 0);
  scheduler.Run(count, [&](size_t c) {
    const ChunkNames& chunk = names[c];
    uint32_t n = 0;
    for (uint32_t local = 1; local <= chunk.owners.size(); ++local) {
      if (chunk.owners[local - 1] == Owner(c, local)) ++n;
    }
    fresh[c] = n;
  });
  for (size_t c = 0; c < count; ++c) {
    if (fresh[c] > UINT32_MAX - bases_[c]) throw std::bad_alloc();
    bases_[c + 1] = bases_[c] + fresh[c];
  }
  count_ = bases_[count];
  scheduler.Run(count, [&](size_t c) {
    const ChunkNames& chunk = names[c];
    std::vector<uint32_t>& map = maps_[c];
    map.resize(chunk.owners.size());
    uint32_t next = bases_[c];
    for (uint32_t local = 1; local <= map.size(); ++local) {
      if (chunk.owners[local - 1] == Owner(c, local)) map[local - 1] = ++next;
    }
  });
  // Names that an earlier chunk owns take its number, which is known by now.
  scheduler.Run(count, [&](size_t c) {
    const ChunkNames& chunk = names[c];
    std::vector<uint32_t>& map = maps_[c];
    for (uint32_t local = 1; local <= map.size(); ++local) {
      const uint64_t owner = chunk.owners[local - 1];
      if (owner != Owner(c, local)) {
        map[local - 1] = maps_[owner >> 32][(owner & UINT32_MAX) - 1];
      }
    }
  });
}

}  // namespace tabulink
