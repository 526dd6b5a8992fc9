// SPDX-License-Identifier: MIT
#include "engine/parallel_pass.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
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

// A growing buffer that keeps its memory from one use to the next.
class BufferSink : public ByteSink {
 public:
  void Write(const char* data, size_t size) override { bytes_.append(data, size); }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

// Writes `regions`, whose sizes are not known before, one after another from `offset`, and
// returns where they end. Each region is formatted into a buffer and written at its place as soon
// as the regions before it have been formatted: by its own thread when they have been by then,
// else by the thread that formats the last of them. Meanwhile its thread goes on with another
// region, unless as many regions as there are threads wait already.
uint64_t WriteRegionsInTurn(std::vector<Region>& regions, uint64_t offset, Descriptor out,
                            const std::string& name, const Scheduler& scheduler) {
  const size_t count = regions.size();
  const size_t workers = scheduler.Workers(count);
  std::vector<uint64_t> starts(count + 1, offset);
  std::vector<std::unique_ptr<BufferSink>> formatted(count);  // regions that wait for their place
  std::vector<std::unique_ptr<BufferSink>> spare;              // buffers for the next regions
  size_t known = 0;  // starts[0] ... starts[known] are known
  size_t waiting = 0;
  bool failed = false;
  std::mutex lock;
  std::condition_variable told;
  scheduler.Run(count, [&](size_t r) {
    try {
      std::unique_ptr<BufferSink> buffer;
      {
        const std::lock_guard<std::mutex> hold(lock);
        if (!spare.empty()) {
          buffer = std::move(spare.back());
          spare.pop_back();
        }
      }
      if (!buffer) buffer = std::make_unique<BufferSink>();
      buffer->bytes().clear();
      {
        BufferedWriter writer(*buffer);
        regions[r].write(writer);
        writer.Flush();
      }
      // The regions whose places this one makes known, with their starts.
      std::vector<std::pair<uint64_t, std::unique_ptr<BufferSink>>> ready;
      {
        std::unique_lock<std::mutex> hold(lock);
        // A region waits only for regions taken before it, which their threads are formatting.
        told.wait(hold, [&] { return known == r || waiting < workers || failed; });
        if (failed) return;  // the failure is told by its own region
        formatted[r] = std::move(buffer);
        if (known != r) {
          ++waiting;
          return;
        }
        while (known < count && formatted[known]) {
          starts[known + 1] = starts[known] + formatted[known]->bytes().size();
          if (known != r) --waiting;
          ready.emplace_back(starts[known], std::move(formatted[known]));
          ++known;
        }
      }
      told.notify_all();
      for (auto& [start, bytes] : ready) {
        const std::string& text = bytes->bytes();
        out.WriteAllAt(start, text.data(), text.size(), name);
        out.StartWriteback(start, text.size());
        const std::lock_guard<std::mutex> hold(lock);
        spare.push_back(std::move(bytes));
      }
    } catch (...) {
      {
        const std::lock_guard<std::mutex> hold(lock);
        failed = true;
      }
      told.notify_all();
      throw;
    }
  });
  return starts[count];
}

}  // namespace

bool ParallelPassApplies(const RunOptions& options) {
  if (options.mode != RunMode::kCommandLine || !options.side.empty()) return false;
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
    ReadEdges(table, range_options, settings, range_feedback, 0, *parts);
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

void WriteChunkedNetwork(ChunkedNetwork& network, const std::string& output_path,
                         RunSettings& settings, const Scheduler& scheduler,
                         const std::function<void(std::string_view)>& phase_done) {
  const auto done = [&phase_done](std::string_view phase) {
    if (phase_done) phase_done(phase);
  };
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
  OutputFile output(output_path);
  OutputTarget& target = output.target();
  if (target.direct()) {
    // Standard output, a pipe or a device takes the bytes in order only.
    BufferedWriter& out = output.writer();
    out.Write(head);
    for (Region& region : vertices) region.write(out);
    drop_dictionaries();
    PajekWriter(out).DirectionLine(settings.Undirected());
    for (Region& region : edges) region.write(out);
    output.Commit();
    return;
  }

  scheduler.Run(vertices.size(), [&](size_t r) { vertices[r].size = vertices[r].measure(); });
  done("measure");
  const std::string& name = output_path;
  const Descriptor out = target.descriptor();
  out.WriteAllAt(0, head.data(), head.size(), name);
  WriteRegionsAt(vertices, head.size(), out, name, scheduler);
  uint64_t offset = head.size();
  for (const Region& region : vertices) offset += region.size;
  drop_dictionaries();
  done("vertices");
  const bool undirected = settings.Undirected();
  const std::string direction = Text([&](PajekWriter& pajek) { pajek.DirectionLine(undirected); });
  out.WriteAllAt(offset, direction.data(), direction.size(), name);
  WriteRegionsInTurn(edges, offset + direction.size(), out, name, scheduler);
  done("edges");
  output.Commit();
  done("commit");
}

}  // namespace tabulink
