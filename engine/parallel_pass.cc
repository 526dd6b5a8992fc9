// SPDX-License-Identifier: MIT
#include "engine/parallel_pass.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "engine/buffered_writer.h"
#include "engine/byte_sink.h"
#include "engine/file_io.h"
#include "engine/pajek_writer.h"
#include "engine/run_error.h"
#include "engine/table_reader.h"
#include "engine/text_encoding.h"
#include "engine/text_sources.h"

namespace tabulink {
namespace {

// The rows and bytes of all ranges read so far, told to the feedback by one thread at a time;
// a thread that finds another one telling goes on with its rows.
class SharedProgress {
 public:
  explicit SharedProgress(RunFeedback& feedback) : feedback_(feedback) {}

  void AddBytes(uint64_t bytes) { bytes_.fetch_add(bytes, std::memory_order_relaxed); }
  void AddRows(int64_t rows) {
    rows_.fetch_add(rows, std::memory_order_relaxed);
    const std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
    if (!hold.owns_lock()) return;
    const int64_t now = rows_.load(std::memory_order_relaxed);
    if (now <= told_) return;
    told_ = now;
    feedback_.InputBytesRead(bytes_.load(std::memory_order_relaxed));
    feedback_.RowsRead(now, false);
  }

 private:
  RunFeedback& feedback_;
  std::atomic<uint64_t> bytes_{0};
  std::atomic<int64_t> rows_{0};
  std::mutex lock_;
  int64_t told_ = 0;
};

// The bytes of a range, counted into the shared progress as they are read.
class CountedRange : public ByteSource {
 public:
  CountedRange(PositionalSource& source, const TableRange& range, SharedProgress& progress)
      : range_(source, range.begin, range.end), progress_(progress) {}
  size_t Read(char* buffer, size_t size) override {
    const size_t got = range_.Read(buffer, size);
    progress_.AddBytes(got);
    return got;
  }

 private:
  RangeSource range_;
  SharedProgress& progress_;
};

// A range's feedback: its row counts go into the shared ones.
class RangeFeedback : public RunFeedback {
 public:
  explicit RangeFeedback(SharedProgress& progress) : progress_(progress) {}
  void RowsRead(int64_t rows, bool) override {
    if (rows > told_) progress_.AddRows(rows - std::exchange(told_, rows));
  }
  void AppendReportLine(std::string_view) override {}
  void SetStatusText(std::string_view) override {}
  void SetProgress(int) override {}
  void MessageBox(std::string_view) override {}
  void ErrorBox(std::string_view) override {}

 private:
  SharedProgress& progress_;
  int64_t told_ = 0;
};

// A range's side records: a value that fails there throws NeedsOnePass, as the range need not
// hold the vertex's first row in the table.
class RangeSide : public VertexObserver {
 public:
  explicit RangeSide(SideRecords& records) : records_(records) {}
  const std::vector<int64_t>& Columns() const override { return records_.Columns(); }
  void NewVertex(bool second_set, uint32_t number, bool by_second_cell,
                 const std::string_view* values, int64_t line) override {
    try {
      records_.NewVertex(second_set, number, by_second_cell, values, line);
    } catch (const RunError&) {
      throw NeedsOnePass{};
    }
  }

 private:
  SideRecords& records_;
};

// Writes at an offset of the output file and on from there.
class OffsetSink : public ByteSink {
 public:
  OffsetSink(Descriptor out, uint64_t offset, const std::string& name)
      : out_(out), offset_(offset), name_(name) {}
  void Write(const char* data, size_t size) override {
    out_.WriteAllAt(offset_, data, size, name_);
    // The disk takes these bytes while the other regions are formatted, not all at the sync.
    out_.StartWriteback(offset_, size);
    offset_ += size;
  }
  uint64_t offset() const { return offset_; }

 private:
  Descriptor out_;
  uint64_t offset_;
  const std::string& name_;
};

uint64_t Digits(uint64_t value) {
  char digits[kLongestNumber];
  return PutDecimal(digits, value);
}

// One stretch of the network file: how it is written, and how long it is when that can be told
// before.
struct Region {
  std::function<uint64_t()> measure;
  std::function<void(BufferedWriter&)> write;
  uint64_t size = 0;  // measure()'s answer
};

// The lines' lengths as PajekWriter writes them.
uint64_t VertexLineSize(uint64_t number, std::string_view label) {
  return Digits(number) + 2 + label.size() + 1 + kLineEnd.size();
}

std::string Text(const std::function<void(PajekWriter&)>& write) {
  StringSink sink;
  BufferedWriter out(sink);
  PajekWriter pajek(out);
  write(pajek);
  out.Flush();
  return sink.bytes();
}

// Writes `regions` one after another from `offset`, each on a thread of its own.
void WriteRegionsAt(std::vector<Region>& regions, uint64_t offset, Descriptor out,
                    const std::string& name, const Scheduler& scheduler) {
  std::vector<uint64_t> starts(regions.size());
  for (size_t r = 0; r < regions.size(); ++r) {
    starts[r] = offset;
    offset += regions[r].size;
  }
  scheduler.Run(regions.size(), [&](size_t r) {
    if (regions[r].size == 0) return;
    OffsetSink sink(out, starts[r], name);
    BufferedWriter writer(sink);
    regions[r].write(writer);
    writer.Flush();
    // A region of another size than was counted would leave a gap or overwrite its neighbour.
    if (sink.offset() != starts[r] + regions[r].size) {
      throw RunError(ErrorKind::kDamagedTemporary);
    }
  });
}

// Where regions of sizes not known before go, one after another from an offset: a region's place
// is known once every region before it has been formatted, which they tell in turn.
class RegionPlaces {
 public:
  RegionPlaces(size_t count, uint64_t offset, size_t workers)
      : starts_(count + 1, offset), sizes_(count, kUnknown), waiting_(count), workers_(workers) {}

  // The start of `region`, when the regions before it are all formatted.
  std::optional<uint64_t> StartOf(size_t region) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (known_ < region) return std::nullopt;
    return starts_[region];
  }
  uint64_t End() const { return starts_.back(); }

  // A formatted region, which holds `buffered` bytes not yet written (all of it when it was not
  // placed): it tells its size, and returns the bytes of regions to write now, at their starts
  // (its own rest, and regions formatted before that waited for their places). A region that is
  // not placed waits with its bytes, its thread going on, unless as many wait as there are
  // threads: then its thread waits until its place is known.
  std::vector<std::pair<uint64_t, std::string>> Formatted(size_t region, uint64_t size,
                                                          std::string buffered) {
    std::vector<std::pair<uint64_t, std::string>> ready;
    {
      std::unique_lock<std::mutex> hold(lock_);
      // A region waits only for regions taken before it, which their threads are formatting.
      told_.wait(hold, [&] { return known_ == region || parked_ < workers_ || failed_; });
      if (failed_) return ready;  // the failure is told by its own region
      sizes_[region] = size;
      if (known_ != region) {
        waiting_[region] = std::move(buffered);
        ++parked_;
        return ready;
      }
      const uint64_t rest = starts_[region] + size - buffered.size();
      ready.emplace_back(rest, std::move(buffered));
      while (known_ < sizes_.size() && sizes_[known_] != kUnknown) {
        starts_[known_ + 1] = starts_[known_] + sizes_[known_];
        if (known_ != region) {
          --parked_;
          ready.emplace_back(starts_[known_], std::move(waiting_[known_]));
        }
        ++known_;
      }
    }
    told_.notify_all();
    return ready;
  }

  void Failed() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      failed_ = true;
    }
    told_.notify_all();
  }

 private:
  static constexpr uint64_t kUnknown = UINT64_MAX;
  std::mutex lock_;
  std::condition_variable told_;
  std::vector<uint64_t> starts_;  // starts_[0] ... starts_[known_] are known
  std::vector<uint64_t> sizes_;
  std::vector<std::string> waiting_;
  size_t known_ = 0;
  size_t parked_ = 0;
  size_t workers_;
  bool failed_ = false;
};

// A region's bytes: kept while its place is unknown, written at its place from when it is known.
class RegionSink : public ByteSink {
 public:
  RegionSink(RegionPlaces& places, size_t region, Descriptor out, const std::string& name)
      : places_(places), region_(region), out_(out), name_(name) {}

  void Write(const char* data, size_t size) override {
    if (!start_) {
      start_ = places_.StartOf(region_);
      if (start_ && !kept_.empty()) {
        WriteAt(*start_, kept_.data(), kept_.size());
        std::string().swap(kept_);
      }
    }
    if (start_) {
      WriteAt(*start_ + size_, data, size);
    } else {
      kept_.append(data, size);
    }
    size_ += size;
  }
  uint64_t size() const { return size_; }
  std::string TakeKept() { return std::move(kept_); }

  void WriteAt(uint64_t at, const char* data, size_t size) const {
    if (size == 0) return;
    out_.WriteAllAt(at, data, size, name_);
    // The disk takes these bytes while the other regions are formatted, not all at the sync.
    out_.StartWriteback(at, size);
  }

 private:
  RegionPlaces& places_;
  size_t region_;
  Descriptor out_;
  const std::string& name_;
  std::optional<uint64_t> start_;
  std::string kept_;
  uint64_t size_ = 0;
};

// Writes `regions`, whose sizes are not known before, one after another from `offset`, and
// returns where they end. A region is written at its place as it is formatted once the regions
// before it have all been formatted, and kept in memory until then; a region whose place is still
// unknown at its end waits in memory, and the thread that formats the last region before it writes
// it (RegionPlaces). The memory kept is that of regions formatted ahead of the first one not yet
// formatted.
uint64_t WriteRegionsInTurn(std::vector<Region>& regions, uint64_t offset, Descriptor out,
                            const std::string& name, const Scheduler& scheduler) {
  RegionPlaces places(regions.size(), offset, scheduler.Workers(regions.size()));
  scheduler.Run(regions.size(), [&](size_t r) {
    try {
      RegionSink sink(places, r, out, name);
      {
        BufferedWriter writer(sink);
        regions[r].write(writer);
        writer.Flush();
      }
      for (const auto& [start, bytes] : places.Formatted(r, sink.size(), sink.TakeKept())) {
        sink.WriteAt(start, bytes.data(), bytes.size());
      }
    } catch (...) {
      places.Failed();
      throw;
    }
  });
  return places.End();
}

}  // namespace

bool ParallelPassApplies(const RunOptions& options) {
  if (options.mode != RunMode::kCommandLine) return false;
  // Vertex tables number their rows first, relations keep an edge list each.
  if (options.vertices.any() || options.relations.column != 0) return false;
  if (options.layout.quotes == QuoteRule::kCsv && options.layout.separator.size() != 1) {
    return false;
  }
  return !options.layout.separator.empty();
}

SplitRule SplitRuleOf(const RunOptions& options) {
  return options.layout.quotes == QuoteRule::kCsv ? SplitRule::kCsv : SplitRule::kLines;
}

ChunkedNetwork ReadEdgesInParallel(PositionalSource& source, const TableSplit& split,
                                   const RunOptions& options, RunFeedback& feedback,
                                   const Scheduler& scheduler, bool check_utf8) {
  ChunkedNetwork network;
  network.two_mode = options.two_mode;
  const NameFolding folding =
      options.rules.active && !options.rules.fold ? NameFolding::kNone : NameFolding::kAscii;
  // The header and the top lines lie before the ranges.
  RunOptions range_options = options;
  range_options.rules.header_skipped = true;
  range_options.rules.range = true;
  range_options.top_lines = 0;
  // Duplicates are merged after the ranges, from their spools of every row.
  const bool merging = options.rules.active && options.rules.duplicates != DuplicatePolicy::kKeep;
  range_options.rules.duplicates = DuplicatePolicy::kKeep;
  SharedProgress progress(feedback);
  const size_t count = split.ranges.size();
  network.chunks.resize(count);
  // The ranges' side records, when a request takes a column.
  if (!options.side.empty()) {
    network.side =
        std::make_unique<SideRecords>(options.side, options.two_mode, options.input_path);
  }
  const bool side_values = network.side && !network.side->Columns().empty();
  std::vector<std::unique_ptr<SideRecords>> range_side(side_values ? count : 0);
  // Never asked in command-line mode, the only mode that takes this pass.
  struct NoQuestions : RunSettings {
    std::string InputFileName() override { return {}; }
    std::string OutputFileName() override { return {}; }
    std::string_view Separator() override { return {}; }
    int64_t FirstColumn() override { return 0; }
    int64_t SecondColumn() override { return 0; }
    int64_t Mode() override { return 0; }
    int64_t TopLinesToIgnore() override { return 0; }
    const EdgeFormat& EdgeRecordFormat() override { return format; }
    bool EmptyCellsAllowed() override { return true; }
    bool LoopsAllowed() override { return true; }
    bool Undirected() override { return true; }
    EdgeFormat format;
  };
  const int sets = options.two_mode ? 2 : 1;
  for (int set = 0; set < sets; ++set) {
    network.dictionaries[set].resize(scheduler.Workers(count));
    network.sets[set].resize(count);
  }
  // A thread's dictionaries start with room for the names of a few of its megabytes, so that
  // they do not begin with the small tables that a short table needs (each step a new table).
  const uint64_t table_bytes = count > 0 ? split.ranges.back().end - split.ranges.front().begin : 0;
  const uint64_t expected_names =
      std::min<uint64_t>(45000, table_bytes / scheduler.Workers(count) / 32);
  scheduler.RunOnWorkers(count, [&](size_t k, size_t worker) {
    const TableRange& range = split.ranges[k];
    auto parts = std::make_unique<NetworkParts>(options.two_mode, folding);
    // The thread's dictionaries number this range's names after those of its earlier ranges; the
    // range's parts hold them while it is read.
    VertexDictionary* held[2] = {&parts->first, parts->second.get()};
    struct Lend {
      VertexDictionary** held;
      VertexDictionary* own[2] = {nullptr, nullptr};
      ~Lend() {
        for (int set = 0; set < 2; ++set) {
          if (own[set] != nullptr) held[set]->Swap(*own[set]);
        }
      }
    } lend{held};
    for (int set = 0; set < sets; ++set) {
      std::unique_ptr<VertexDictionary>& own = network.dictionaries[set][worker];
      if (!own) own = std::make_unique<VertexDictionary>(folding, expected_names);
      held[set]->Swap(*own);
      lend.own[set] = own.get();
      network.sets[set][k] = {own.get(), held[set]->End(), {}};
    }
    parts->note_changed_labels = true;
    CountedRange bytes(source, range, progress);
    std::optional<DecodedSource> checked;
    if (check_utf8) checked.emplace(DecodedSource::Utf8Range(bytes, range.first_line));
    ReaderStart start;
    start.offset = range.begin;
    start.first_line = range.first_line;
    TableReader table(checked ? static_cast<ByteSource&>(*checked) : bytes, options.layout,
                      TableReader::kBlockSize, start);
    RangeFeedback range_feedback(progress);
    NoQuestions settings;
    std::optional<RangeSide> observer;
    if (side_values) {
      range_side[k] =
          std::make_unique<SideRecords>(options.side, options.two_mode, options.input_path);
      observer.emplace(*range_side[k]);
    }
    ReadEdges(table, range_options, settings, range_feedback, 0, *parts,
              observer ? &*observer : nullptr);
    for (int set = 0; set < sets; ++set) network.sets[set][k].end = held[set]->End();
    parts->edges.EndWriting();
    network.chunks[k] = std::move(parts);
  });

  const auto phase_done = [&options](std::string_view phase) {
    if (options.threads.phase_done) options.threads.phase_done(phase);
  };
  phase_done("read");
  // Every name is in; the lookup tables' memory goes to the merge.
  for (int set = 0; set < sets; ++set) {
    for (const auto& names : network.dictionaries[set]) {
      if (names) names->ReleaseLookups();
    }
  }
  for (const auto& parts : network.chunks) {
    network.edges += parts->edges.count();
    const RowCounts& counts = parts->counts;
    network.counts.rows += counts.rows;
    network.counts.dropped_empty += counts.dropped_empty;
    network.counts.dropped_loops += counts.dropped_loops;
    network.counts.merged += counts.merged;
    if (network.counts.ragged == 0 && counts.ragged > 0) {
      network.counts.first_ragged_line = counts.first_ragged_line;
      network.counts.ragged_name = counts.ragged_name;
    }
    network.counts.ragged += counts.ragged;
    // The vertex labels that sanitizing changed are counted at the merge, once each.
    network.counts.labels_changed +=
        counts.labels_changed -
        static_cast<int64_t>(parts->changed_labels[0].size() + parts->changed_labels[1].size());
  }
  network.first = std::make_unique<ChunkMerge>(network.sets[0], folding, scheduler);
  if (network.two_mode) {
    network.second = std::make_unique<ChunkMerge>(network.sets[1], folding, scheduler);
  }
  for (size_t c = 0; c < count; ++c) {
    const NetworkParts& parts = *network.chunks[c];
    for (const uint32_t local : parts.changed_labels[0]) {
      if (network.first->IsNew(c, local)) ++network.counts.labels_changed;
    }
    for (const uint32_t local : parts.changed_labels[1]) {
      if (network.second->IsNew(c, local)) ++network.counts.labels_changed;
    }
  }
  if (side_values) {
    // In range order, each range's vertices that are the first appearances of their names, which
    // the merge numbers in that order.
    for (size_t c = 0; c < count; ++c) {
      std::vector<uint32_t> maps[2];
      for (int set = 0; set < sets; ++set) {
        const ChunkMerge& merge = set == 0 ? *network.first : *network.second;
        const MergeChunk& names = network.sets[set][c];
        for (uint32_t local = names.begin.count + 1; local <= names.end.count; ++local) {
          maps[set].push_back(merge.IsNew(c, local) ? merge.Global(c, local) : 0);
        }
      }
      network.side->AddAll(*range_side[c], maps[0], sets == 2 ? &maps[1] : nullptr);
      range_side[c].reset();
    }
  }
  phase_done("merge");
  if (merging) {
    network.pairs = std::make_unique<PairShards>(
        network.chunks, *network.first, network.two_mode ? *network.second : *network.first,
        options.rules.duplicates, !options.two_mode && options.undirected, scheduler);
    network.edges = network.pairs->pairs();
    network.counts.merged = network.pairs->merged();
    phase_done("pairs");
  }
  feedback.InputBytesRead(split.data_end);
  feedback.RowsRead(network.counts.rows, true);
  return network;
}

namespace {

// The stretches of the network file: the header line, the vertices that each chunk brings first in
// each set, and each chunk's edges.
struct NetworkRegions {
  std::string head;
  std::vector<Region> vertices;
  std::vector<Region> edges;
  std::function<void()> drop_dictionaries;  // once the vertices are written
};

NetworkRegions RegionsOf(ChunkedNetwork& network, const Scheduler& scheduler) {
  const size_t count = network.chunks.size();
  const uint64_t first_count = network.first->size();
  const uint64_t second_count = network.two_mode ? network.second->size() : 0;
  const ChunkMerge& targets = network.two_mode ? *network.second : *network.first;
  const uint64_t shift = network.two_mode ? first_count : 0;

  // The regions: the vertices that each chunk brings first, in each set, and each chunk's edges.
  std::vector<Region> vertices;
  const auto add_vertices = [&](const ChunkMerge& merge, bool second_set, uint64_t number_shift) {
    for (size_t c = 0; c < count; ++c) {
      const MergeChunk& names = network.sets[second_set ? 1 : 0][c];
      Region region;
      region.measure = [&merge, &names, c, number_shift] {
        uint64_t size = 0;
        names.names->ForEachVertex(
            names.begin, names.end, [&](uint32_t local, std::string_view label) {
              if (merge.IsNew(c, local))
                size += VertexLineSize(merge.Global(c, local) + number_shift, label);
            });
        return size;
      };
      region.write = [&merge, &names, c, number_shift](BufferedWriter& out) {
        PajekWriter pajek(out);
        names.names->ForEachVertex(
            names.begin, names.end, [&](uint32_t local, std::string_view label) {
              if (merge.IsNew(c, local))
                pajek.VertexLine(merge.Global(c, local) + number_shift, label);
            });
      };
      vertices.push_back(std::move(region));
    }
  };
  add_vertices(*network.first, false, 0);
  if (network.two_mode) add_vertices(*network.second, true, first_count);
  std::vector<Region> edges;
  for (size_t c = 0; c < count; ++c) {
    if (network.pairs) {
      // The merged pairs whose first rows lie in the chunk.
      const PairShards& pairs = *network.pairs;
      Region region;
      region.write = [&pairs, c, shift](BufferedWriter& out) {
        pairs.WriteChunkLines(c, shift, out);
      };
      edges.push_back(std::move(region));
      continue;
    }
    EdgeSpool& spool = network.chunks[c]->edges;
    const std::vector<uint32_t>& from_map = network.first->Map(c);
    const std::vector<uint32_t>& to_map = targets.Map(c);
    // Calls line(from, to, further) for every edge of the chunk, in the merged numbering.
    const auto each_edge = [&spool, &from_map, &to_map, shift](auto&& line) {
      EdgeSpool::Reader records = spool.ReadBack();
      EdgeRecord edge;
      while (records.Next(edge)) {
        if (edge.from < 1 || edge.from > from_map.size() || edge.to < 1 ||
            edge.to > to_map.size()) {
          throw RunError(ErrorKind::kDamagedTemporary);
        }
        line(uint64_t{from_map[edge.from - 1]}, to_map[edge.to - 1] + shift, edge);
      }
    };
    Region region;
    region.write = [each_edge](BufferedWriter& out) {
      PajekWriter pajek(out);
      each_edge([&](uint64_t from, uint64_t to, const EdgeRecord& edge) {
        pajek.EdgeLine(from, to, edge);
      });
    };
    edges.push_back(std::move(region));
  }

  // Once the vertices are written, the dictionaries' memory goes back, a dictionary a thread.
  const auto drop_dictionaries = [&network, &scheduler] {
    for (auto& set : network.dictionaries) {
      scheduler.Run(set.size(), [&set](size_t d) { set[d].reset(); });
    }
  };
  const std::string head = Text(
      [&](PajekWriter& pajek) { pajek.VerticesLine(first_count, second_count, network.two_mode); });
  return {head, std::move(vertices), std::move(edges), drop_dictionaries};
}

}  // namespace

void WriteChunkedLines(ChunkedNetwork& network, BufferedWriter& out, RunSettings& settings,
                       const Scheduler& scheduler) {
  NetworkRegions regions = RegionsOf(network, scheduler);
  out.Write(regions.head);
  for (Region& region : regions.vertices) region.write(out);
  regions.drop_dictionaries();
  PajekWriter(out).DirectionLine(settings.Undirected());
  for (Region& region : regions.edges) region.write(out);
}

void WriteChunkedNetworkTo(ChunkedNetwork& network, OutputFile& output, const std::string& name,
                           RunSettings& settings, const Scheduler& scheduler,
                           const std::function<void(std::string_view)>& phase_done) {
  const auto done = [&phase_done](std::string_view phase) {
    if (phase_done) phase_done(phase);
  };
  OutputTarget& target = output.target();
  if (target.direct()) {
    // Standard output, a pipe or a device takes the bytes in order only.
    WriteChunkedLines(network, output.writer(), settings, scheduler);
    return;
  }
  NetworkRegions regions = RegionsOf(network, scheduler);
  std::vector<Region>& vertices = regions.vertices;
  const std::string& head = regions.head;
  scheduler.Run(vertices.size(), [&](size_t r) { vertices[r].size = vertices[r].measure(); });
  done("measure");
  const Descriptor out = target.descriptor();
  out.WriteAllAt(0, head.data(), head.size(), name);
  WriteRegionsAt(vertices, head.size(), out, name, scheduler);
  uint64_t offset = head.size();
  for (const Region& region : vertices) offset += region.size;
  regions.drop_dictionaries();
  done("vertices");
  const bool undirected = settings.Undirected();
  const std::string direction = Text([&](PajekWriter& pajek) { pajek.DirectionLine(undirected); });
  out.WriteAllAt(offset, direction.data(), direction.size(), name);
  WriteRegionsInTurn(regions.edges, offset + direction.size(), out, name, scheduler);
  done("edges");
}

void WriteChunkedNetwork(ChunkedNetwork& network, const std::string& output_path,
                         RunSettings& settings, const Scheduler& scheduler,
                         const std::function<void(std::string_view)>& phase_done) {
  OutputFile output(output_path);
  WriteChunkedNetworkTo(network, output, output_path, settings, scheduler, phase_done);
  output.Commit();
  if (phase_done) phase_done("commit");
}

}  // namespace tabulink
