// SPDX-License-Identifier: MIT
#include "engine/row_pass.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ascii_case.h"
#include "engine/edge_merger.h"
#include "engine/messages.h"
#include "engine/progress.h"
#include "engine/row_rules.h"
#include "engine/run_error.h"
#include "engine/vertex_join.h"

namespace tabulink {
namespace {

// The value of an edge record in the window and the nine-parameter form: the value column's cell
// (0 when empty), or the constant 1.
bool ValueOf(const EdgeFormat& format, const Fields& fields, std::string_view& value) {
  switch (format.value) {
    case ValueKind::kNone:
      return false;
    case ValueKind::kConstantOne:
      value = "1";
      return true;
    case ValueKind::kField:
      value = fields[format.value_column];
      if (value.empty()) value = "0";
      return true;
  }
  return false;
}

void AppendLineInfo(const LineInfoChoice& info, const Fields& fields, std::string& further) {
  if (info.column < 1) return;
  further += ' ';
  further += info.prefix;
  further += fields[info.column];
  further += info.suffix;
}

// Ends a window-mode run at an empty cell or a loop.
bool Abort(RunFeedback& feedback, const std::string& error) {
  feedback.AppendReportLine(messages::kNoNetFileCreated);
  feedback.SetProgress(100);
  feedback.MessageBox(error);
  feedback.SetStatusText(messages::kReady);
  return false;
}

// Numbered edge records on to their relation (the only one without relations), through the
// relation's merger when duplicates merge, or to the spool.
class EdgeRoute {
 public:
  EdgeRoute(NetworkParts& parts, const RunOptions& options) : parts_(parts), options_(options) {}

  void Take(uint32_t relation, const EdgeRecord& record) {
    if (options_.rules.duplicates != DuplicatePolicy::kKeep) {
      // Pairs merge within their relation: a merger for each.
      while (mergers_.size() <= relation) {
        mergers_.push_back(std::make_unique<EdgeMerger>(
            options_.rules.duplicates, !parts_.two_mode && options_.undirected));
      }
      mergers_[relation]->Take(&record, 1);
    } else if (parts_.relations) {
      parts_.relations->Append(relation, record);
    } else {
      parts_.edges.Append(record);
    }
  }

  // After the last row: the merged edges in place.
  void Finish() {
    for (uint32_t r = 0; r < mergers_.size(); ++r) {
      parts_.counts.merged += mergers_[r]->merged();
      if (parts_.relations) {
        mergers_[r]->WriteTo(*parts_.relations, r);
      } else {
        mergers_[r]->WriteTo(parts_.edges);
      }
    }
  }

 private:
  NetworkParts& parts_;
  const RunOptions& options_;
  std::vector<std::unique_ptr<EdgeMerger>> mergers_;  // by relation
};

// The records of a run with relations that numbers in batches: the rows' relations wait in row
// order, as the records come.
class RelationSink final : public EdgeSink {
 public:
  RelationSink(NetworkParts& parts, const RunOptions& options) : route_(parts, options) {}

  void Row(uint32_t relation) { relations_.push_back(relation); }
  void Take(const EdgeRecord* edges, size_t count) override {
    for (size_t i = 0; i < count; ++i) route_.Take(relations_[taken_ + i], edges[i]);
    taken_ += count;
    if (taken_ == relations_.size()) {
      relations_.clear();
      taken_ = 0;
    }
  }
  void Finish() { route_.Finish(); }

 private:
  EdgeRoute route_;
  std::vector<uint32_t> relations_;
  size_t taken_ = 0;
};

// The first spelling of each relation value: two values that sanitizing writes alike (a double
// quote as an apostrophe, a line break as a blank) would become one relation.
class RelationSpellings {
 public:
  explicit RelationSpellings(bool fold) : fold_(fold) {}

  // Row `line` belongs to relation `relation` by its value. Throws the BadRowError of a clash.
  void Check(uint32_t relation, const RuledRow& ruled, int64_t line) {
    if (relation == firsts_.size()) {
      firsts_.push_back({std::string(ruled.relation_raw), line, ruled.relation_changed});
      return;
    }
    const First& first = firsts_[relation];
    if (!ruled.relation_changed && !first.changed) return;
    if (fold_ ? EqualFoldedAscii(first.raw, ruled.relation_raw) : first.raw == ruled.relation_raw) {
      return;
    }
    throw BadRowError(line, messages::RelationClashText(first.raw, first.line, ruled.relation_raw));
  }

 private:
  struct First {
    std::string raw;
    int64_t line;
    bool changed;
  };
  bool fold_;
  std::vector<First> firsts_;
};

// Rows numbered as they come (a name that a vertex table lacks drops its row), each handed to its
// relation, its merger or the spool.
class JoinedRows {
 public:
  JoinedRows(NetworkParts& parts, const RunOptions& options, VertexObserver* observer,
             LabelClashes* clashes, RelationSpellings* spellings)
      : parts_(parts),
        join_(parts, options, observer),
        route_(parts, options),
        clashes_(clashes),
        spellings_(spellings) {}

  // False when the row is dropped: a name its vertex table lacks (--unknown=drop).
  bool Add(const RuledRow& ruled, const Fields& fields, int64_t line) {
    EdgeRecord record;
    bool first_new = false;
    bool second_new = false;
    if (!join_.Number(ruled.first, ruled.second, fields, line, record.from, record.to, first_new,
                      second_new)) {
      return false;
    }
    parts_.counts.labels_changed += (ruled.first_changed && first_new ? 1 : 0) +
                                    (ruled.second_changed && second_new ? 1 : 0);
    if (clashes_ != nullptr) {
      clashes_->Cell(0, record.from, first_new, ruled.first,
                     ruled.first_quoted ? &ruled.first_name : nullptr, line);
      clashes_->Cell(parts_.two_mode ? 1 : 0, record.to, second_new, ruled.second,
                     ruled.second_quoted ? &ruled.second_name : nullptr, line);
    }
    record.has_value = ruled.has_value;
    record.value = ruled.value;
    record.info = ruled.info;
    record.line = line;
    const uint32_t relation = parts_.relations ? parts_.relations->Of(ruled.relation) : 0;
    if (spellings_ != nullptr) spellings_->Check(relation, ruled, line);
    route_.Take(relation, record);
    return true;
  }

  // After the last row: the error of a name the tables lack (--unknown=error), and the merged
  // edges in place.
  void Finish() {
    join_.Finish();
    route_.Finish();
  }

 private:
  NetworkParts& parts_;
  VertexJoin join_;
  EdgeRoute route_;
  LabelClashes* clashes_;
  RelationSpellings* spellings_;
};

// The row pass under the row rules of the named-option command line (command-line mode).
void ReadCheckedEdges(RowSource& table, const RunOptions& options, NetworkParts& parts,
                      VertexObserver* observer, RunFeedback& feedback) {
  const RowRules& rules = options.rules;
  const bool merging = rules.duplicates != DuplicatePolicy::kKeep;
  EdgeMerger merger(rules.duplicates, !parts.two_mode && options.undirected);
  // Names that a vertex table lacks dropped, each row's names are numbered as it comes; the other
  // runs with vertex tables number in batches and hear of the vertices added.
  if (options.relations.column > 0) parts.relations = std::make_unique<RelationEdges>(rules.fold);
  std::unique_ptr<JoinedRows> join;
  std::unique_ptr<VertexJoin> added;
  std::unique_ptr<AddedVertices> added_watcher;
  // Sanitized labels are watched for names that they would write alike; a range leaves every
  // name with a double quote, the one side of any such pair, to the one-thread pass.
  std::optional<LabelClashes> clashes;
  std::optional<RelationSpellings> spellings;
  if (parts.relations && rules.sanitize) spellings.emplace(rules.fold);
  if (rules.sanitize && !rules.range && !parts.label_clashes) clashes.emplace(rules.fold);
  LabelClashes* const watch = parts.label_clashes ? parts.label_clashes.get()
                              : clashes              ? &*clashes
                                                     : nullptr;
  if (options.vertices.any() && options.vertices.unknown == UnknownPolicy::kDrop) {
    join = std::make_unique<JoinedRows>(parts, options, observer, watch,
                                        spellings ? &*spellings : nullptr);
  } else if (options.vertices.any()) {
    added = std::make_unique<VertexJoin>(parts, options, nullptr);
    added_watcher = std::make_unique<AddedVertices>(*added);
  }
  std::unique_ptr<RelationSink> relations;
  if (parts.relations && !join) relations = std::make_unique<RelationSink>(parts, options);
  // The side files take each vertex's first row, merged or not; with vertex tables they take the
  // tables' rows, and the pass hears only of the vertices added.
  VertexObserver* const watcher = added_watcher ? added_watcher.get() : observer;
  EdgeSink* sink = merging ? &merger : nullptr;
  if (relations) sink = relations.get();
  Numbering numbering(parts, watcher, sink);
  numbering.WatchLabels(watch);
  NameWatch names(rules.range);
  numbering.WatchNames(&names);
  table.OnBufferMove([&numbering, &feedback, &parts] {
    numbering.Flush();
    feedback.RowsRead(parts.counts.rows, false);
  });
  struct Unhook {
    RowSource& table;
    ~Unhook() { table.OnBufferMove(nullptr); }
  } unhook{table};
  RowJudge judge(options, parts.two_mode);
  judge.ReadsFrom(&table);
  RuledRow ruled;
  Fields fields;
  bool header_pending = rules.header && !rules.header_skipped;
  RowCounts& counts = parts.counts;
  for (RowKind row; (row = table.Next(fields)) != RowKind::kEnd;) {
    if (row == RowKind::kBlank) continue;
    if (header_pending) {
      header_pending = false;
      counts.header_read = true;
      continue;
    }
    ++counts.rows;
    if (rules.row_width > 0 && fields.count() > rules.row_width) [[unlikely]] {
      std::string name = DelimiterInName(fields, rules.row_width, rules.header_blank_led,
                                         options.layout.separator);
      if (!rules.ragged) {
        bool extra_empty = true;
        for (int64_t k = rules.row_width + 1; k <= fields.count() && extra_empty; ++k) {
          extra_empty = fields[k].empty();
        }
        throw BadRowError(table.line(),
                          messages::RaggedRowText(fields.count(), rules.row_width, rules.header,
                                                  name, rules.title_lines, extra_empty));
      }
      if (counts.ragged++ == 0) {
        counts.first_ragged_line = table.line();
        counts.ragged_name = std::move(name);
      }
    }
    switch (judge.Judge(fields, table.RowIsClean(), table.line(), ruled)) {
      case RowVerdict::kDroppedEmpty:
        ++counts.dropped_empty;
        continue;
      case RowVerdict::kDroppedLoop:
        ++counts.dropped_loops;
        continue;
      case RowVerdict::kEdge:
        break;
    }
    counts.labels_changed += ruled.info_changes;
    if (rules.range && (ruled.first_quoted || ruled.second_quoted)) throw NeedsOnePass{};
    if (join) {
      if (!join->Add(ruled, fields, table.line())) ++counts.dropped_unknown;
      continue;
    }
    if (relations) {
      const uint32_t relation = parts.relations->Of(ruled.relation);
      if (spellings) spellings->Check(relation, ruled, table.line());
      relations->Row(relation);
    }
    const bool stable = table.FieldsInBuffer() && !ruled.first_changed && !ruled.second_changed;
    numbering.Add(ruled.first, ruled.second, stable, ruled.has_value, ruled.value, ruled.info);
    if (ruled.first_changed) numbering.MarkChanged(false);
    if (ruled.second_changed) numbering.MarkChanged(true);
    if (ruled.first_quoted) numbering.MarkQuoted(false, ruled.first_name);
    if (ruled.second_quoted) numbering.MarkQuoted(true, ruled.second_name);
    numbering.AddLine(table.line());
    if (watcher != nullptr) numbering.AddValues(fields, table.FieldsInBuffer(), table.line());
    if (numbering.full()) numbering.Flush();
  }
  numbering.Flush();
  const VertexDictionary* const dictionaries[2] = {&parts.first, parts.second.get()};
  parts.look_alike = names.FindLookAlike(dictionaries, parts.first.size());
  counts.labels_changed += numbering.labels_changed();
  if (added) added->Finish();
  if (join) {
    join->Finish();
  } else if (relations) {
    relations->Finish();
  } else if (merging) {
    counts.merged = merger.merged();
    merger.WriteTo(parts.edges);
  }
  feedback.RowsRead(counts.rows, true);
}

}  // namespace

bool ReadEdges(RowSource& table, const RunOptions& options, RunSettings& settings,
               RunFeedback& feedback, int64_t line_count, NetworkParts& parts,
               VertexObserver* observer, RowWarnings* warnings) {
  if (options.rules.active) {
    ReadCheckedEdges(table, options, parts, observer, feedback);
    return true;
  }
  const bool window = options.mode == RunMode::kWindow;
  const std::string_view unknown_first = parts.two_mode ? messages::kUnknown1 : messages::kUnknown;
  const std::string_view unknown_second = parts.two_mode ? messages::kUnknown2 : messages::kUnknown;
  const EdgeFormat& format = options.format;
  ProgressSteps progress(window ? &feedback : nullptr, 0, line_count);
  Numbering batch(parts, observer);
  // The batch's views into the reader's buffer are used up before the reader moves it.
  table.OnBufferMove([&batch] { batch.Flush(); });
  struct Unhook {
    RowSource& table;
    ~Unhook() { table.OnBufferMove(nullptr); }
  } unhook{table};
  Fields fields;
  std::string info;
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
      if (warnings != nullptr) warnings->Check(row_number, table.RowBeforeQuotes(), fields);
      std::string_view value;
      const bool has_value = ValueOf(format, fields, value);
      info.clear();
      AppendLineInfo(format.info1, fields, info);
      AppendLineInfo(format.info2, fields, info);
      // Cells that an empty-cell replacement set are constants, which last as well.
      batch.Add(first_cell, second_cell, table.FieldsInBuffer(), has_value, value, info);
      if (observer != nullptr) batch.AddValues(fields, table.FieldsInBuffer(), table.line());
      if (batch.full()) batch.Flush();
    }
    progress.At(row_number);
  }
  batch.Flush();
  return true;
}

}  // namespace tabulink
