// SPDX-License-Identifier: MIT
#include "engine/conversion_run.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "engine/file_io.h"
#include "engine/messages.h"
#include "engine/network_assembly.h"
#include "engine/pajek_writer.h"
#include "engine/parallel_pass.h"
#include "engine/range_splitter.h"
#include "engine/row_pass.h"
#include "engine/run_error.h"
#include "engine/scheduler.h"
#include "engine/side_files.h"
#include "engine/table_opening.h"
#include "engine/table_reader.h"
#include "engine/text_encoding.h"
#include "engine/text_sources.h"
#include "engine/vertex_table.h"
#include "engine/workbook/sheet_source.h"

namespace tabulink {
namespace {

// The settings of a run whose options are complete before it starts: the direction is known, and
// no question is asked.
class FixedSettings : public RunSettings {
 public:
  explicit FixedSettings(const RunOptions& options) : options_(options) {}
  std::string InputFileName() override { return options_.input_path; }
  std::string OutputFileName() override { return options_.output_name; }
  std::string_view Separator() override { return options_.layout.separator; }
  int64_t FirstColumn() override { return options_.first_column; }
  int64_t SecondColumn() override { return options_.second_column; }
  int64_t Mode() override { return options_.two_mode ? 2 : 1; }
  int64_t TopLinesToIgnore() override { return options_.top_lines; }
  const EdgeFormat& EdgeRecordFormat() override { return options_.format; }
  bool EmptyCellsAllowed() override { return true; }
  bool LoopsAllowed() override { return true; }
  bool Undirected() override { return options_.undirected; }

 private:
  const RunOptions& options_;
};

// A failed check: in window mode a report line, in both modes the message box.
RunOutcome CheckFailed(RunFeedback& feedback, RunMode mode, std::string_view text) {
  if (mode == RunMode::kWindow) feedback.AppendReportLine(text);
  feedback.MessageBox(text);
  return RunOutcome::kCheckFailed;
}

// The highest field number that a row must deliver for these columns.
int64_t FieldsNeeded(const RunOptions& options) {
  const EdgeFormat& format = options.format;
  int64_t needed = std::max(options.first_column, options.second_column);
  if (format.value == ValueKind::kField) needed = std::max(needed, format.value_column);
  needed = std::max({needed, format.info1.column, format.info2.column});
  for (const SideRequest& request : options.side.requests) {
    if (request.kind == SideKind::kModePartition) continue;
    needed = std::max({needed, request.column, request.second_column});
  }
  return needed;
}

// The columns and the layout, read once the file names and the parameters have passed the checks.
void ReadColumns(RunSettings& settings, RunOptions& options) {
  options.first_column = settings.FirstColumn();
  options.second_column = settings.SecondColumn();
  options.two_mode = settings.Mode() == 2;
  options.top_lines = settings.TopLinesToIgnore();
  options.format = settings.EdgeRecordFormat();
  options.layout.separator = settings.Separator();
  options.layout.quotes = QuoteRule::kStrip;
  options.layout.max_fields = FieldsNeeded(options);
}

// The relations whose networks are written apart, in order; none when they are not split.
std::vector<std::string> SplitRelations(const NetworkParts& parts, const RunOptions& options) {
  std::vector<std::string> names;
  if (!options.relations.split || !parts.relations) return names;
  for (uint32_t r = 0; r < parts.relations->size(); ++r) names.push_back(parts.relations->name(r));
  return names;
}

// Writes the networks (one, or one per split relation), and the side files of `side` when given,
// all in one group: every output is opened before the first byte is written, so that one that
// cannot be fails early.
void WriteGroup(NetworkParts& parts, const RunOptions& options, RunSettings& settings,
                RunFeedback* window, const SideRecords* side, SideSummary* summary,
                const OutputCheck& check) {
  const SideOptions& request = options.side;
  const uint32_t first_count = parts.first.size();
  const uint32_t second_count = parts.two_mode ? parts.second->size() : 0;
  const std::vector<std::string> relations = SplitRelations(parts, options);
  if (options.relations.split && relations.empty()) {
    throw RunError(ErrorKind::kBadTable, 0, options.input_path, std::string(messages::kNoRelation));
  }
  std::vector<std::string> files =
      RunOutputNames(options.output_name, request, /*trim=*/true, relations);
  if (check) check(files);
  const bool project = !request.project_path.empty();
  const size_t networks = project ? 1 : std::max<size_t>(1, relations.size());
  OutputGroup group;
  std::vector<BufferedWriter*> writers;
  for (const std::string& file : files) writers.push_back(&group.Add(file));
  BufferedWriter* const legend = request.legend_path.empty() ? nullptr : writers.back();

  // One network, or one for each relation (in a project file, one section each).
  const size_t written = relations.empty() ? 1 : relations.size();
  for (size_t n = 0; n < written; ++n) {
    BufferedWriter& out = *writers[project ? 0 : n];
    PajekWriter pajek(out);
    if (project) {
      // The networks of a project follow each other after an empty line.
      if (n > 0) out.Write(kLineEnd);
      std::string name = ProjectNetworkName(files.front());
      if (!relations.empty()) {
        name += '.';
        name += SafeFileName(relations[n]);
      }
      pajek.NetworkSection(name);
    }
    AssembleNetwork(parts, settings, pajek, window,
                    relations.empty() ? kAllRelations : static_cast<int64_t>(n));
  }
  if (side != nullptr) {
    if (project) {
      PajekWriter pajek(*writers[0]);
      side->WriteProjectSections(pajek, first_count, second_count);
    } else {
      for (size_t i = 0; i < request.requests.size(); ++i) {
        PajekWriter values(*writers[networks + i]);
        side->WriteValues(i, values, first_count, second_count);
      }
    }
  }
  std::vector<SideLegend> legends;
  if (side != nullptr) legends = side->Legends();
  if (legend != nullptr) WriteLegendTable(legends, *legend);
  group.Commit();
  if (summary != nullptr) {
    summary->files = std::move(files);
    summary->empty_legend = legend != nullptr && legends.empty();
    summary->legends = std::move(legends);
  }
}

// The side records that the options ask for (none without side files), and the observer that the
// row pass tells of new vertices (none when no request takes a column: mode partitions only).
std::unique_ptr<SideRecords> SideRecordsFor(const RunOptions& options) {
  if (options.side.empty()) return nullptr;
  return std::make_unique<SideRecords>(options.side, options.two_mode, options.input_path);
}
VertexObserver* ObserverOf(SideRecords* records) {
  return records != nullptr && !records->Columns().empty() ? records : nullptr;
}

// Writes the network file from what the row pass gathered, replacing the output once complete.
// A window run ends with its report: "Finished.", the warnings if any, and the box.
void WriteNetwork(NetworkParts& parts, const RunOptions& options, RunSettings& settings,
                  RunFeedback& feedback, const SideRecords* side, SideSummary* summary,
                  const RowWarnings* warnings = nullptr, const OutputCheck& check = {}) {
  RunFeedback* const window = options.mode == RunMode::kWindow ? &feedback : nullptr;
  if (window != nullptr) window->SetStatusText(messages::kSaveFile);
  if (side != nullptr || options.relations.split) {
    WriteGroup(parts, options, settings, window, side, summary, check);
  } else {
    if (check) check(RunOutputNames(options.output_name, options.side, /*trim=*/true));
    OutputFile output{std::string(Trim(options.output_name))};
    PajekWriter pajek(output.writer());
    AssembleNetwork(parts, settings, pajek, window);
    output.Commit();
  }
  if (window != nullptr) {
    window->SetStatusText(messages::kReady);
    window->SetProgress(100);
    window->AppendReportLine(messages::kFinishedReport);
    if (warnings != nullptr && warnings->count() > 0) {
      warnings->Report(*window);
      window->MessageBox(messages::FinishedWithWarnings(warnings->count()));
    } else {
      window->MessageBox(messages::kFinishedBox);
    }
    window->SetProgress(0);
  }
}

// Writes the network that the parallel pass gathered with its side files, all in one group as
// WriteGroup writes them. The network file is written on the threads; a project file, whose
// sections follow the network, takes the network's lines in order.
void WriteChunkedGroup(ChunkedNetwork& network, const RunOptions& options, RunSettings& settings,
                       const Scheduler& scheduler, SideSummary* summary, const OutputCheck& check) {
  const SideOptions& request = options.side;
  const SideRecords& side = *network.side;
  const uint32_t first_count = network.first->size();
  const uint32_t second_count = network.two_mode ? network.second->size() : 0;
  std::vector<std::string> files = RunOutputNames(options.output_name, request, /*trim=*/true);
  if (check) check(files);
  const bool project = !request.project_path.empty();
  OutputGroup group;
  OutputFile& first = group.AddFile(files.front());
  std::vector<BufferedWriter*> writers = {&first.writer()};
  for (size_t i = 1; i < files.size(); ++i) writers.push_back(&group.Add(files[i]));
  BufferedWriter* const legend = request.legend_path.empty() ? nullptr : writers.back();
  if (project) {
    BufferedWriter& out = *writers[0];
    PajekWriter(out).NetworkSection(ProjectNetworkName(files.front()));
    WriteChunkedLines(network, out, settings, scheduler);
  } else {
    WriteChunkedNetworkTo(network, first, files.front(), settings, scheduler);
  }
  if (project) {
    PajekWriter pajek(*writers[0]);
    side.WriteProjectSections(pajek, first_count, second_count);
  } else {
    for (size_t i = 0; i < request.requests.size(); ++i) {
      PajekWriter values(*writers[1 + i]);
      side.WriteValues(i, values, first_count, second_count);
    }
  }
  std::vector<SideLegend> legends = side.Legends();
  if (legend != nullptr) WriteLegendTable(legends, *legend);
  group.Commit();
  if (summary != nullptr) {
    summary->files = std::move(files);
    summary->legends = std::move(legends);
  }
}

// The threads for a table of `size` bytes (none: not a regular file); 1 takes the one-thread pass.
int ThreadsFor(const RunOptions& options, std::optional<uint64_t> size) {
  if (!ParallelPassApplies(options)) return 1;
  return ThreadsForInput(options.threads.count, size, options.threads.smallest_input);
}

// The run on `threads` threads from byte `start` of `file` (`size` bytes): the totals, with the
// network written; none when the table must be read by the one-thread pass after all (a byte 26
// among its top lines or header). Both passes give the same output.
std::optional<RunTotals> RunOnThreads(const RunOptions& options, RunSettings& settings,
                                      RunFeedback& progress, PositionalSource& file, uint64_t size,
                                      uint64_t start, int threads, bool check_utf8 = false,
                                      const std::string& table_name = {},
                                      const OutputCheck& check = {}, bool lone_cr = false,
                                      SideSummary* summary = nullptr) {
  const SplitRule rule = SplitRuleOf(options);
  const char separator = options.layout.separator[0];
  const std::optional<DataStart> data =
      FindDataStart(file, start, options.top_lines, options.rules.active && options.rules.header,
                    rule, separator);
  if (!data) return std::nullopt;
  const Scheduler scheduler(threads);
  // Where a lone CR ends a line the reader sees other bytes than the file's: one thread then.
  if (lone_cr && HasLoneCr(file, size, start, scheduler)) return std::nullopt;
  if (check_utf8) {
    // The top lines and the header are checked as the one-thread pass checks them.
    RangeSource head(file, start, data->offset);
    DecodedSource checked = DecodedSource::Utf8Range(head, 1);
    char bytes[4096];
    while (checked.Read(bytes, sizeof bytes) > 0) {
    }
  }
  SplitRequest request;
  request.rule = rule;
  request.separator = separator;
  request.start = data->offset;
  request.first_line = data->line;
  request.range_size = options.threads.range_size;
  if (request.range_size == 0) {
    // A few ranges a thread, taken in turn as threads come free, so that a thread that the
    // system holds back, or whose ranges take longer, does not hold up the others. Each thread
    // numbers all its ranges in one dictionary, so they keep no more names than one range would.
    // Every range keeps a temporary file open until the output is written: at most 256 ranges,
    // or one a thread.
    constexpr uint64_t kRangesPerThread = 4;
    constexpr uint64_t kMostRanges = 256;
    const auto thread_count = static_cast<uint64_t>(threads);
    const uint64_t ranges =
        std::max(thread_count, std::min(thread_count * kRangesPerThread, kMostRanges));
    const uint64_t rest = size > data->offset ? size - data->offset : 0;
    request.range_size = std::max<uint64_t>(uint64_t{1} << 20, rest / ranges + 1);
  }
  // A range then holds fewer than 2^32 rows, as the parts' counts need.
  request.range_size = std::min<uint64_t>(request.range_size, uint64_t{1} << 31);
  const TableSplit split = SplitTable(file, size, request, scheduler);
  if (options.threads.phase_done) options.threads.phase_done("split");
  ChunkedNetwork network;
  try {
    network = ReadEdgesInParallel(file, split, options, progress, scheduler, check_utf8);
  } catch (const NeedsOnePass&) {
    return std::nullopt;  // a name with a double quote: the table is read again on one thread
  } catch (const RunError&) {
    // Under --duplicates=sum a sum beyond the range of a double at an earlier row than the error
    // would stop the one-thread pass first: that pass tells which.
    if (options.rules.active && options.rules.duplicates == DuplicatePolicy::kSum) {
      return std::nullopt;
    }
    throw;
  }
  // A sum beyond the range of a double: the one-thread pass names its row.
  if (network.pairs && !network.pairs->complete()) return std::nullopt;
  // FindDataStart found the header, when there is one.
  network.counts.header_read = options.rules.active && options.rules.header;
  if (options.rules.active && network.edges == 0) {
    throw RunError(ErrorKind::kBadTable, 0, table_name,
                   messages::NothingToConvertText(network.counts));
  }
  if (network.side) {
    WriteChunkedGroup(network, options, settings, scheduler, summary, check);
  } else {
    if (check) check(RunOutputNames(options.output_name, options.side, /*trim=*/true));
    WriteChunkedNetwork(network, std::string(Trim(options.output_name)), settings, scheduler,
                        options.threads.phase_done);
  }
  RunTotals totals;
  totals.first_count = network.first->size();
  totals.second_count = network.two_mode ? network.second->size() : 0;
  totals.edges = network.edges;
  totals.counts = network.counts;
  return totals;
}

RunOutcome Run(RunSettings& settings, RunFeedback& feedback, RunMode mode, const SideOptions& side,
               SideSummary* summary) {
  const bool window = mode == RunMode::kWindow;
  if (window) {
    feedback.AppendReportLine(messages::kRunStart);
    feedback.SetStatusText(messages::kAnalyseFile);
    feedback.AppendReportLine(settings.Mode() == 2 ? messages::kCreatingTwoMode
                                                   : messages::kCreatingOneMode);
  }

  RunOptions options;
  options.mode = mode;
  options.side = side;
  const std::string input_name = settings.InputFileName();
  options.output_name = settings.OutputFileName();
  if (!FileExists(input_name)) return CheckFailed(feedback, mode, messages::kInputFileMissing);
  if (Trim(options.output_name).empty()) {
    return CheckFailed(feedback, mode, messages::kNoOutputFile);
  }
  if (settings.Separator().empty()) return CheckFailed(feedback, mode, messages::kNoSeparator);
  settings.CheckParameters();

  options.input_path = Trim(input_name);
  const std::string output_path(Trim(options.output_name));
  if (output_path != "-" && SameFile(options.input_path, output_path)) {
    return CheckFailed(feedback, mode, messages::kOutputIsInput);
  }
  int64_t line_count = 0;
  if (window) {
    line_count = CountLines(options.input_path, RequestedThreads(0));
    feedback.AppendReportLine(messages::LinesInTextFile(line_count));
    feedback.SetStatusText(messages::kCreateNetwork);
  }
  ReadColumns(settings, options);

  options.threads.count = RequestedThreads(0);
  // Opened as a regular file when it is one, so that it is the same file in both passes.
  if (const int threads = ThreadsFor(options, RegularFileSizeOf(options.input_path)); threads > 1) {
    InputFile file(options.input_path, /*regular_only=*/true);
    const std::optional<uint64_t> size = file.RegularSize();
    SilentFeedback silent;
    if (RunOnThreads(options, settings, silent, file, size.value_or(0), 0, threads, false, {}, {},
                     false, summary)) {
      file.Close();
      return RunOutcome::kWritten;
    }
  }

  const std::unique_ptr<SideRecords> records = SideRecordsFor(options);
  VertexObserver* const observer = ObserverOf(records.get());

  TableRequest request;
  request.path = options.input_path;
  request.separator = options.layout.separator;
  request.quotes = options.layout.quotes;
  request.top_lines = options.top_lines;
  OpenedTable input(request);
  NetworkParts parts(options.two_mode);
  const std::unique_ptr<RowSource> table = input.Rows(options.layout.max_fields);
  std::optional<RowWarnings> warnings;
  if (window) warnings.emplace(options.layout.separator, options.format);
  RowWarnings* const watch = warnings ? &*warnings : nullptr;
  if (!ReadEdges(*table, options, settings, feedback, line_count, parts, observer, watch)) {
    return RunOutcome::kAborted;
  }
  input.Close();
  WriteNetwork(parts, options, settings, feedback, records.get(), summary, watch);
  return RunOutcome::kWritten;
}

}  // namespace

RunOutcome CreateNetwork(RunSettings& settings, RunFeedback& feedback, RunMode mode) {
  return CreateNetwork(settings, feedback, mode, SideOptions{}, nullptr);
}

RunOutcome CreateNetwork(RunSettings& settings, RunFeedback& feedback, RunMode mode,
                         const SideOptions& side, SideSummary* summary) {
  ReserveStandardDescriptors();
  try {
    return Run(settings, feedback, mode, side, summary);
  } catch (const std::bad_alloc&) {
    throw RunError(ErrorKind::kOutOfMemory, ENOMEM);
  }
}

namespace {

// The row pass of a command-line run with vertex tables and relations: the tables seed the
// dictionaries, and after the pass give the vertex lines and the side files their values.
struct Gathered {
  explicit Gathered(const RunOptions& options)
      : parts(options.two_mode, options.rules.fold ? NameFolding::kAscii : NameFolding::kNone) {}
  NetworkParts parts;
  std::unique_ptr<VertexTable> tables[2];
};

std::unique_ptr<Gathered> Gather(OpenedTable& input, const RunOptions& options,
                                 const VertexSources& sources, SideRecords* records,
                                 RunFeedback* progress) {
  auto gathered = std::make_unique<Gathered>(options);
  NetworkParts& parts = gathered->parts;
  const VertexOptions& vertices = options.vertices;
  for (int set = 0; set < 2; ++set) {
    if (!vertices.active[set] || (set == 1 && !options.two_mode)) continue;
    std::vector<int64_t> side_columns;
    for (const SideRequest& request : options.side.requests) {
      const int64_t column = set == 0 ? request.column : request.second_column;
      if (request.kind != SideKind::kModePartition && column > 0) side_columns.push_back(column);
    }
    gathered->tables[set] = std::make_unique<VertexTable>(
        *sources.tables[set], vertices.tables[set], side_columns, options.rules);
    gathered->tables[set]->Seed(set == 0 ? parts.first : *parts.second);
    parts.counts.labels_changed += gathered->tables[set]->changed();
    if (options.rules.sanitize) {
      if (!parts.label_clashes) parts.label_clashes = std::make_unique<LabelClashes>(options.rules.fold);
      gathered->tables[set]->TellKeys(*parts.label_clashes, set);
    }
  }
  // With vertex tables the side files take their values from the tables' rows, not the edges'.
  VertexObserver* const observer = vertices.any() ? nullptr : ObserverOf(records);
  const std::unique_ptr<RowSource> table = input.Rows(options.layout.max_fields);
  FixedSettings settings(options);
  SilentFeedback silent;
  ReadEdges(*table, options, settings, progress != nullptr ? *progress : silent, 0, parts,
            observer);
  return gathered;
}

// The vertices of each set that some edge reaches, as flags by number within the set.
void MarkReached(NetworkParts& parts, std::vector<bool> reached[2]) {
  reached[0].assign(parts.first.size() + 1, false);
  reached[1].assign(parts.two_mode ? parts.second->size() + 1 : 0, false);
  const int second_set = parts.two_mode ? 1 : 0;
  const auto mark = [&](const EdgeRecord& edge) {
    reached[0][edge.from] = true;
    reached[second_set][edge.to] = true;
  };
  if (parts.relations) {
    for (uint32_t r = 0; r < parts.relations->size(); ++r) parts.relations->ForEachEdge(r, mark);
    return;
  }
  EdgeSpool::Reader edges = parts.edges.ReadBack();
  EdgeRecord edge;
  while (edges.Next(edge)) mark(edge);
}

// After "nothing to convert" for a workbook's sheet without data rows: the sheets to pick from,
// when the workbook has others.
std::string OtherSheets(const OpenedTable& input, const RowCounts& counts) {
  if (input.sheet() == nullptr || counts.rows > 0) return {};
  const std::vector<SheetListing> listing = ListSheets(*input.sheet()->file);
  if (listing.size() < 2) return {};
  std::vector<messages::SheetSizeText> sheets;
  for (const SheetListing& sheet : listing) {
    sheets.push_back({sheet.name, sheet.size.rows, sheet.size.columns, sheet.hidden});
  }
  return "; " + messages::PickSheetText("--sheet", sheets);
}

}  // namespace

RunTotals ConvertTable(OpenedTable& input, const RunOptions& given, SideSummary* summary,
                       RunFeedback* progress, const VertexSources& sources,
                       const OutputCheck& check) {
  ReserveStandardDescriptors();
  try {
    RunOptions options = given;
    options.layout.max_fields = std::max(options.layout.max_fields, FieldsNeeded(options));
    options.threads.count = RequestedThreads(options.threads.count);
    const std::optional<uint64_t> start = input.split_start();
    if (const int threads = ThreadsFor(options, start ? input.size() : std::nullopt); threads > 1) {
      // A file of its own for the reads by position (which move the file position on Windows), so
      // that the opened table reads on undisturbed if the one-thread pass is to run after all.
      InputFile file(input.name(), /*regular_only=*/true);
      if (file.RegularSize() == input.size()) {
        FixedSettings settings(options);
        SilentFeedback silent;
        if (std::optional<RunTotals> totals =
                RunOnThreads(options, settings, progress != nullptr ? *progress : silent, file,
                             *input.size(), *start, threads, input.checks_utf8(), input.name(),
                             check, input.lone_cr_ends_lines(), summary)) {
          file.Close();
          return *totals;
        }
      }
    }
    const std::unique_ptr<SideRecords> records = SideRecordsFor(options);
    const std::unique_ptr<Gathered> gathered =
        Gather(input, options, sources, records.get(), progress);
    NetworkParts& parts = gathered->parts;
    const int64_t edges = parts.relations ? parts.relations->edges() : parts.edges.count();
    // Under the row rules an empty network is a failure: a table without data, or one whose every
    // row the rules dropped, is not what anyone meant to convert.
    if (options.rules.active && edges == 0) {
      throw RunError(ErrorKind::kBadTable, 0, input.name(),
                     messages::NothingToConvertText(parts.counts) + OtherSheets(input, parts.counts));
    }
    const uint32_t counts[2] = {parts.first.size(), parts.two_mode ? parts.second->size() : 0};
    RunTotals totals;
    if (options.vertices.any()) {
      const VertexTable* const tables[2] = {gathered->tables[0].get(), gathered->tables[1].get()};
      const VertexDictionary* const dictionaries[2] = {&parts.first, parts.second.get()};
      // Vertex lines of their own only when a table gives them more than the key.
      bool attributes = false;
      for (const VertexColumns& columns : options.vertices.tables) {
        attributes |= columns.label > 0 || columns.x > 0 || !columns.append.empty();
      }
      if (attributes) {
        parts.vertex_lines = std::make_unique<VertexLines>(BuildVertexLines(
            options.vertices, tables, counts, parts.added_lines, dictionaries,
            options.side.decimal_mark));
        // Keys and names differ from one another; labels from a column need not.
        if (options.vertices.tables[0].label > 0 || options.vertices.tables[1].label > 0) {
          totals.label_twice =
              FindLabelTwice(*parts.vertex_lines, tables, counts, parts.added_lines, dictionaries);
        }
      }
      if (records != nullptr && !records->Columns().empty()) {
        TellVertexRows(*records, tables, counts, parts.two_mode, options.side.decimal_mark);
      }
      std::vector<bool> reached[2];
      MarkReached(parts, reached);
      for (int set = 0; set < 2; ++set) {
        for (size_t v = 1; v < reached[set].size(); ++v) totals.without_edges += !reached[set][v];
      }
    }
    FixedSettings settings(options);
    SilentFeedback silent;
    WriteNetwork(parts, options, settings, silent, records.get(), summary, nullptr, check);
    totals.first_count = counts[0];
    totals.second_count = counts[1];
    totals.edges = edges;
    totals.counts = parts.counts;
    totals.look_alike = parts.look_alike;
    if (parts.relations) {
      for (uint32_t r = 0; r < parts.relations->size(); ++r) {
        totals.relations.push_back(parts.relations->name(r));
      }
    }
    return totals;
  } catch (const std::bad_alloc&) {
    throw RunError(ErrorKind::kOutOfMemory, ENOMEM);
  }
}

JoinReport InspectJoin(OpenedTable& input, const RunOptions& given, const VertexSources& sources,
                       size_t shown) {
  try {
    RunOptions options = given;
    options.layout.max_fields = std::max(options.layout.max_fields, FieldsNeeded(options));
    options.vertices.unknown = UnknownPolicy::kAdd;
    options.side = SideOptions{};
    const std::unique_ptr<Gathered> gathered = Gather(input, options, sources, nullptr, nullptr);
    NetworkParts& parts = gathered->parts;
    std::vector<bool> reached[2];
    MarkReached(parts, reached);
    JoinReport report;
    for (int set = 0; set < 2; ++set) {
      if (set == 1 && !parts.two_mode) break;
      const VertexDictionary& dictionary = set == 0 ? parts.first : *parts.second;
      const VertexTable* const table = gathered->tables[set].get();
      const size_t rows = table != nullptr ? table->size() : 0;
      report.table_vertices += rows;
      dictionary.ForEachVertex([&](uint32_t number, std::string_view label) {
        if (number <= rows) {
          if (reached[set][number]) {
            ++report.matched;
          } else if (report.without_edges_count++ < shown) {
            report.without_edges.emplace_back(label);
          }
        } else if (table != nullptr && report.missing_count++ < shown) {
          report.missing.emplace_back(std::string(label),
                                      parts.added_lines[set][number - 1 - rows]);
        }
      });
    }
    return report;
  } catch (const std::bad_alloc&) {
    throw RunError(ErrorKind::kOutOfMemory, ENOMEM);
  }
}

int64_t CountLines(const std::string& file_name, int threads) {
  if (threads != 1 && ThreadsForInput(threads, RegularFileSizeOf(file_name)) > 1) {
    // The rows are read again after the count, so only a regular file will do.
    InputFile file(file_name, /*regular_only=*/true);
    const uint64_t size = file.RegularSize().value_or(0);
    const int used = ThreadsForInput(threads, size);
    if (used > 1) {
      SplitRequest request;
      request.range_size =
          std::max<uint64_t>(uint64_t{1} << 20, size / static_cast<uint64_t>(used) + 1);
      const TableSplit split = SplitTable(file, size, request, Scheduler(used));
      char last = '\n';
      if (split.data_end > 0 && file.ReadAt(split.data_end - 1, &last, 1) != 1) last = '\n';
      file.Close();
      return split.end_line - 1 + (last != '\n' ? 1 : 0);
    }
  }
  // The rows are read again after the count, so only a regular file will do.
  TableRequest request;
  request.path = file_name;
  request.regular_only = true;
  request.separator = std::string();
  OpenedTable input(request);
  const int64_t lines = input.CountRows();
  input.Close();
  return lines;
}

}  // namespace tabulink
