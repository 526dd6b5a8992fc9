// SPDX-License-Identifier: MIT
#include "engine/pair_shards.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <queue>
#include <string>
#include <utility>

#include "engine/edge_spool.h"
#include "engine/pajek_writer.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

// A row's place in the table: its chunk, and its record's place in the chunk's spool.
uint64_t Position(size_t chunk, uint32_t record) { return uint64_t{chunk} << 32 | record; }

// The shard of a pair of merged numbers, by other bits than the merger's own table takes, so that
// a shard's pairs still spread over its table.
size_t ShardOf(uint32_t from, uint32_t to, bool unordered, size_t shards) {
  if (unordered && to < from) std::swap(from, to);
  uint64_t key = uint64_t{from} << 32 | to;
  key = (key ^ (key >> 31)) * 0xBF58476D1CE4E5B9;
  key ^= key >> 29;
  return static_cast<size_t>(((key & 0xFFFFFFFF) * shards) >> 32);
}

// The rows of one shard in table order, handed to its merger a batch at a time; the batch keeps
// copies of the texts, which the spool's reader overwrites, and maps the chunk's vertex numbers
// to the merged ones for the whole batch at once, so that the lookups' cache misses overlap.
class ShardBatch {
 public:
  explicit ShardBatch(EdgeMerger& merger) : merger_(merger) { texts_.reserve(kRows * 8); }

  // The maps of the chunk whose rows come next (after a Flush).
  void Maps(const uint32_t* from_map, const uint32_t* to_map) {
    from_map_ = from_map;
    to_map_ = to_map;
  }

  // A row of the chunk, its numbers within the maps.
  void Add(const EdgeRecord& edge, int64_t position) {
    EdgeRecord& record = records_[rows_];
    record.from = edge.from;
    record.to = edge.to;
    record.has_value = edge.has_value;
    record.line = position;
    starts_[rows_] = texts_.size();
    value_sizes_[rows_] = edge.value.size();
    texts_ += edge.value;
    texts_ += edge.info;
    if (++rows_ == kRows) Flush();
  }

  void Flush() {
    for (size_t i = 0; i < rows_; ++i) {
      __builtin_prefetch(from_map_ + records_[i].from - 1);
      __builtin_prefetch(to_map_ + records_[i].to - 1);
    }
    for (size_t i = 0; i < rows_; ++i) {
      records_[i].from = from_map_[records_[i].from - 1];
      records_[i].to = to_map_[records_[i].to - 1];
    }
    starts_[rows_] = texts_.size();
    for (size_t i = 0; i < rows_; ++i) {
      const std::string_view text(texts_.data() + starts_[i], starts_[i + 1] - starts_[i]);
      records_[i].value = text.substr(0, value_sizes_[i]);
      records_[i].info = text.substr(value_sizes_[i]);
    }
    merger_.Take(records_, rows_);
    rows_ = 0;
    texts_.clear();
  }

 private:
  static constexpr size_t kRows = 256;
  EdgeMerger& merger_;
  const uint32_t* from_map_ = nullptr;
  const uint32_t* to_map_ = nullptr;
  EdgeRecord records_[kRows];
  size_t starts_[kRows + 1];
  size_t value_sizes_[kRows];
  size_t rows_ = 0;
  std::string texts_;
};

}  // namespace

PairShards::PairShards(const std::vector<std::unique_ptr<NetworkParts>>& chunks,
                       const ChunkMerge& first, const ChunkMerge& targets, DuplicatePolicy policy,
                       bool unordered, const Scheduler& scheduler) {
  const size_t count = static_cast<size_t>(std::max(scheduler.threads(), 1));
  for (size_t s = 0; s < count; ++s) {
    shards_.push_back(std::make_unique<EdgeMerger>(policy, unordered));
    shards_.back()->KeepFirstLines();
  }
  // Each chunk's rows dealt to the shards once, a byte a row, with the size of each record in the
  // spool (0: 256 bytes or more), so that a shard passes over the rows of the others without
  // looking up their numbers, a stretch of them at a time.
  std::vector<std::vector<uint8_t>> shard_of(chunks.size());
  std::vector<std::vector<uint8_t>> sizes(chunks.size());
  scheduler.Run(chunks.size(), [&](size_t c) {
    const EdgeSpool& spool = chunks[c]->edges;
    const std::vector<uint32_t>& from_map = first.Map(c);
    const std::vector<uint32_t>& to_map = targets.Map(c);
    std::vector<uint8_t>& shard = shard_of[c];
    shard.resize(static_cast<size_t>(spool.count()));
    sizes[c].resize(shard.size());
    EdgeSpool::SharedBytes bytes(spool);
    EdgeSpool::Reader records(bytes);
    EdgeRecord edge;
    size_t record = 0;
    for (uint64_t at = 0; records.Next(edge); ++record) {
      if (edge.from < 1 || edge.from > from_map.size() || edge.to < 1 || edge.to > to_map.size() ||
          record == shard.size()) {
        throw RunError(ErrorKind::kDamagedTemporary);
      }
      shard[record] = static_cast<uint8_t>(
          ShardOf(from_map[edge.from - 1], to_map[edge.to - 1], unordered, count));
      const uint64_t size = records.position() - std::exchange(at, records.position());
      sizes[c][record] = size < 256 ? static_cast<uint8_t>(size) : 0;
    }
    if (record != shard.size()) throw RunError(ErrorKind::kDamagedTemporary);
  });
  std::atomic<bool> beyond_range{false};
  scheduler.Run(count, [&](size_t s) {
    EdgeMerger& merger = *shards_[s];
    // As many edges as the shard has rows, at most: room for them saves moving the edges' pages
    // as they grow, which holds up every thread's page faults meanwhile.
    size_t rows = 0;
    for (const std::vector<uint8_t>& shard : shard_of) {
      rows += static_cast<size_t>(std::count(shard.begin(), shard.end(), static_cast<uint8_t>(s)));
    }
    merger.Reserve(rows);
    ShardBatch batch(merger);
    if (chunks.empty()) return;
    // One reader for every chunk's spool in turn, its buffer made once.
    EdgeSpool::SharedBytes bytes(chunks[0]->edges);
    EdgeSpool::Reader records(bytes);
    try {
      for (size_t c = 0; c < chunks.size() && !beyond_range.load(std::memory_order_relaxed); ++c) {
        batch.Maps(first.Map(c).data(), targets.Map(c).data());
        const uint8_t* const shard = shard_of[c].data();
        const uint8_t* const size = sizes[c].data();
        const size_t count_of_chunk = shard_of[c].size();
        bytes.Open(chunks[c]->edges);
        records.Restart();
        EdgeRecord edge;
        // The spool reads back as the dealing read it: as many records, within the maps.
        for (size_t record = 0; record < count_of_chunk; ++record) {
          // The other shards' records up to this shard's next one, passed over at once unless
          // one of them is long.
          const size_t next = static_cast<size_t>(
              std::find(shard + record, shard + count_of_chunk, static_cast<uint8_t>(s)) - shard);
          if (std::find(size + record, size + next, uint8_t{0}) == size + next) {
            records.SkipBytes(std::accumulate(size + record, size + next, uint64_t{0}));
          } else {
            for (size_t r = record; r < next; ++r) {
              if (!records.Skip()) throw RunError(ErrorKind::kDamagedTemporary);
            }
          }
          record = next;
          if (record == count_of_chunk) break;
          if (!records.Next(edge)) throw RunError(ErrorKind::kDamagedTemporary);
          batch.Add(edge, static_cast<int64_t>(Position(c, static_cast<uint32_t>(record))));
        }
        batch.Flush();
      }
    } catch (const RunError& error) {
      // A sum beyond the range of a double, met here at a record's position, not at its line.
      if (error.kind() != ErrorKind::kBadRow) throw;
      beyond_range.store(true, std::memory_order_relaxed);
    }
  });
  complete_ = !beyond_range.load();
  for (const auto& merger : shards_) {
    pairs_ += static_cast<int64_t>(merger->pairs());
    merged_ += merger->merged();
  }
}

PairShards::~PairShards() = default;

template <class Line>
void PairShards::ForEachOfChunk(size_t chunk, Line&& line) const {
  // Each shard's pairs of the chunk lie together in the order of their first rows: the shards'
  // runs merged by those positions.
  struct Run {
    int64_t position;
    uint32_t shard;
    uint32_t at;
    uint32_t end;
  };
  const auto later = [](const Run& a, const Run& b) { return a.position > b.position; };
  std::priority_queue<Run, std::vector<Run>, decltype(later)> runs(later);
  const auto begin = static_cast<int64_t>(Position(chunk, 0));
  const auto end = static_cast<int64_t>(Position(chunk + 1, 0));
  for (size_t s = 0; s < shards_.size(); ++s) {
    const std::vector<int64_t>& lines = shards_[s]->FirstLines();
    const auto from = std::lower_bound(lines.begin(), lines.end(), begin);
    const auto to = std::lower_bound(from, lines.end(), end);
    if (from == to) continue;
    runs.push({*from, static_cast<uint32_t>(s), static_cast<uint32_t>(from - lines.begin()),
               static_cast<uint32_t>(to - lines.begin())});
  }
  std::string value;
  while (!runs.empty()) {
    Run run = runs.top();
    runs.pop();
    const EdgeMerger& merger = *shards_[run.shard];
    line(merger.RecordAt(run.at, value));
    if (++run.at < run.end) {
      run.position = merger.FirstLine(run.at);
      runs.push(run);
    }
  }
}

void PairShards::WriteChunkLines(size_t chunk, uint64_t shift, BufferedWriter& out) const {
  PajekWriter pajek(out);
  ForEachOfChunk(chunk, [&pajek, shift](const EdgeRecord& edge) {
    pajek.EdgeLine(edge.from, edge.to + shift, edge);
  });
}

}  // namespace tabulink
