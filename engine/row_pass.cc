// SPDX-License-Identifier: MIT
#include "engine/row_pass.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/messages.h"
#include "engine/progress.h"

namespace tabulink {
namespace {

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

// The accepted rows are looked up in batches: the names of a batch are hashed and their slots
// fetched ahead, so that the dictionary's cache misses overlap, and then looked up in row order
// (first cell before second), which keeps the numbering of first appearance. Everything the user
// sees (report lines, progress, an abort) happens row by row before the batch is looked up; an
// abort drops the pending rows with the rest of the run.
class RowBatch {
 public:
  static constexpr size_t kRows = 128;

  explicit RowBatch(NetworkParts& parts) : parts_(parts) {}

  // Takes the two cells of a row. Cells that `stable` says live in the table reader's buffer are
  // kept as views (the reader's hook flushes before it moves its buffer); others are copied.
  // Returns the buffer that takes the row's further text.
  std::string& Add(std::string_view first_cell, std::string_view second_cell, bool stable) {
    const size_t a = parts_.two_mode ? rows_ : 2 * rows_;
    const size_t b = parts_.two_mode ? kRows + rows_ : 2 * rows_ + 1;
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

  void Flush() {
    if (rows_ == 0) return;
    for (const auto& [index, at] : copies_) {
      views_[index] = std::string_view(copied_.data() + at, views_[index].size());
    }
    // 2-mode looks the first cells up in one dictionary and the second cells in the other, so each
    // dictionary's list keeps its own order; 1-mode interleaves them row by row.
    const bool two_mode = parts_.two_mode;
    if (two_mode) {
      parts_.first.FindOrAddAll(views_, rows_, numbers_);
      parts_.second->FindOrAddAll(views_ + kRows, rows_, numbers_ + kRows);
    } else {
      parts_.first.FindOrAddAll(views_, 2 * rows_, numbers_);
    }
    further_starts_[rows_] = further_.size();
    for (size_t r = 0; r < rows_; ++r) {
      const uint32_t from = two_mode ? numbers_[r] : numbers_[2 * r];
      const uint32_t to = two_mode ? numbers_[kRows + r] : numbers_[2 * r + 1];
      const std::string_view further(further_.data() + further_starts_[r],
                                     further_starts_[r + 1] - further_starts_[r]);
      parts_.edges.Append(from, to, further);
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

  NetworkParts& parts_;
  size_t rows_ = 0;
  std::vector<std::pair<size_t, size_t>> copies_;  // view index, offset in copied_
  std::string copied_;
  std::string further_;
  size_t further_starts_[kRows + 1];
  std::string_view views_[2 * kRows];
  uint32_t numbers_[2 * kRows];
};

// Ends a window-mode run at an empty cell or a loop.
bool Abort(RunFeedback& feedback, const std::string& error) {
  feedback.AppendReportLine(messages::kNoNetFileCreated);
  feedback.SetProgress(100);
  feedback.MessageBox(error);
  feedback.SetStatusText(messages::kReady);
  return false;
}

}  // namespace

bool ReadEdges(TableReader& table, const RunOptions& options, RunSettings& settings,
               RunFeedback& feedback, int64_t line_count, NetworkParts& parts) {
  const bool window = options.mode == RunMode::kWindow;
  const std::string_view unknown_first = parts.two_mode ? messages::kUnknown1 : messages::kUnknown;
  const std::string_view unknown_second = parts.two_mode ? messages::kUnknown2 : messages::kUnknown;
  const EdgeFormat& format = options.format;
  ProgressSteps progress(window ? &feedback : nullptr, 0, line_count);
  RowBatch batch(parts);
  // The batch's views into the reader's buffer are used up before the reader moves it.
  table.OnBufferMove([&batch] { batch.Flush(); });
  struct Unhook {
    TableReader& table;
    ~Unhook() { table.OnBufferMove(nullptr); }
  } unhook{table};
  Fields fields;
  int64_t row_number = 0;
  for (TableReader::Row row; (row = table.Next(fields)) != TableReader::Row::kEnd;) {
    ++row_number;
    if (row == TableReader::Row::kFields) {
      std::string_view first_cell = fields[options.first_column];
      std::string_view second_cell = fields[options.second_column];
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
      std::string& further = batch.Add(first_cell, second_cell, table.FieldsInBuffer());
      AppendValue(format, fields, further);
      AppendLineInfo(format.info1, fields, further);
      AppendLineInfo(format.info2, fields, further);
      if (batch.full()) batch.Flush();
    }
    progress.At(row_number);
  }
  batch.Flush();
  return true;
}

}  // namespace tabulink
