#include "engine/conversion_run.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <new>
#include <utility>
#include <vector>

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

// The accepted rows of the row pass are looked up in batches: the names of a batch are hashed and
// their slots fetched ahead, so that the dictionary's cache misses overlap, and then looked up in
// row order (first cell before second), which keeps the numbering of first appearance. Everything
// the user sees (report lines, progress, an abort) happens row by row before the batch is looked
// up; an abort drops the pending rows with the rest of the run.
class RowBatch {
 public:
  static constexpr size_t kRows = 128;

  explicit RowBatch(bool two_mode) : two_mode_(two_mode) {}

  // Takes the two cells of a row. Cells that `stable` says live in the row reader's buffer are kept
  // as views (the caller flushes before the reader moves its buffer); others are copied. Returns
  // the buffer that takes the row's further text.
  std::string& Add(std::string_view first_cell, std::string_view second_cell, bool stable) {
    const size_t a = two_mode_ ? rows_ : 2 * rows_;
    const size_t b = two_mode_ ? kRows + rows_ : 2 * rows_ + 1;
    if (stable) {
      views_[a] = first_cell;
      views_[b] = second_cell;
    } else {
      Copy(a, first_cell);
      Copy(b, second_cell);
    }
    further_starts_[rows_] = further_.size();
    ++rows_;
    return further_;
  }
  bool full() const { return rows_ == kRows; }

  void Flush(VertexDictionary& first, VertexDictionary& second, EdgeSpool& edges) {
    if (rows_ == 0) return;
    for (const auto& [index, at] : copies_) {
      views_[index] = std::string_view(copied_.data() + at, views_[index].size());
    }
    // 2-mode looks the first cells up in one dictionary and the second cells in the other, so each
    // dictionary's list keeps its own order; 1-mode interleaves them row by row.
    if (two_mode_) {
      first.FindOrAddAll(views_, rows_, numbers_);
      second.FindOrAddAll(views_ + kRows, rows_, numbers_ + kRows);
    } else {
      first.FindOrAddAll(views_, 2 * rows_, numbers_);
    }
    further_starts_[rows_] = further_.size();
    for (size_t r = 0; r < rows_; ++r) {
      const uint32_t from = two_mode_ ? numbers_[r] : numbers_[2 * r];
      const uint32_t to = two_mode_ ? numbers_[kRows + r] : numbers_[2 * r + 1];
      const std::string_view further(further_.data() + further_starts_[r],
                                     further_starts_[r + 1] - further_starts_[r]);
      edges.Append(from, to, further);
    }
    rows_ = 0;
    copies_.clear();
    copied_.clear();
    further_.clear();
  }

 private:
  // The view gets its size now and its data at the flush, when `copied_` no longer moves.
  void Copy(size_t index, std::string_view cell) {
    copies_.emplace_back(index, copied_.size());
    copied_ += cell;
    views_[index] = std::string_view(nullptr, cell.size());
  }

  bool two_mode_;
  size_t rows_ = 0;
  std::vector<std::pair<size_t, size_t>> copies_;  // view index, offset in copied_
  std::string copied_;
  std::string further_;
  size_t further_starts_[kRows + 1];
  std::string_view views_[2 * kRows];
  uint32_t numbers_[2 * kRows];
};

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
  RowBatch batch(two_mode);
  Fields fields;
  std::string unquoted;
  int64_t row_number = 0;
  for (;;) {
    // The settings are read once for each row. The common row (a single-byte separator, a block
    // without CR, byte 26 or quotes) is found and split in one scan.
    const EdgeFormat& format = settings.EdgeRecordFormat();
    const std::string_view separator = settings.Separator();
    const int64_t needed = FieldsNeeded(first_column, second_column, format);
    std::string_view row;
    bool in_buffer = true;  // the row's bytes are the reader's, not a copy without quotes
    if (separator.size() == 1 && rows.ReadAndSplitPlainRow(separator[0], fields, needed, row)) {
      ++row_number;
      if (IsBlank(row)) {
        progress.At(row_number);
        continue;
      }
    } else {
      // The batch's views into the reader's buffer last until the reader refills it.
      if (!rows.NextRowInBuffer()) batch.Flush(first, second_names, edges);
      if (rows.AtEnd()) break;
      ++row_number;
      row = rows.ReadRow();
      if (IsBlank(row)) {
        progress.At(row_number);
        continue;
      }
      if (rows.RowMayHoldQuotes()) {
        const char* const row_bytes = row.data();
        row = RemoveQuotes(row, unquoted);
        in_buffer = row.data() == row_bytes;
      }
      SplitLine(row, separator, fields, needed);
    }
    {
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

      // Cells that an empty-cell replacement set are constants, which last as well.
      std::string& further = batch.Add(first_cell, second_cell, in_buffer);
      AppendValue(format, fields, further);
      AppendLineInfo(format.info1, fields, further);
      AppendLineInfo(format.info2, fields, further);
      if (batch.full()) batch.Flush(first, second_names, edges);
    }
    progress.At(row_number);
  }
  batch.Flush(first, second_names, edges);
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
