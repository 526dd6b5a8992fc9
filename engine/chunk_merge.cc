// SPDX-License-Identifier: MIT
#include "engine/chunk_merge.h"

#include <algorithm>
#include <bit>
#include <memory>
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

// One chunk's names for the merge, dealt to the shards in order: shard s takes
// names[starts[s]] .. names[starts[s + 1] - 1]. One block a chunk, so that the threads do not
// queue for the allocator.
struct ChunkNames {
  std::unique_ptr<ShardName[]> names;
  std::vector<uint32_t> starts;
  std::vector<uint64_t> owners;  // the first appearance of each name, as Owner(chunk, local)
};

size_t ShardOf(uint64_t hash) { return static_cast<size_t>(hash & (kShards - 1)); }

// A shard's table: a name's first appearance, by the name's hash.
struct Slot {
  uint64_t hash;
  uint64_t owner;  // kNoOwner: empty
  const char* label;
  uint64_t size;
};

}  // namespace

ChunkMerge::ChunkMerge(const std::vector<const VertexDictionary*>& chunks, NameFolding folding,
                       const Scheduler& scheduler)
    : maps_(chunks.size()), bases_(chunks.size() + 1, 0) {
  const size_t count = chunks.size();
  std::vector<ChunkNames> names(count);
  scheduler.Run(count, [&](size_t c) {
    ChunkNames& chunk = names[c];
    const uint32_t size = chunks[c]->size();
    // Each name hashed once; counted by shard, then dealt.
    const std::unique_ptr<uint64_t[]> hashes(new uint64_t[size]);
    std::vector<uint32_t>& starts = chunk.starts;
    starts.assign(kShards + 1, 0);
    chunks[c]->ForEachVertex([&](uint32_t local, std::string_view label) {
      const uint64_t hash = VertexDictionary::Hash(label);
      hashes[local - 1] = hash;
      ++starts[ShardOf(hash) + 1];
    });
    for (size_t s = 0; s < kShards; ++s) starts[s + 1] += starts[s];
    std::vector<uint32_t> fill(starts.begin(), starts.end() - 1);
    chunk.names.reset(new ShardName[size]);
    chunks[c]->ForEachVertex([&](uint32_t local, std::string_view label) {
      const uint64_t hash = hashes[local - 1];
      chunk.names[fill[ShardOf(hash)]++] = {hash, label.data(),
                                            static_cast<uint32_t>(label.size()), local};
    });
    chunk.owners.assign(size, kNoOwner);
  });

  const bool fold = folding == NameFolding::kAscii;
  // Each shard takes its names chunk by chunk in order, so the first chunk that has a name owns
  // it; a shard writes only the owners of its own names.
  scheduler.Run(kShards, [&](size_t s) {
    size_t total = 0;
    for (const ChunkNames& chunk : names) total += chunk.starts[s + 1] - chunk.starts[s];
    if (total == 0) return;
    const size_t capacity = std::bit_ceil(2 * total);
    // A thread's table is kept for its next shard.
    thread_local std::vector<Slot> table;
    table.assign(capacity, Slot{0, kNoOwner, nullptr, 0});
    const size_t mask = capacity - 1;
    const auto home = [mask](uint64_t hash) { return static_cast<size_t>(hash >> 12) & mask; };
    for (size_t c = 0; c < count; ++c) {
      ChunkNames& chunk = names[c];
      const ShardName* const shard = chunk.names.get() + chunk.starts[s];
      const size_t size = chunk.starts[s + 1] - chunk.starts[s];
      for (size_t n = 0; n < size; ++n) {
        // A name a few ahead whose hash is in the table already will compare its label with the
        // slot's: both labels, which lie in the chunks' own orders, are fetched meanwhile.
        constexpr size_t kAhead = 8;
        if (n + kAhead < size) {
          const ShardName& ahead = shard[n + kAhead];
          const Slot& slot = table[home(ahead.hash)];
          if (slot.owner != kNoOwner && slot.hash == ahead.hash) {
            __builtin_prefetch(ahead.label);
            __builtin_prefetch(slot.label);
          }
        }
        const ShardName& name = shard[n];
        const uint64_t hash = name.hash;
        const std::string_view label(name.label, name.size);
        const uint32_t local = name.local;
        for (size_t at = home(hash);; at = (at + 1) & mask) {
          Slot& slot = table[at];
          if (slot.owner == kNoOwner) {
            slot = {hash, Owner(c, local), name.label, name.size};
            chunk.owners[local - 1] = slot.owner;
            break;
          }
          if (slot.hash != hash) continue;
          const std::string_view other(slot.label, slot.size);
          if (fold ? EqualFoldedAscii(label, other) : label == other) {
            chunk.owners[local - 1] = slot.owner;
            break;
          }
        }
      }
    }
  });
  for (ChunkNames& chunk : names) chunk.names.reset();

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
    const auto size = static_cast<uint32_t>(map.size());
    for (uint32_t local = 1; local <= size; ++local) {
      // The owners' numbers lie at random in the other chunks' maps: fetched a few names ahead.
      constexpr uint32_t kAhead = 16;
      if (local + kAhead <= size) {
        const uint64_t ahead = chunk.owners[local + kAhead - 1];
        __builtin_prefetch(&maps_[ahead >> 32][(ahead & UINT32_MAX) - 1]);
      }
      const uint64_t owner = chunk.owners[local - 1];
      if (owner != Owner(c, local)) {
        map[local - 1] = maps_[owner >> 32][(owner & UINT32_MAX) - 1];
      }
    }
  });
}

}  // namespace tabulink
