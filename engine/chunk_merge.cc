// SPDX-License-Identifier: MIT
#include "engine/chunk_merge.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "engine/ascii_case.h"
#include "engine/platform/page_memory.h"

namespace tabulink {
namespace {

// Enough shards that a shard's table stays in a core's own cache for tables of millions of names.
constexpr size_t kShards = 4096;
constexpr uint64_t kNoOwner = UINT64_MAX;

uint64_t Owner(size_t chunk, uint32_t local) { return uint64_t{chunk} << 32 | local; }

// A name of a chunk as a shard takes it; once the shard has taken it, `key` is its owner.
struct ShardName {
  uint64_t key;  // the name's hash, then Owner(chunk, local) of its first appearance
  const char* label;
  uint32_t size;
  uint32_t local;
};

// One chunk's names for the merge, dealt to the shards in order: shard s takes
// names[starts[s]] .. names[starts[s + 1] - 1], whose labels are copied in the same order into
// `text`, so that a shard reads its names and their labels in one stretch each. One block of
// each a chunk, so that the threads do not queue for the allocator.
struct ChunkNames {
  ShardName* names = nullptr;
  char* text = nullptr;
  PageBlock memory;  // of both: in huge pages where the system has them, faulted a few at a time
  std::vector<uint32_t> starts;
};

size_t ShardOf(uint64_t hash) { return static_cast<size_t>(hash & (kShards - 1)); }

// A shard's table: a name's first appearance, by the name's hash.
struct Slot {
  uint64_t hash;
  uint64_t owner;  // kNoOwner: empty
  const char* label;
  size_t size;
};

}  // namespace

namespace {

std::vector<MergeChunk> Whole(const std::vector<const VertexDictionary*>& dictionaries) {
  std::vector<MergeChunk> chunks;
  for (const VertexDictionary* names : dictionaries) chunks.push_back({names, {}, names->End()});
  return chunks;
}

}  // namespace

ChunkMerge::ChunkMerge(const std::vector<const VertexDictionary*>& chunks, NameFolding folding,
                       const Scheduler& scheduler)
    : ChunkMerge(Whole(chunks), folding, scheduler) {}

ChunkMerge::ChunkMerge(const std::vector<MergeChunk>& chunks, NameFolding folding,
                       const Scheduler& scheduler)
    : dictionary_of_(chunks.size()), bases_(chunks.size() + 1, 0) {
  const size_t count = chunks.size();
  // The dictionaries in the order of their first chunks; each has its owners and its map.
  std::vector<const VertexDictionary*> dictionaries;
  for (size_t c = 0; c < count; ++c) {
    const auto known = std::find(dictionaries.begin(), dictionaries.end(), chunks[c].names);
    dictionary_of_[c] = static_cast<size_t>(known - dictionaries.begin());
    if (known == dictionaries.end()) dictionaries.push_back(chunks[c].names);
  }
  // Every vertex of a dictionary is in one of its chunks.
  std::vector<uint32_t> covered(dictionaries.size(), 0);
  for (size_t c = 0; c < count; ++c) {
    uint32_t& end = covered[dictionary_of_[c]];
    if (chunks[c].begin.count != end || chunks[c].end.count < end) {
      throw std::invalid_argument("chunks out of order");
    }
    end = chunks[c].end.count;
  }
  for (size_t d = 0; d < dictionaries.size(); ++d) {
    if (covered[d] != dictionaries[d]->size()) throw std::invalid_argument("chunks with gaps");
  }
  // The first appearance of each name of a dictionary, as Owner(chunk, local).
  std::vector<PageBlock> owner_blocks(dictionaries.size());
  std::vector<uint64_t*> owners(dictionaries.size());
  maps_.resize(dictionaries.size());
  scheduler.Run(dictionaries.size(), [&](size_t d) {
    owner_blocks[d] = PageBlock(size_t{dictionaries[d]->size()} * sizeof(uint64_t));
    owners[d] = reinterpret_cast<uint64_t*>(owner_blocks[d].get());
    maps_[d].assign(dictionaries[d]->size(), 0);
  });
  std::vector<ChunkNames> names(count);
  scheduler.Run(count, [&](size_t c) {
    ChunkNames& chunk = names[c];
    const MergeChunk& part = chunks[c];
    const uint32_t first = part.begin.count;
    const uint32_t size = part.end.count - first;
    // Each name hashed once; counted by shard, then dealt.
    const std::unique_ptr<uint64_t[]> hashes(new uint64_t[size]);
    std::vector<uint32_t>& starts = chunk.starts;
    starts.assign(kShards + 1, 0);
    std::vector<size_t> text_starts(kShards + 1, 0);
    part.names->ForEachVertex(part.begin, part.end, [&](uint32_t local, std::string_view label) {
      const uint64_t hash = VertexDictionary::Hash(label);
      hashes[local - first - 1] = hash;
      ++starts[ShardOf(hash) + 1];
      text_starts[ShardOf(hash) + 1] += label.size();
    });
    for (size_t s = 0; s < kShards; ++s) {
      starts[s + 1] += starts[s];
      text_starts[s + 1] += text_starts[s];
    }
    std::vector<uint32_t> fill(starts.begin(), starts.end() - 1);
    std::vector<size_t> text_fill(text_starts.begin(), text_starts.end() - 1);
    const size_t names_bytes = size_t{size} * sizeof(ShardName);
    chunk.memory = PageBlock(names_bytes + text_starts[kShards]);
    chunk.names = reinterpret_cast<ShardName*>(chunk.memory.get());
    chunk.text = chunk.memory.get() + names_bytes;
    part.names->ForEachVertex(part.begin, part.end, [&](uint32_t local, std::string_view label) {
      const uint64_t hash = hashes[local - first - 1];
      const size_t shard = ShardOf(hash);
      char* const copy = chunk.text + text_fill[shard];
      if (!label.empty()) std::memcpy(copy, label.data(), label.size());
      text_fill[shard] += label.size();
      chunk.names[fill[shard]++] = {hash, copy, static_cast<uint32_t>(label.size()), local};
    });
  });

  const bool fold = folding == NameFolding::kAscii;
  // Each shard takes its names chunk by chunk in order, so the first chunk that has a name owns
  // it; a shard writes only the owners of its own names.
  // A worker's table is kept for its next shard. (One per worker, not thread_local: the
  // destructors of thread_local objects are unsafe at thread exit with the MinGW runtime.)
  std::vector<std::vector<Slot>> tables(scheduler.Workers(kShards));
  scheduler.RunOnWorkers(kShards, [&](size_t s, size_t worker) {
    size_t total = 0;
    for (const ChunkNames& chunk : names) total += chunk.starts[s + 1] - chunk.starts[s];
    if (total == 0) return;
    const size_t capacity = std::bit_ceil(2 * total);
    std::vector<Slot>& table = tables[worker];
    table.assign(capacity, Slot{0, kNoOwner, nullptr, 0});
    const size_t mask = capacity - 1;
    const auto home = [mask](uint64_t hash) { return static_cast<size_t>(hash >> 12) & mask; };
    for (size_t c = 0; c < count; ++c) {
      ChunkNames& chunk = names[c];
      ShardName* const shard = chunk.names + chunk.starts[s];
      const size_t size = chunk.starts[s + 1] - chunk.starts[s];
      for (size_t n = 0; n < size; ++n) {
        // The slot of a name a few ahead is fetched meanwhile.
        constexpr size_t kAhead = 8;
        if (n + kAhead < size) __builtin_prefetch(&table[home(shard[n + kAhead].key)]);
        ShardName& name = shard[n];
        const uint64_t hash = name.key;
        const std::string_view label(name.label, name.size);
        for (size_t at = home(hash);; at = (at + 1) & mask) {
          Slot& slot = table[at];
          if (slot.owner == kNoOwner) {
            slot = {hash, Owner(c, name.local), name.label, name.size};
            name.key = slot.owner;
            break;
          }
          if (slot.hash != hash) continue;
          const std::string_view other(slot.label, slot.size);
          // Most names come in the spelling they first came in.
          if (label == other || (fold && EqualFoldedAscii(label, other))) {
            name.key = slot.owner;
            break;
          }
        }
      }
    }
  });
  tables = {};
  // Every name's owner to its dictionary's list, then the chunks' copies go.
  scheduler.Run(count, [&](size_t c) {
    ChunkNames& chunk = names[c];
    uint64_t* const owner_of = owners[dictionary_of_[c]];
    const uint32_t size = chunks[c].end.count - chunks[c].begin.count;
    for (uint32_t n = 0; n < size; ++n) owner_of[chunk.names[n].local - 1] = chunk.names[n].key;
  });
  for (ChunkNames& chunk : names) chunk.memory = PageBlock();

  // The names each chunk brings first, and from their sums the numbers.
  std::vector<uint32_t> fresh(count, 0);
  scheduler.Run(count, [&](size_t c) {
    const uint64_t* const owner_of = owners[dictionary_of_[c]];
    uint32_t n = 0;
    for (uint32_t local = chunks[c].begin.count + 1; local <= chunks[c].end.count; ++local) {
      if (owner_of[local - 1] == Owner(c, local)) ++n;
    }
    fresh[c] = n;
  });
  for (size_t c = 0; c < count; ++c) {
    if (fresh[c] > UINT32_MAX - bases_[c]) throw std::bad_alloc();
    bases_[c + 1] = bases_[c] + fresh[c];
  }
  count_ = bases_[count];
  scheduler.Run(count, [&](size_t c) {
    const uint64_t* const owner_of = owners[dictionary_of_[c]];
    std::vector<uint32_t>& map = maps_[dictionary_of_[c]];
    uint32_t next = bases_[c];
    for (uint32_t local = chunks[c].begin.count + 1; local <= chunks[c].end.count; ++local) {
      if (owner_of[local - 1] == Owner(c, local)) map[local - 1] = ++next;
    }
  });
  // Names that an earlier chunk owns take its number, which is known by now.
  scheduler.Run(dictionaries.size(), [&](size_t d) {
    const uint64_t* const owner_of = owners[d];
    std::vector<uint32_t>& map = maps_[d];
    const auto size = static_cast<uint32_t>(map.size());
    const auto number_of = [this](uint64_t owner) -> uint32_t& {
      return maps_[dictionary_of_[owner >> 32]][(owner & UINT32_MAX) - 1];
    };
    for (uint32_t local = 1; local <= size; ++local) {
      // The owners' numbers lie at random in the other dictionaries' maps: fetched a few ahead.
      constexpr uint32_t kAhead = 16;
      if (local + kAhead <= size) __builtin_prefetch(&number_of(owner_of[local + kAhead - 1]));
      if (map[local - 1] == 0) map[local - 1] = number_of(owner_of[local - 1]);
    }
  });
}

}  // namespace tabulink
