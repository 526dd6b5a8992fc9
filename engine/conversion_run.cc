#include "engine/conversion_run.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>

#include "engine/edge_spool.h"
#include "engine/field_splitter.h"
#include "engine/file_io.h"
#include "engine/messages.h"
#include "engine/network_assembly.h"
#include "engine/progress.h"
#include "engine/run_error.h"
#include "engine/vertex_dictionary.h"

namespace tabulink {
namespace {

bool IsBlank(std::string_view row) {
  if (!row.empty() && static_cast<unsigned char>(row.front()) > ' ') return false;
  return Trim(row).empty();
}

// Appends one blank and the value part of an edge record, or nothing.
void AppendValue(const EdgeFormat& format, const Fields& fields, std::string& further) {
  switch (format.value) {
    case ValueKind::kNone:
      return;
    case ValueKind::kConstantOne:
      further += " 1";
      return;
    case ValueKind::kField: {
      const std::string_view value = fields[format.value_column];
      further += ' ';
      if (value.empty()) {
        further += '0';
      } else {
        further += value;
      }
      return;
    }
  }
}

void AppendLineInfo(const LineInfoChoice& info, const Fields& fields, std::string& further) {
  if (info.column < 1) return;
  further += ' ';
  further += info.prefix;
  further += fields[info.column];
  further += info.suffix;
}

// The highest field number that a row must deliver for these settings.
int64_t FieldsNeeded(int64_t first_column, int64_t second_column, const EdgeFormat& format) {
  int64_t needed = std::max(first_column, second_column);
  if (format.value == ValueKind::kField) needed = std::max(needed, format.value_column);
  needed = std::max({needed, format.info1.column, format.info2.column});
  return std::clamp<int64_t>(needed, 0, Fields::kMaxFields);
}

// Ends a window-mode run at an empty cell or a loop; nothing is written.
RunOutcome Abort(RunFeedback& feedback, const std::string& error) {
  feedback.AppendReportLine(messages::kNoNetFileCreated);
  feedback.SetProgress(100);
  feedback.MessageBox(error);
  feedback.SetStatusText(messages::kReady);
  return RunOutcome::kAborted;
}

// A failed check: in window mode a report line, in both modes the message box.
RunOutcome CheckFailed(RunFeedback& feedback, std::string_view text) {
  if (Interactive) feedback.AppendReportLine(text);
  feedback.MessageBox(text);
  return RunOutcome::kCheckFailed;
}

RunOutcome Run(RunSettings& settings, RunFeedback& feedback) {
  const bool window = Interactive;
  if (window) {
    feedback.AppendReportLine(messages::kRunStart);
    feedback.SetStatusText(messages::kAnalyseFile);
    feedback.AppendReportLine(settings.Mode() == 2 ? messages::kCreatingTwoMode
                                                   : messages::kCreatingOneMode);
  }

  const std::string input_name = settings.InputFileName();
  const std::string output_name = settings.OutputFileName();
  if (!FileExists(input_name)) return CheckFailed(feedback, messages::kInputFileMissing);
  if (Trim(output_name).empty()) return CheckFailed(feedback, messages::kNoOutputFile);
  if (settings.Separator().empty()) return CheckFailed(feedback, messages::kNoSeparator);
  settings.CheckParameters();

  const std::string input_path(Trim(input_name));
  int64_t line_count = 0;
  if (window) {
    line_count = CountLines(input_path);
    feedback.AppendReportLine(messages::LinesInTextFile(line_count));
    feedback.SetStatusText(messages::kCreateNetwork);
  }

  const int64_t first_column = settings.FirstColumn();
  const int64_t second_column = settings.SecondColumn();
  VertexDictionary first;
  const bool two_mode = settings.Mode() == 2;
  std::unique_ptr<VertexDictionary> second;
  if (two_mode) second = std::make_unique<VertexDictionary>();
  VertexDictionary& second_names = two_mode ? *second : first;
  const std::string_view unknown_first = two_mode ? messages::kUnknown1 : messages::kUnknown;
  const std::string_view unknown_second = two_mode ? messages::kUnknown2 : messages::kUnknown;

  InputFile input(input_path);
  EdgeSpool edges;
  RowReader rows(input);
  for (int64_t skip = settings.TopLinesToIgnore(); skip > 0 && !rows.AtEnd(); --skip) {
    rows.ReadRow();
  }

  ProgressSteps progress(window ? &feedback : nullptr, 0, line_count);
  Fields fields;
  std::string unquoted;
  std::string further;
  int64_t row_number = 0;
  while (!rows.AtEnd()) {
    ++row_number;
    std::string_view row = rows.ReadRow();
    if (!IsBlank(row)) {
      if (rows.RowMayHoldQuotes()) row = RemoveQuotes(row, unquoted);
      const EdgeFormat& format = settings.EdgeRecordFormat();
      SplitLine(row, settings.Separator(), fields,
                FieldsNeeded(first_column, second_column, format));
      std::string_view first_cell = fields[first_column];
      std::string_view second_cell = fields[second_column];

      if (first_cell.empty() || second_cell.empty()) {
        if (window) {
          feedback.AppendReportLine(messages::EmptyCellInfo(row_number, first_cell, second_cell));
          if (!settings.EmptyCellsAllowed()) {
            return Abort(feedback, messages::EmptyCellError(row_number, first_cell, second_cell));
          }
        }
        if (first_cell.empty()) first_cell = unknown_first;
        if (second_cell.empty()) second_cell = unknown_second;
      }
      if (window && first_cell == second_cell) {
        feedback.AppendReportLine(messages::LoopInfo(row_number, first_cell, second_cell));
        if (!settings.LoopsAllowed()) {
          return Abort(feedback, messages::LoopError(row_number, first_cell, second_cell));
        }
      }

      const uint32_t from = first.FindOrAdd(first_cell);
      const uint32_t to = second_names.FindOrAdd(second_cell);
      further.clear();
      AppendValue(format, fields, further);
      AppendLineInfo(format.info1, fields, further);
      AppendLineInfo(format.info2, fields, further);
      edges.Append(from, to, further);
    }
    progress.At(row_number);
  }
  input.Close();

  NetworkParts parts;
  parts.output_name = output_name;
  parts.two_mode = two_mode;
  parts.first = &first;
  parts.second = second.get();
  parts.edges = &edges;
  AssembleNetwork(parts, settings, feedback);
  return RunOutcome::kWritten;
}

}  // namespace

RunOutcome CreateNetwork(RunSettings& settings, RunFeedback& feedback) {
  ReserveStandardDescriptors();
  try {
    return Run(settings, feedback);
  } catch (const std::bad_alloc&) {
    throw RunError(std::string(messages::kOutOfMemory), ENOMEM);
  }
}

int64_t CountLines(const std::string& file_name) {
  // The rows are read again after the count, so only a regular file will do.
  InputFile input(file_name, /*regular_only=*/true);
  const int64_t lines = CountRows(input);
  input.Close();
  return lines;
}

}  // namespace tabulink
