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

  RowBatch(NetworkParts& parts, VertexObserver* observer) : parts_(parts), observer_(observer) {
    if (observer_ != nullptr) {
      columns_ = observer_->Columns();
      values_.resize(kRows * columns_.size());
    }
  }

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

  // Keeps the observer's fields of the row that Add took last, and the line where it began.
  void AddValues(const Fields& fields, bool stable, int64_t line) {
    const size_t row = rows_ - 1;
    lines_[row] = line;
    std::string_view* values = values_.data() + row * columns_.size();
    for (size_t i = 0; i < columns_.size(); ++i) {
      const std::string_view value = fields[columns_[i]];
      if (stable) {
        values[i] = value;
      } else {
        value_copies_.emplace_back(values + i, copied_.size());
        copied_ += value;
        values[i] = std::string_view(nullptr, value.size());
      }
    }
  }

  void Flush() {
    if (rows_ == 0) return;
    for (const auto& [index, at] : copies_) {
      views_[index] = std::string_view(copied_.data() + at, views_[index].size());
    }
    // 2-mode looks the first cells up in one dictionary and the second cells in the other, so each
    // dictionary's list keeps its own order; 1-mode interleaves them row by row.
    const bool two_mode = parts_.two_mode;
    const uint32_t first_before = parts_.first.size();
    const uint32_t second_before = two_mode ? parts_.second->size() : 0;
    if (two_mode) {
      parts_.first.FindOrAddAll(views_, rows_, numbers_);
      parts_.second->FindOrAddAll(views_ + kRows, rows_, numbers_ + kRows);
    } else {
      parts_.first.FindOrAddAll(views_, 2 * rows_, numbers_);
    }
    if (observer_ != nullptr) TellNewVertices(first_before, second_before);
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
    value_copies_.clear();
    copied_.clear();
    further_.clear();
  }

 private:
  // Tells the observer of the vertices that the batch created, in row order: a number above the
  // highest one seen so far is new, since a dictionary numbers its names as it meets them.
  void TellNewVertices(uint32_t first_seen, uint32_t second_seen) {
    for (const auto& [view, at] : value_copies_) {
      *view = std::string_view(copied_.data() + at, view->size());
    }
    const bool two_mode = parts_.two_mode;
    for (size_t r = 0; r < rows_; ++r) {
      const std::string_view* values = values_.data() + r * columns_.size();
      const uint32_t from = two_mode ? numbers_[r] : numbers_[2 * r];
      if (from > first_seen) {
        first_seen = from;
        observer_->NewVertex(false, from, false, values, lines_[r]);
      }
      const uint32_t to = two_mode ? numbers_[kRows + r] : numbers_[2 * r + 1];
      uint32_t& seen = two_mode ? second_seen : first_seen;
      if (to > seen) {
        seen = to;
        observer_->NewVertex(two_mode, to, true, values, lines_[r]);
      }
    }
  }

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
  // For the observer only: its columns, their texts row by row, the copies among them, the lines.
  VertexObserver* observer_;
  std::vector<int64_t> columns_;
  std::vector<std::string_view> values_;
  std::vector<std::pair<std::string_view*, size_t>> value_copies_;
  int64_t lines_[kRows];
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
               RunFeedback& feedback, int64_t line_count, NetworkParts& parts,
               VertexObserver* observer) {
  const bool window = options.mode == RunMode::kWindow;
  const std::string_view unknown_first = parts.two_mode ? messages::kUnknown1 : messages::kUnknown;
  const std::string_view unknown_second = parts.two_mode ? messages::kUnknown2 : messages::kUnknown;
  const EdgeFormat& format = options.format;
  ProgressSteps progress(window ? &feedback : nullptr, 0, line_count);
  RowBatch batch(parts, observer);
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
      if (observer != nullptr) batch.AddValues(fields, table.FieldsInBuffer(), table.line());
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
