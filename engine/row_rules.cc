// SPDX-License-Identifier: MIT
#include "engine/row_rules.h"

#include "engine/ascii_case.h"
#include "engine/messages.h"
#include "engine/run_error.h"
#include "engine/weight.h"

namespace tabulink {

// Returns `text` itself when nothing needs changing, otherwise a view of `scratch`, which must
// then outlive the result and not be reused before it is consumed. A double quote becomes an
// apostrophe and a line break one blank.
std::string_view Sanitize(std::string_view text, std::string& scratch, bool& changed) {
  // One test a byte: the three bytes lie below 64, where a mask tells them apart.
  constexpr uint64_t kSpecial = uint64_t{1} << '"' | uint64_t{1} << '\r' | uint64_t{1} << '\n';
  changed = false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // The test against 64 comes first because shifting a 64-bit value by 64 or more is undefined;
    // bytes of UTF-8 sequences end there too.
    changed |= byte < 64 && ((kSpecial >> byte) & 1) != 0;
  }
  if (!changed) return text;
  scratch.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      scratch += '\'';
    } else if (c == '\r' || c == '\n') {
      // CR LF counts as one break, so its LF is skipped: "a\r\nb" gives "a b", while a lone CR or
      // LF gives a blank of its own.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      scratch += ' ';
    } else {
      scratch += c;
    }
  }
  return scratch;
}

namespace {

// A blank, a tab, or a byte of a line break (which a label writes as a blank).
bool IsBlankByte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

// Trims both ends, with the no-break space (C2 A0 in UTF-8) counted as a blank, in any mixture.
// Text of nothing but blanks gives an empty view; the result always points into `text`.
std::string_view TrimBlanks(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  for (;;) {
    if (begin < end && IsBlankByte(text[begin])) {
      ++begin;
    } else if (end - begin >= 2 && text[begin] == '\xC2' && text[begin + 1] == '\xA0') {
      // Both bytes go together, and the length test keeps the read of the second inside the text.
      begin += 2;
    } else {
      break;
    }
  }
  for (;;) {
    if (end > begin && IsBlankByte(text[end - 1])) {
      --end;
    } else if (end - begin >= 2 && text[end - 2] == '\xC2' && text[end - 1] == '\xA0') {
      end -= 2;
    } else {
      break;
    }
  }
  return text.substr(begin, end - begin);
}

std::string DelimiterInName(const Fields& fields, int64_t width, int64_t header_blank_led,
                            std::string_view separator) {
  return DelimiterInName(
      fields.count(), [&fields](int64_t k) { return fields[k]; }, width, header_blank_led,
      separator);
}

int64_t BlankLedCells(const std::vector<std::string>& cells) {
  int64_t count = 0;
  // Starts at the second cell, so a blank that leads the whole line is not counted: {" a", " b",
  // "c"} gives 1.
  for (size_t k = 1; k < cells.size(); ++k) {
    count += cells[k].starts_with(' ') || cells[k].starts_with('\t') ? 1 : 0;
  }
  return count;
}

RowJudge::RowJudge(const RunOptions& options, bool two_mode)
    : options_(options), two_mode_(two_mode) {}

// Returns quietly when no merged range covers the column, so callers put it before their own, more
// general error.
void RowJudge::RefuseMerged(int64_t column, int64_t line) const {
  const std::string_view range = MergedCells(column);
  if (range.empty()) return;
  throw BadRowError(line, messages::MergedCellText(
                              messages::ColumnText(column, options_.rules.column_names), range));
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool SameCell(std::string_view a, std::string_view b, bool fold) {
  a = TrimBlanks(a);
  b = TrimBlanks(b);
  return fold ? EqualFoldedAscii(a, b) : a == b;
}

}  // namespace

// True only when the cell count and every cell match, blanks at the ends aside. Fields count from
// 1 and the header names from 0, hence k - 1; a byte order mark is passed over in the first cell
// alone.
bool RowJudge::RepeatsHeader(const Fields& fields) const {
  const std::vector<std::string>& header = options_.rules.column_names;
  if (static_cast<size_t>(fields.count()) != header.size()) return false;
  const bool fold = options_.rules.fold;
  for (int64_t k = 1; k <= fields.count(); ++k) {
    std::string_view cell = fields[k];
    if (k == 1 && cell.starts_with(kByteOrderMark)) cell.remove_prefix(kByteOrderMark.size());
    if (!SameCell(cell, header[static_cast<size_t>(k - 1)], fold)) return false;
  }
  return true;
}

// Checks run from the row's shape to its texts: repeated header, empty cells, loop, weight, names,
// then the output. `row` is filled only on the way to kEdge; after a dropped row it still holds
// what an earlier one left. Its views point into the fields or this judge's scratch strings, so
// they must be used or copied before the next call.
RowVerdict RowJudge::Judge(const Fields& fields, bool clean, int64_t line, RuledRow& row) {
  const RowRules& rules = options_.rules;
  if (rules.header && fields.count() > 0 && !rules.column_names.empty()) {
    // One comparison a row: the source cell with the header's.
    const auto first = static_cast<size_t>(options_.first_column - 1);
    std::string_view cell = fields[options_.first_column];
    if (options_.first_column == 1 && cell.starts_with(kByteOrderMark)) {
      cell.remove_prefix(kByteOrderMark.size());
    }
    // The whole row is compared only after its source cell matches, which keeps the cost for
    // ordinary rows to one cell.
    if (first < rules.column_names.size() && SameCell(cell, rules.column_names[first], rules.fold) &&
        RepeatsHeader(fields)) {
      throw BadRowError(line, messages::RepeatedHeaderText(line));
    }
  }
  const EdgeFormat& format = options_.format;
  const bool weighted = format.value == ValueKind::kField;
  std::string_view first_cell = Cell(fields, options_.first_column);
  std::string_view second_cell = Cell(fields, options_.second_column);
  std::string_view weight = weighted ? Cell(fields, format.value_column) : std::string_view();
  const int64_t relation_column = options_.relations.column;
  // Without a relation column the dash merely keeps the emptiness tests below from firing; it is
  // not copied into `row`.
  std::string_view relation = relation_column > 0 ? Cell(fields, relation_column) : "-";
  // A cell of the --append template counts as the row's other cells do.
  int64_t empty_appended = 0;
  if (rules.empty != EmptyPolicy::kReplace) {
    for (const TemplatePiece& piece : rules.append) {
      if (piece.column > 0 && Cell(fields, piece.column).empty()) {
        empty_appended = piece.column;
        break;
      }
    }
  }
  // Applies only when the row's own cells are all filled. If one of them is empty too, the block
  // below decides, and its error names that cell rather than the appended one.
  if (empty_appended > 0 && !first_cell.empty() && !second_cell.empty() &&
      !(weighted && weight.empty()) && !relation.empty()) {
    if (rules.empty == EmptyPolicy::kDrop) return RowVerdict::kDroppedEmpty;
    RefuseMerged(empty_appended, line);
    throw BadRowError(line, messages::EmptyAppendedText(
                                messages::ColumnText(empty_appended, rules.column_names),
                                ErrorValue(empty_appended), "--append"));
  }
  if (first_cell.empty() || second_cell.empty() || (weighted && weight.empty()) ||
      relation.empty()) {
    if (rules.delimited && fields.count() == 1 && rules.empty == EmptyPolicy::kError) {
      // Less an empty cell than a row that the delimiter does not split: the advice is -d.
      throw BadRowError(line, messages::OneFieldRowText(fields[1], options_.layout.separator,
                                                                rules.delimiter_given));
    }
    if (rules.empty == EmptyPolicy::kError) {
      // Names the first empty cell in the order source, target, weight, relation: with target and
      // weight both empty, the target's column is reported.
      const int64_t column = first_cell.empty()             ? options_.first_column
                             : second_cell.empty()          ? options_.second_column
                             : (weighted && weight.empty()) ? format.value_column
                                                            : relation_column;
      RefuseMerged(column, line);
      throw BadRowError(line,
                        messages::EmptyCellText(messages::ColumnText(column, rules.column_names),
                                                ErrorValue(column)));
    }
    // Past this line the row is kept, so each gap must be refused or filled.
    if (rules.empty == EmptyPolicy::kDrop) return RowVerdict::kDroppedEmpty;
    // A cell that merged cells cover shows their value in the spreadsheet: kept, it would read as
    // a vertex or a weight that the table does not hold.
    if (first_cell.empty()) RefuseMerged(options_.first_column, line);
    if (second_cell.empty()) RefuseMerged(options_.second_column, line);
    if (weighted && weight.empty()) RefuseMerged(format.value_column, line);
    // A weight kept as 0 would be made up where the cell held an error value.
    if (weighted && weight.empty() && !ErrorValue(format.value_column).empty()) {
      throw BadRowError(line, messages::ErrorWeightText(
                                  messages::ColumnText(format.value_column, rules.column_names),
                                  ErrorValue(format.value_column)));
    }
    // In a one-mode network both cells get the same text, so a row with both empty counts as a
    // loop in the test below.
    if (first_cell.empty()) first_cell = two_mode_ ? messages::kUnknown1 : messages::kUnknown;
    if (second_cell.empty()) second_cell = two_mode_ ? messages::kUnknown2 : messages::kUnknown;
    if (weighted && weight.empty()) weight = "0";
  }
  // In two-mode networks equal texts are no loop, since the two columns name vertices of different
  // sets.
  if (rules.loops != LoopPolicy::kKeep && !two_mode_ &&
      (rules.fold ? EqualFoldedAscii(first_cell, second_cell) : first_cell == second_cell)) {
    if (rules.loops == LoopPolicy::kError) {
      throw BadRowError(line, messages::LoopText(first_cell, second_cell));
    }
    return RowVerdict::kDroppedLoop;
  }
  if (weighted && rules.weights != WeightRule::kText) {
    if (!CheckWeight(weight, rules.weights == WeightRule::kDecimalComma, weight_text_)) {
      throw BadRowError(line,
                        messages::BadWeightText(
                            weight, messages::ColumnText(format.value_column, rules.column_names),
                            rules.weights == WeightRule::kDecimalComma));
    }
    // From here the weight is a view of weight_text_, which CheckWeight was given to fill and the
    // next row reuses.
    weight = weight_text_;
  }
  // A byte order mark inside a name is invisible in every label: a second file's, joined on.
  for (const std::string_view name : {first_cell, second_cell}) {
    if (name.find(kByteOrderMark) != std::string_view::npos) {
      throw BadRowError(line, messages::ByteOrderMarkInNameText(name));
    }
  }
  // The caller passes the same `row` each time, so flags of the row before must be cleared even
  // when nothing is sanitized.
  row.first_changed = false;
  row.second_changed = false;
  row.first_quoted = false;
  row.second_quoted = false;
  const bool sanitize = rules.sanitize && !clean;
  if (sanitize) {
    // Sanitize replaces the cell views, so the raw ones are held here to be copied into the row
    // when a name changed.
    const std::string_view first_raw = first_cell;
    const std::string_view second_raw = second_cell;
    first_cell = Sanitize(first_cell, first_scratch_, row.first_changed);
    second_cell = Sanitize(second_cell, second_scratch_, row.second_changed);
    if (row.first_changed) {
      // Set for either kind of change, a line break as well as a double quote.
      row.first_quoted = true;
      row.first_name.assign(first_raw);
    }
    if (row.second_changed) {
      row.second_quoted = true;
      row.second_name.assign(second_raw);
    }
  }
  row.first = first_cell;
  row.second = second_cell;
  // A relation without a name (--empty=keep) keeps its empty name.
  if (relation_column > 0) {
    // The raw spelling goes along with the sanitized one, so that two values which sanitizing
    // makes alike can still be told apart.
    row.relation_raw = relation;
    row.relation_changed = false;
    row.relation = sanitize ? Sanitize(relation, relation_scratch_, row.relation_changed) : relation;
  }
  row.info_changes = 0;
  if (weighted && sanitize && rules.weights == WeightRule::kText) {
    // A copied weight is no more than text on the edge line, which a line break would cut.
    bool changed = false;
    // weight_text_ is free here: CheckWeight uses it only under the other weight rules.
    weight = Sanitize(weight, weight_text_, changed);
    if (changed) ++row.info_changes;
  }
  // Ends are trimmed for the test only: " 1.5 " passes, "1 2" throws.
  if (weighted && rules.weights == WeightRule::kText &&
      TrimBlanks(weight).find_first_of(" \t\r\n") != std::string_view::npos) {
    // Pajek's edge line is split at blanks: the weight would be read as two values.
    throw BadRowError(line,
                      messages::SplitTextWeightText(
                          weight, messages::ColumnText(format.value_column, rules.column_names)));
  }
  row.has_value = weighted;
  row.value = weight;
  row.info.clear();
  if (!rules.append.empty()) {
    // This blank parts the information from what precedes it on the line: the text "c " followed
    // by a cell "Red" gives " c Red".
    row.info += ' ';
    for (const TemplatePiece& piece : rules.append) {
      if (piece.column == 0) {
        row.info += piece.text;
        continue;
      }
      bool changed = false;
      // An empty cell adds nothing here; under the error and drop policies such a row has already
      // left above.
      std::string_view text = Cell(fields, piece.column);
      if (sanitize) text = Sanitize(text, piece_scratch_, changed);
      if (changed) ++row.info_changes;
      // The text is copied at once, so one piece_scratch_ serves all pieces in turn.
      row.info += text;
    }
  }
  return RowVerdict::kEdge;
}

}  // namespace tabulink
