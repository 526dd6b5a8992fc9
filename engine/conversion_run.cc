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
#include "engine/row_pass.h"
#include "engine/run_error.h"
#include "engine/side_files.h"
#include "engine/table_opening.h"
#include "engine/table_reader.h"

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

// Writes the network, and the side files when `side` is given, all in one group: every output is
// opened before the first byte is written, so that one that cannot be fails early.
void WriteWithSideFiles(NetworkParts& parts, const RunOptions& options, RunSettings& settings,
                        RunFeedback* window, const SideRecords& side, SideSummary* summary) {
  const SideOptions& request = options.side;
  const uint32_t first_count = parts.first.size();
  const uint32_t second_count = parts.two_mode ? parts.second->size() : 0;
  OutputGroup group;
  std::vector<std::string> files = RunOutputNames(options.output_name, request, /*trim=*/true);
  BufferedWriter* const network = &group.Add(files.front());
  const size_t side_files = request.project_path.empty() ? request.requests.size() : 0;
  std::vector<BufferedWriter*> side_writers;
  for (size_t i = 1; i <= side_files; ++i) side_writers.push_back(&group.Add(files[i]));
  BufferedWriter* const legend = request.legend_path.empty() ? nullptr : &group.Add(files.back());

  PajekWriter pajek(*network);
  if (!request.project_path.empty()) pajek.NetworkSection(ProjectNetworkName(files.front()));
  AssembleNetwork(parts, settings, pajek, window);
  if (!request.project_path.empty()) {
    side.WriteProjectSections(pajek, first_count, second_count);
  } else {
    for (size_t i = 0; i < side_writers.size(); ++i) {
      PajekWriter values(*side_writers[i]);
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
                  const RowWarnings* warnings = nullptr) {
  RunFeedback* const window = options.mode == RunMode::kWindow ? &feedback : nullptr;
  if (window != nullptr) window->SetStatusText(messages::kSaveFile);
  if (side != nullptr) {
    WriteWithSideFiles(parts, options, settings, window, *side, summary);
  } else {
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
    line_count = CountLines(options.input_path);
    feedback.AppendReportLine(messages::LinesInTextFile(line_count));
    feedback.SetStatusText(messages::kCreateNetwork);
  }
  ReadColumns(settings, options);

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

RunTotals ConvertTable(OpenedTable& input, const RunOptions& given, SideSummary* summary,
                       RunFeedback* progress) {
  ReserveStandardDescriptors();
  try {
    RunOptions options = given;
    options.layout.max_fields = std::max(options.layout.max_fields, FieldsNeeded(options));
    const std::unique_ptr<SideRecords> records = SideRecordsFor(options);
    VertexObserver* const observer = ObserverOf(records.get());
    NetworkParts parts(options.two_mode,
                       options.rules.fold ? NameFolding::kAscii : NameFolding::kNone);
    const std::unique_ptr<RowSource> table = input.Rows(options.layout.max_fields);
    FixedSettings settings(options);
    SilentFeedback silent;
    ReadEdges(*table, options, settings, progress != nullptr ? *progress : silent, 0, parts,
              observer);
    // Under the row rules an empty network is a failure: a table without data, or one whose every
    // row the rules dropped, is not what anyone meant to convert.
    if (options.rules.active && parts.edges.count() == 0) {
      throw RunError(ErrorKind::kBadTable, 0, input.name(),
                     messages::NothingToConvertText(parts.counts));
    }
    WriteNetwork(parts, options, settings, silent, records.get(), summary);
    RunTotals totals;
    totals.first_count = parts.first.size();
    totals.second_count = parts.two_mode ? parts.second->size() : 0;
    totals.edges = parts.edges.count();
    totals.counts = parts.counts;
    return totals;
  } catch (const std::bad_alloc&) {
    throw RunError(ErrorKind::kOutOfMemory, ENOMEM);
  }
}

int64_t CountLines(const std::string& file_name) {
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
