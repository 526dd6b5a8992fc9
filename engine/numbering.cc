// SPDX-License-Identifier: MIT
#include "engine/numbering.h"

namespace tabulink {

// `values_` gets its full size once, for a whole batch, because AddValues keeps pointers to its
// elements in `value_copies_`; a later resize would leave them dangling.
Numbering::Numbering(NetworkParts& parts, VertexObserver* observer, EdgeSink* sink)
    : parts_(parts), sink_(sink), observer_(observer) {
  if (observer_ != nullptr) {
    columns_ = observer_->Columns();
    values_.resize(kRows * columns_.size());
  }
}

void Numbering::AddValues(const Fields& fields, bool stable, int64_t line) {
  // The row is the one that Add has just counted, so this must come after Add and before the next
  // Flush; with no row taken the index would wrap around.
  const size_t row = rows_ - 1;
  lines_[row] = line;
  std::string_view* values = values_.data() + row * columns_.size();
  for (size_t i = 0; i < columns_.size(); ++i) {
    const std::string_view value = fields[columns_[i]];
    if (stable) {
      values[i] = value;
    } else {
      // `copied_` may move while it grows, so only the offset is kept, with a view that has its
      // size but no data. TellNewVertices fills in the data once the batch takes no more text.
      value_copies_.emplace_back(values + i, copied_.size());
      copied_ += value;
      values[i] = std::string_view(nullptr, value.size());
    }
  }
}

void Numbering::Flush() {
  if (rows_ == 0) return;
  // No more cells are appended before the lookup, so the offsets can now become pointers; the
  // dictionaries need complete views.
  for (const auto& [index, at] : copies_) {
    views_[index] = std::string_view(copied_.data() + at, views_[index].size());
  }
  // 2-mode looks the first cells up in one dictionary and the second cells in the other, so each
  // dictionary's list keeps its own order; 1-mode interleaves them row by row.
  const bool two_mode = parts_.two_mode;
  // Both counts must be read before the lookups add names: every later step tells a new vertex by
  // its number being above them.
  const uint32_t first_before = parts_.first.size();
  const uint32_t second_before = two_mode ? parts_.second->size() : 0;
  // The marks bound the labels that this batch adds, so the check for the name watch passes over
  // those alone and not over the whole dictionary.
  const VertexDictionary::Mark first_mark = parts_.first.End();
  const VertexDictionary::Mark second_mark =
      two_mode ? parts_.second->End() : VertexDictionary::Mark{};
  if (two_mode) {
    parts_.first.FindOrAddAll(views_, rows_, numbers_);
    parts_.second->FindOrAddAll(views_ + kRows, rows_, numbers_ + kRows);
  } else {
    parts_.first.FindOrAddAll(views_, 2 * rows_, numbers_);
  }
  if (observer_ != nullptr) TellNewVertices(first_before, second_before);
  if (names_ != nullptr) {
    // The new labels lie one after another: a pass over them finds whether the batch's cells need
    // be gone through, which they seldom do.
    bool look = names_->HasPartners();
    const auto may_hold = [&look](uint32_t, std::string_view label) {
      look |= NameWatch::MayHold(label);
    };
    if (!look) parts_.first.ForEachVertex(first_mark, parts_.first.End(), may_hold);
    if (!look && two_mode)
      parts_.second->ForEachVertex(second_mark, parts_.second->End(), may_hold);
    if (look) LookAtNewNames(first_before, second_before);
  }
  if (clashes_ != nullptr) WatchCells(first_before, second_before);
  if (!changed_.empty()) CountChanged(first_before, second_before);
  // One start past the last row, so that each row's text ends where the next begins, the last
  // row's included.
  further_starts_[rows_] = further_.size();
  const auto record = [&](size_t r) {
    EdgeRecord edge;
    edge.from = two_mode ? numbers_[r] : numbers_[2 * r];
    edge.to = two_mode ? numbers_[kRows + r] : numbers_[2 * r + 1];
    const char* const text = further_.data() + further_starts_[r];
    // The stored size is one more than the real one, which keeps an empty value apart from no
    // value. With value "2.5" and information "ab" the stored size is 4: the value is the first 3
    // characters and the information the other 2 of 5.
    edge.has_value = value_sizes_[r] > 0;
    const size_t value_size = edge.has_value ? value_sizes_[r] - 1 : 0;
    edge.value = std::string_view(text, value_size);
    edge.info = std::string_view(text + value_size,
                                 further_starts_[r + 1] - further_starts_[r] - value_size);
    edge.line = lines_[r];
    return edge;
  };
  if (sink_ == nullptr) {
    // The spool takes the size as it is stored, still one too high, and the value and information
    // as one joined text.
    for (size_t r = 0; r < rows_; ++r) {
      parts_.edges.AppendText(two_mode ? numbers_[r] : numbers_[2 * r],
                              two_mode ? numbers_[kRows + r] : numbers_[2 * r + 1], value_sizes_[r],
                              std::string_view(further_.data() + further_starts_[r],
                                               further_starts_[r + 1] - further_starts_[r]));
    }
  } else {
    for (size_t r = 0; r < rows_; ++r) records_[r] = record(r);
    sink_->Take(records_, rows_);
  }
  // The buffers are emptied only after the records are handed on, since the records and the
  // observer's texts are views into them.
  rows_ = 0;
  copies_.clear();
  value_copies_.clear();
  copied_.clear();
  further_.clear();
}

void Numbering::TellNewVertices(uint32_t first_seen, uint32_t second_seen) {
  // This runs before the observer is called, and `copied_` stays unchanged until the end of Flush,
  // so the views hold for every call.
  for (const auto& [view, at] : value_copies_) {
    *view = std::string_view(copied_.data() + at, view->size());
  }
  const bool two_mode = parts_.two_mode;
  for (size_t r = 0; r < rows_; ++r) {
    const std::string_view* values = values_.data() + r * columns_.size();
    const uint32_t from = two_mode ? numbers_[r] : numbers_[2 * r];
    // Raising the mark at once keeps a vertex from being told twice. If 5 vertices were known and
    // a 1-mode row gives 6 and 6, the first cell reports vertex 6 and the second is no longer
    // above the mark.
    if (from > first_seen) {
      first_seen = from;
      observer_->NewVertex(false, from, false, values, lines_[r]);
    }
    const uint32_t to = two_mode ? numbers_[kRows + r] : numbers_[2 * r + 1];
    // In 1-mode both cells number into the same dictionary and so must share one mark.
    uint32_t& seen = two_mode ? second_seen : first_seen;
    if (to > seen) {
      seen = to;
      observer_->NewVertex(two_mode, to, true, values, lines_[r]);
    }
  }
}

void Numbering::WatchCells(uint32_t first_seen, uint32_t second_seen) {
  const bool two_mode = parts_.two_mode;
  if (quoted_.empty() && !clashes_->any_quoted()) {
    // Without a name that sanitizing changed only the labels of new vertices matter, and only
    // those that a changed name could write alike.
    const auto watch_new = [&](const std::string_view* views, const uint32_t* numbers, size_t count,
                               uint32_t seen, int set, size_t step) {
      for (size_t k = 0; k < count; ++k) {
        if (numbers[k] <= seen) continue;
        seen = numbers[k];
        if (LabelClashes::Watched(views[k])) {
          // `step` is the number of cells a row has in the list: 2 in 1-mode, where cells 6 and 7
          // both belong to row 3, and 1 in 2-mode.
          clashes_->Cell(set, seen, true, views[k], nullptr, lines_[k / step]);
        }
      }
    };
    if (two_mode) {
      watch_new(views_, numbers_, rows_, first_seen, 0, 1);
      watch_new(views_ + kRows, numbers_ + kRows, rows_, second_seen, 1, 1);
    } else {
      watch_new(views_, numbers_, 2 * rows_, first_seen, 0, 2);
    }
    return;
  }
  // `quoted_` is walked alongside the cells, which relies on MarkQuoted being called in row order,
  // first cell before second. An entry out of order would hold up all those behind it.
  size_t next_quoted = 0;
  for (size_t r = 0; r < rows_; ++r) {
    for (size_t second = 0; second < 2; ++second) {
      // The place in the batch depends on the mode, while a quoted cell is always counted as 2 *
      // row + second. Row 3's second cell is at 131 in 2-mode and at 7 in 1-mode, and its quoted
      // cell is 7 in both.
      const size_t index = two_mode ? second * kRows + r : 2 * r + second;
      const uint32_t number = numbers_[index];
      uint32_t& seen = two_mode && second == 1 ? second_seen : first_seen;
      const bool created = number > seen;
      if (created) seen = number;
      const std::string* quoted = nullptr;
      if (next_quoted < quoted_.size() && quoted_[next_quoted].cell == 2 * r + second) {
        quoted = &quoted_[next_quoted++].name;
      }
      clashes_->Cell(two_mode ? static_cast<int>(second) : 0, number, created, views_[index],
                     quoted, lines_[r]);
    }
  }
  // The names belong to this batch's row numbers and would be matched to the wrong cells in the
  // next one.
  quoted_.clear();
}

void Numbering::LookAtNewNames(uint32_t first_seen, uint32_t second_seen) {
  const auto look = [&](const std::string_view* views, const uint32_t* numbers, size_t count,
                        uint32_t seen, int set, size_t step) {
    for (size_t k = 0; k < count; ++k) {
      // `seen` is the lambda's own copy and rises with each new number, so a name repeated within
      // the batch is passed on once.
      if (numbers[k] <= seen) continue;
      seen = numbers[k];
      names_->NewName(set, seen, views[k], lines_[k / step]);
    }
  };
  if (parts_.two_mode) {
    look(views_, numbers_, rows_, first_seen, 0, 1);
    look(views_ + kRows, numbers_ + kRows, rows_, second_seen, 1, 1);
  } else {
    look(views_, numbers_, 2 * rows_, first_seen, 0, 2);
  }
}

void Numbering::CountChanged(uint32_t first_before, uint32_t second_before) {
  uint32_t first_seen = first_before;
  uint32_t second_seen = second_before;
  for (const size_t index : changed_) {
    // An index alone does not tell the set: 130 is row 2's second cell in 2-mode, but row 65's
    // first cell in 1-mode.
    const bool in_second = parts_.two_mode && index >= kRows;
    uint32_t& seen = in_second ? second_seen : first_seen;
    // A label changed in several rows counts once, as the mark has risen to its number by the
    // second time.
    if (numbers_[index] > seen) {
      seen = numbers_[index];
      ++labels_changed_;
      if (parts_.note_changed_labels) parts_.changed_labels[in_second ? 1 : 0].push_back(seen);
    }
  }
  changed_.clear();
}

}  // namespace tabulink
