// SPDX-License-Identifier: MIT
#include "engine/row_pass.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/ascii_case.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/run_error.h"
#include "engine/vertex_join.h"
#include "engine/weight.h"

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
  // The last row's first or second cell was changed by sanitizing: when it makes a new vertex,
  // that vertex's label counts as changed.
  void MarkChanged(bool second) {
    const size_t row = rows_ - 1;
    changed_.push_back(parts_.two_mode ? (second ? kRows + row : row) : 2 * row + (second ? 1 : 0));
  }
  int64_t labels_changed() const { return labels_changed_; }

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
    if (!changed_.empty()) CountChanged(first_before, second_before);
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

  // Numbers above the count before the flush are new; the first cell to give one created it.
  void CountChanged(uint32_t first_before, uint32_t second_before) {
    uint32_t first_seen = first_before;
    uint32_t second_seen = second_before;
    for (const size_t index : changed_) {
      const bool in_second = parts_.two_mode && index >= kRows;
      uint32_t& seen = in_second ? second_seen : first_seen;
      if (numbers_[index] > seen) {
        seen = numbers_[index];
        ++labels_changed_;
      }
    }
    changed_.clear();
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
  std::vector<size_t> changed_;
  int64_t labels_changed_ = 0;
};

// Ends a window-mode run at an empty cell or a loop.
bool Abort(RunFeedback& feedback, const std::string& error) {
  feedback.AppendReportLine(messages::kNoNetFileCreated);
  feedback.SetProgress(100);
  feedback.MessageBox(error);
  feedback.SetStatusText(messages::kReady);
  return false;
}

// Rows with the same pair of vertices as one edge at the place of the first, with the sum or the
// maximum of their weights or the number of rows. Kept in memory until the row pass ends.
class EdgeMerger {
 public:
  EdgeMerger(DuplicatePolicy policy, bool unordered) : policy_(policy), unordered_(unordered) {}

  // `weight` is the checked weight text (empty without a weight), `rest` the appended text.
  // Returns true when the row merged into an earlier edge.
  // Rows merge only within one `relation` (0 without relations).
  bool Add(uint32_t relation, uint32_t from, uint32_t to, std::string_view weight,
           std::string_view rest) {
    uint32_t a = from;
    uint32_t b = to;
    if (unordered_ && b < a) std::swap(a, b);
    const uint64_t key = uint64_t{a} << 32 | b;
    if (relation >= index_.size()) index_.resize(relation + 1);
    const auto [it, added] = index_[relation].try_emplace(key, edges_.size());
    if (added) {
      Edge edge{relation, from, to, 1, false, {}, std::string(weight), std::string(rest)};
      if (policy_ != DuplicatePolicy::kCount) edge.value = WeightValue(weight);
      edges_.push_back(std::move(edge));
      return false;
    }
    Edge& edge = edges_[it->second];
    ++edge.rows;
    edge.merged = true;
    if (policy_ == DuplicatePolicy::kSum) edge.value = AddWeights(edge.value, WeightValue(weight));
    if (policy_ == DuplicatePolicy::kMax) edge.value = MaxWeight(edge.value, WeightValue(weight));
    return true;
  }

  // Gives the merged edges to `sink(relation, from, to, further)`, in the order of their first
  // rows.
  template <class Sink>
  void WriteTo(Sink&& sink) {
    std::string further;
    for (const Edge& edge : edges_) {
      further.clear();
      if (policy_ == DuplicatePolicy::kCount) {
        further += ' ';
        further += std::to_string(edge.rows);
      } else if (!edge.weight.empty()) {
        further += ' ';
        further += edge.merged ? FormatWeight(edge.value) : edge.weight;
      }
      further += edge.rest;
      sink(edge.relation, edge.from, edge.to, std::string_view(further));
    }
  }

 private:
  struct Edge {
    uint32_t relation;
    uint32_t from;
    uint32_t to;
    int64_t rows;
    bool merged;
    Weight value;
    std::string weight;  // as written when nothing merges into it
    std::string rest;
  };

  DuplicatePolicy policy_;
  bool unordered_;
  std::vector<std::unordered_map<uint64_t, size_t>> index_;  // by relation
  std::vector<Edge> edges_;
};

}  // namespace

// Drops blanks and tabs at both ends.
std::string_view TrimBlanks(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  return text.substr(begin, end - begin);
}

// A double quote becomes an apostrophe, and a line break (CR LF, LF or CR) one blank. Returns
// `text` itself when nothing changes, else the changed text in `scratch`.
std::string_view Sanitize(std::string_view text, std::string& scratch, bool& changed) {
  // One test a byte: the three bytes lie below 64, where a mask tells them apart.
  constexpr uint64_t kSpecial = uint64_t{1} << '"' | uint64_t{1} << '\r' | uint64_t{1} << '\n';
  changed = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    changed |= byte < 64 && ((kSpecial >> byte) & 1) != 0;
  }
  if (!changed) return text;
  scratch.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      scratch += '\'';
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      scratch += ' ';
    } else {
      scratch += c;
    }
  }
  return scratch;
}

namespace {

// The row pass under the row rules of the named-option command line (command-line mode).
void ReadCheckedEdges(RowSource& table, const RunOptions& options, NetworkParts& parts,
                      VertexObserver* observer, RunFeedback& feedback) {
  const RowRules& rules = options.rules;
  const EdgeFormat& format = options.format;
  const bool weighted = format.value == ValueKind::kField;
  const std::string_view unknown_first = parts.two_mode ? messages::kUnknown1 : messages::kUnknown;
  const std::string_view unknown_second = parts.two_mode ? messages::kUnknown2 : messages::kUnknown;
  const bool merging = rules.duplicates != DuplicatePolicy::kKeep;
  EdgeMerger merger(rules.duplicates, !parts.two_mode && options.undirected);
  const int64_t relation_column = options.relations.column;
  if (relation_column > 0) parts.relations = std::make_unique<RelationEdges>();
  // Vertex tables and relations number each row's names as it comes.
  std::unique_ptr<VertexJoin> join;
  if (options.vertices.any() || relation_column > 0) {
    join = std::make_unique<VertexJoin>(parts, options, observer);
  }
  std::string edge_text;
  RowBatch batch(parts, observer);
  table.OnBufferMove([&batch, &feedback, &parts] {
    batch.Flush();
    feedback.RowsRead(parts.counts.rows, false);
  });
  struct Unhook {
    RowSource& table;
    ~Unhook() { table.OnBufferMove(nullptr); }
  } unhook{table};
  Fields fields;
  bool header_pending = rules.header;
  std::string first_scratch;
  std::string second_scratch;
  std::string weight_text;
  std::string piece_scratch;
  std::string rest;
  RowCounts& counts = parts.counts;
  for (RowKind row; (row = table.Next(fields)) != RowKind::kEnd;) {
    if (row == RowKind::kBlank) continue;
    if (header_pending) {
      header_pending = false;
      continue;
    }
    ++counts.rows;
    const auto get = [&](int64_t column) {
      const std::string_view text = fields[column];
      return rules.trim ? TrimBlanks(text) : text;
    };
    std::string_view first_cell = get(options.first_column);
    std::string_view second_cell = get(options.second_column);
    std::string_view weight = weighted ? get(format.value_column) : std::string_view();
    std::string_view relation_cell = relation_column > 0 ? get(relation_column) : "-";
    if (first_cell.empty() || second_cell.empty() || (weighted && weight.empty()) ||
        relation_cell.empty()) {
      if (rules.empty == EmptyPolicy::kError) {
        const int64_t column = first_cell.empty()                ? options.first_column
                               : second_cell.empty()             ? options.second_column
                               : (weighted && weight.empty())    ? format.value_column
                                                                 : relation_column;
        throw BadRowError(table.line(), messages::EmptyCellText(
                                            messages::ColumnText(column, rules.column_names)));
      }
      if (rules.empty == EmptyPolicy::kDrop) {
        ++counts.dropped_empty;
        continue;
      }
      if (first_cell.empty()) first_cell = unknown_first;
      if (second_cell.empty()) second_cell = unknown_second;
      if (weighted && weight.empty()) weight = "0";
      // A relation without a name keeps its empty name.
    }
    if (rules.loops != LoopPolicy::kKeep && !parts.two_mode &&
        (rules.fold ? EqualFoldedAscii(first_cell, second_cell) : first_cell == second_cell)) {
      if (rules.loops == LoopPolicy::kError) {
        throw BadRowError(table.line(), messages::LoopText(first_cell, second_cell));
      }
      ++counts.dropped_loops;
      continue;
    }
    if (weighted && rules.weights != WeightRule::kText) {
      if (!CheckWeight(weight, rules.weights == WeightRule::kDecimalComma, weight_text)) {
        throw BadRowError(table.line(),
                          messages::BadWeightText(
                              weight, messages::ColumnText(format.value_column, rules.column_names),
                              rules.weights == WeightRule::kDecimalComma));
      }
      weight = weight_text;
    }
    bool first_changed = false;
    bool second_changed = false;
    const bool sanitize = rules.sanitize && !table.RowIsClean();
    if (sanitize) {
      first_cell = Sanitize(first_cell, first_scratch, first_changed);
      second_cell = Sanitize(second_cell, second_scratch, second_changed);
    }
    rest.clear();
    if (!rules.append.empty()) {
      rest += ' ';
      for (const TemplatePiece& piece : rules.append) {
        if (piece.column == 0) {
          rest += piece.text;
          continue;
        }
        bool changed = false;
        std::string_view text = get(piece.column);
        if (sanitize) text = Sanitize(text, piece_scratch, changed);
        if (changed) ++counts.labels_changed;
        rest += text;
      }
    }
    if (join) {
      uint32_t from = 0;
      uint32_t to = 0;
      bool first_new = false;
      bool second_new = false;
      if (!join->Number(first_cell, second_cell, fields, table.line(), from, to, first_new,
                        second_new)) {
        ++counts.dropped_unknown;
        continue;
      }
      if (first_changed && first_new) ++counts.labels_changed;
      if (second_changed && second_new) ++counts.labels_changed;
      uint32_t relation = 0;
      if (parts.relations) {
        bool changed = false;
        relation = parts.relations->Of(sanitize ? Sanitize(relation_cell, piece_scratch, changed)
                                                : relation_cell);
      }
      if (merging) {
        if (merger.Add(relation, from, to, weighted ? weight : std::string_view(), rest)) {
          ++counts.merged;
        }
        continue;
      }
      edge_text.clear();
      if (weighted) {
        edge_text += ' ';
        edge_text += weight;
      }
      edge_text += rest;
      if (parts.relations) {
        parts.relations->Append(relation, from, to, edge_text);
      } else {
        parts.edges.Append(from, to, edge_text);
      }
      continue;
    }
    if (merging) {
      const uint32_t first_before = parts.first.size();
      const uint32_t from = parts.first.FindOrAdd(first_cell);
      if (first_changed && from > first_before) ++counts.labels_changed;
      VertexDictionary& second_dictionary = parts.two_mode ? *parts.second : parts.first;
      const uint32_t second_before = second_dictionary.size();
      const uint32_t to = second_dictionary.FindOrAdd(second_cell);
      if (second_changed && to > second_before) ++counts.labels_changed;
      if (merger.Add(0, from, to, weighted ? weight : std::string_view(), rest)) ++counts.merged;
      continue;
    }
    const bool stable = table.FieldsInBuffer() && !first_changed && !second_changed;
    std::string& further = batch.Add(first_cell, second_cell, stable);
    if (first_changed) batch.MarkChanged(false);
    if (second_changed) batch.MarkChanged(true);
    if (observer != nullptr) batch.AddValues(fields, table.FieldsInBuffer(), table.line());
    if (weighted) {
      further += ' ';
      further += weight;
    }
    further += rest;
    if (batch.full()) batch.Flush();
  }
  batch.Flush();
  counts.labels_changed += batch.labels_changed();
  if (join) join->Finish();
  if (merging) {
    merger.WriteTo([&parts](uint32_t relation, uint32_t from, uint32_t to,
                            std::string_view text) {
      if (parts.relations) {
        parts.relations->Append(relation, from, to, text);
      } else {
        parts.edges.Append(from, to, text);
      }
    });
  }
  feedback.RowsRead(counts.rows, true);
}

}  // namespace

bool ReadEdges(RowSource& table, const RunOptions& options, RunSettings& settings,
               RunFeedback& feedback, int64_t line_count, NetworkParts& parts,
               VertexObserver* observer) {
  if (options.rules.active) {
    ReadCheckedEdges(table, options, parts, observer, feedback);
    return true;
  }
  const bool window = options.mode == RunMode::kWindow;
  const std::string_view unknown_first = parts.two_mode ? messages::kUnknown1 : messages::kUnknown;
  const std::string_view unknown_second = parts.two_mode ? messages::kUnknown2 : messages::kUnknown;
  const EdgeFormat& format = options.format;
  ProgressSteps progress(window ? &feedback : nullptr, 0, line_count);
  RowBatch batch(parts, observer);
  // The batch's views into the reader's buffer are used up before the reader moves it.
  table.OnBufferMove([&batch] { batch.Flush(); });
  struct Unhook {
    RowSource& table;
    ~Unhook() { table.OnBufferMove(nullptr); }
  } unhook{table};
  Fields fields;
  int64_t row_number = 0;
  for (RowKind row; (row = table.Next(fields)) != RowKind::kEnd;) {
    ++row_number;
    if (row == RowKind::kFields) {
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
