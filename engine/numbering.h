// SPDX-License-Identifier: MIT
// Numbering: the name cells of accepted rows become vertex numbers, looked up in the dictionaries
// in batches; the observers of new vertices and the count of changed labels hear of it; the edge
// records go on to a sink (the spool, or the merger of duplicate pairs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/edge_record.h"
#include "engine/edge_spool.h"
#include "engine/field_splitter.h"
#include "engine/label_clashes.h"
#include "engine/name_watch.h"
#include "engine/network_parts.h"

namespace tabulink {

// Watches the vertices that numbering creates, with the row that created each: for the side
// files, which take a column's value for every new vertex.
class VertexObserver {
 public:
  virtual ~VertexObserver() = default;
  // The fields whose texts NewVertex receives, in this order; asked once, before the first row.
  virtual const std::vector<int64_t>& Columns() const = 0;
  // Called once for every new vertex, in the order the rows meet them (a row's first cell before
  // its second): vertex `number`, counted within its dictionary (`second_set`: the second set of a
  // 2-mode network), was created by the row's second cell when `by_second_cell`, else by its
  // first. values[i] is that row's field Columns()[i]; `line` is the line of the input where the
  // row began. The texts last until the call returns. May throw RunError, which ends the run.
  virtual void NewVertex(bool second_set, uint32_t number, bool by_second_cell,
                         const std::string_view* values, int64_t line) = 0;
};

// Where numbered edge records go, a batch at a time, in row order. The records' texts last until
// the call returns.
class EdgeSink {
 public:
  virtual ~EdgeSink() = default;
  virtual void Take(const EdgeRecord* edges, size_t count) = 0;
};

// The accepted rows are numbered in batches: the names of a batch are hashed and their slots
// fetched ahead, so that the dictionary's cache misses overlap, and then looked up in row order
// (first cell before second), which keeps the numbering of first appearance. Everything the user
// sees (report lines, progress, an abort) happens row by row before the batch is looked up; an
// abort drops the pending rows with the rest of the run.
class Numbering {
 public:
  static constexpr size_t kRows = 128;

  // Numbers into `parts`' dictionaries and hands the records to `sink`, or appends them to
  // `parts.edges` when `sink` is null; `observer` may be null.
  Numbering(NetworkParts& parts, VertexObserver* observer, EdgeSink* sink = nullptr);

  // Takes one row: its two name cells, its value (when `has_value`) and line information. Name
  // cells that `stable` says live in the source's buffer are kept as views (the source's hook
  // flushes before it moves its buffer); the others, and the value and information, are copied.
  [[gnu::always_inline]] void Add(std::string_view first_cell, std::string_view second_cell,
                                  bool stable, bool has_value, std::string_view value,
                                  std::string_view info) {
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
    value_sizes_[rows_] = has_value ? value.size() + 1 : 0;
    further_ += value;
    if (!info.empty()) further_ += info;
    ++rows_;
  }
  bool full() const { return rows_ == kRows; }

  // Keeps the line where the row that Add took last began, for its record.
  void AddLine(int64_t line) { lines_[rows_ - 1] = line; }
  // Keeps the observer's fields of the row that Add took last, and the line where it began.
  void AddValues(const Fields& fields, bool stable, int64_t line);
  // The last row's first or second cell was changed by sanitizing: when it makes a new vertex,
  // that vertex's label counts as changed.
  void MarkChanged(bool second) {
    const size_t row = rows_ - 1;
    changed_.push_back(parts_.two_mode ? (second ? kRows + row : row) : 2 * row + (second ? 1 : 0));
  }
  int64_t labels_changed() const { return labels_changed_; }
  // Watch the labels of the rows for names that they would write alike (`clashes` outlives the
  // numbering); the rows then need their lines (AddLine).
  void WatchLabels(LabelClashes* clashes) { clashes_ = clashes; }
  // Sanitizing changed the last row's first or second cell: its name as the table spells it.
  void MarkQuoted(bool second, std::string_view name) {
    quoted_.push_back({(rows_ - 1) * 2 + (second ? 1 : 0), std::string(name)});
  }

  // Watch the names of new vertices for characters that labels cannot show (`names` outlives the
  // numbering); the rows then need their lines (AddLine).
  void WatchNames(NameWatch* names) { names_ = names; }

  // Numbers the rows taken and hands their records to the sink.
  void Flush();

 private:
  // Tells the observer of the vertices that the batch created, in row order: a number above the
  // highest one seen so far is new, since a dictionary numbers its names as it meets them.
  void TellNewVertices(uint32_t first_seen, uint32_t second_seen);
  // Tells the name watch of the names of the vertices that the batch created.
  void LookAtNewNames(uint32_t first_seen, uint32_t second_seen);
  // Numbers above the count before the flush are new; the first cell to give one created it.
  void CountChanged(uint32_t first_before, uint32_t second_before);
  // Tells the label watch of every cell of the batch, in row order.
  void WatchCells(uint32_t first_before, uint32_t second_before);
  // The view gets its size now and its data at the flush, when `copied_` no longer moves.
  void Copy(size_t index, std::string_view cell) {
    copies_.emplace_back(index, copied_.size());
    copied_ += cell;
    views_[index] = std::string_view(nullptr, cell.size());
  }

  NetworkParts& parts_;
  EdgeSink* sink_;
  size_t rows_ = 0;
  std::vector<std::pair<size_t, size_t>> copies_;  // view index, offset in copied_
  std::string copied_;
  std::string further_;  // each row's value, then its line information
  size_t further_starts_[kRows + 1];
  size_t value_sizes_[kRows];  // the value's size + 1; 0: no value
  std::string_view views_[2 * kRows];
  uint32_t numbers_[2 * kRows];
  EdgeRecord records_[kRows];
  // For the observer: its columns, their texts row by row, the copies among them; and the lines.
  VertexObserver* observer_;
  std::vector<int64_t> columns_;
  std::vector<std::string_view> values_;
  std::vector<std::pair<std::string_view*, size_t>> value_copies_;
  int64_t lines_[kRows] = {};
  std::vector<size_t> changed_;
  int64_t labels_changed_ = 0;
  LabelClashes* clashes_ = nullptr;
  NameWatch* names_ = nullptr;
  struct QuotedCell {
    size_t cell;  // 2 * row, + 1 for the second cell
    std::string name;
  };
  std::vector<QuotedCell> quoted_;
};

}  // namespace tabulink
