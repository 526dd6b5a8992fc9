// SPDX-License-Identifier: MIT
#include "engine/conversion_run.h"

#include <algorithm>
#include <cerrno>
#include <new>

#include "engine/file_io.h"
#include "engine/messages.h"
#include "engine/network_assembly.h"
#include "engine/row_pass.h"
#include "engine/run_error.h"
#include "engine/table_reader.h"

namespace tabulink {
namespace {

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
  return std::max({needed, format.info1.column, format.info2.column});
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

// Writes the network file from what the row pass gathered, replacing the output once complete.
void WriteNetwork(NetworkParts& parts, const RunOptions& options, RunSettings& settings,
                  RunFeedback& feedback) {
  RunFeedback* const window = options.mode == RunMode::kWindow ? &feedback : nullptr;
  if (window != nullptr) window->SetStatusText(messages::kSaveFile);
  OutputFile output{std::string(Trim(options.output_name))};
  AssembleNetwork(parts, settings, output.writer(), window);
  output.Commit();
  if (window != nullptr) {
    window->SetStatusText(messages::kReady);
    window->SetProgress(100);
    window->AppendReportLine(messages::kFinishedReport);
    window->MessageBox(messages::kFinishedBox);
    window->SetProgress(0);
  }
}

RunOutcome Run(RunSettings& settings, RunFeedback& feedback, RunMode mode) {
  const bool window = mode == RunMode::kWindow;
  if (window) {
    feedback.AppendReportLine(messages::kRunStart);
    feedback.SetStatusText(messages::kAnalyseFile);
    feedback.AppendReportLine(settings.Mode() == 2 ? messages::kCreatingTwoMode
                                                   : messages::kCreatingOneMode);
  }

  RunOptions options;
  options.mode = mode;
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

  InputFile input(options.input_path);
  NetworkParts parts(options.two_mode);
  TableReader table(input, options.layout);
  table.Skip(options.top_lines);
  if (!ReadEdges(table, options, settings, feedback, line_count, parts)) {
    return RunOutcome::kAborted;
  }
  input.Close();
  WriteNetwork(parts, options, settings, feedback);
  return RunOutcome::kWritten;
}

}  // namespace

RunOutcome CreateNetwork(RunSettings& settings, RunFeedback& feedback, RunMode mode) {
  ReserveStandardDescriptors();
  try {
    return Run(settings, feedback, mode);
  } catch (const std::bad_alloc&) {
    throw RunError(ErrorKind::kOutOfMemory, ENOMEM);
  }
}

RunTotals ConvertSource(ByteSource& input, const RunOptions& options, RunSettings& settings) {
  ReserveStandardDescriptors();
  try {
    NetworkParts parts(options.two_mode);
    TableReader table(input, options.layout);
    table.Skip(options.top_lines);
    struct NoFeedback : RunFeedback {
      void AppendReportLine(std::string_view) override {}
      void SetStatusText(std::string_view) override {}
      void SetProgress(int) override {}
      void MessageBox(std::string_view) override {}
      void ErrorBox(std::string_view) override {}
    } silent;
    ReadEdges(table, options, settings, silent, 0, parts);
    WriteNetwork(parts, options, settings, silent);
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
  InputFile input(file_name, /*regular_only=*/true);
  const int64_t lines = TableReader::CountRows(input);
  input.Close();
  return lines;
}

}  // namespace tabulink
