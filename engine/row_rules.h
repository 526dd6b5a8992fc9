// SPDX-License-Identifier: MIT
// The row rules of the named-option command line, one row at a time: a row becomes the parts of
// an edge, is dropped, or is an error. Nothing here numbers vertices or keeps anything between
// rows, so that rows can be judged in any order and on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/field_splitter.h"
#include "engine/row_source.h"
#include "engine/run_options.h"

namespace tabulink {

// The cell rules that the vertex tables share with the edge table. Drops blanks, tabs, no-break
// spaces (U+00A0, in UTF-8 C2 A0) and line breaks (CR, LF: a quoted cell may end in one, which a
// label would write as a blank) at both ends.
std::string_view TrimBlanks(std::string_view text);
// A double quote becomes an apostrophe, and a line break (CR LF, LF or CR) one blank. Returns
// `text` itself when nothing changes, else the changed text in `scratch`.
std::string_view Sanitize(std::string_view text, std::string& scratch, bool& changed);

// A row longer than `width` fields whose extra fields seem to come from names that hold the
// delimiter `separator`, unquoted ("Penn, William,Fox, George" under a header "a,b"): as many of
// its fields more than the header's `header_blank_led` begin with a blank as it has fields too
// many, and not every field after the header's first begins with one. Returns the first such name
// as the table spells it ("Penn, William"), else empty.
std::string DelimiterInName(const Fields& fields, int64_t width, int64_t header_blank_led,
                            std::string_view separator);
// The same for a row of `count` fields that field(k) gives, k from 1.
template <class FieldAt>
std::string DelimiterInName(int64_t count, const FieldAt& field, int64_t width,
                            int64_t header_blank_led, std::string_view separator) {
  // A header with a blank after every delimiter ("a, b") tells a table written so: no sign.
  if (width > 1 && header_blank_led >= width - 1) return {};
  int64_t blank_led = 0;
  int64_t first = 0;
  for (int64_t k = 2; k <= count; ++k) {
    const std::string_view text = field(k);
    if (text.empty() || (text[0] != ' ' && text[0] != '\t')) continue;
    if (first == 0) first = k;
    ++blank_led;
  }
  if (first == 0 || blank_led - header_blank_led < count - width) return {};
  std::string name(field(first - 1));
  name += separator;
  name += field(first);
  return name;
}
// The cells after the first that begin with a blank or a tab: the header's for DelimiterInName.
int64_t BlankLedCells(const std::vector<std::string>& cells);

enum class RowVerdict {
  kEdge,          // the row gives an edge
  kDroppedEmpty,  // an empty cell dropped it (--empty=drop)
  kDroppedLoop,   // it names one vertex twice and loops are dropped
};

// The parts of the edge that a row gives. The views last until the next row is judged.
struct RuledRow {
  std::string_view first;  // the name cells, trimmed, replaced when empty, sanitized
  std::string_view second;
  bool first_changed = false;  // sanitizing changed the cell, so it does not view the row
  bool second_changed = false;
  // A name cell that sanitizing changed (a double quote, a line break), as the table spells it:
  // what tells it from a name with an apostrophe or a blank in their place, which its label
  // writes alike (label_clashes.h).
  bool first_quoted = false;
  bool second_quoted = false;
  std::string first_name;
  std::string second_name;
  bool has_value = false;
  std::string_view value;    // the weight, checked and written as the rules say, or sanitized
  std::string info;          // " " and the appended text, or empty without --append
  int64_t info_changes = 0;  // appended cells and copied weights that sanitizing changed
  std::string_view relation;  // the relation column's cell (--relation), trimmed and sanitized
  std::string_view relation_raw;  // the cell as the table spells it
  bool relation_changed = false;  // sanitizing changed it
};

class RowJudge {
 public:
  // The rules of `options` (rules.active) for a network of one or two vertex sets.
  RowJudge(const RunOptions& options, bool two_mode);

  // Judges the row `fields`, which began at `line`; `clean` says that its fields hold no double
  // quote, CR or LF (RowSource::RowIsClean). A row that breaks a rule throws its BadRowError.
  RowVerdict Judge(const Fields& fields, bool clean, int64_t line, RuledRow& row);
  // Whether `fields` repeat the header, after trimming and, with the rules' folding, regardless of
  // the case of a to z (a leading byte order mark aside): tables joined one after another.
  bool RepeatsHeader(const Fields& fields) const;
  // The source of the rows judged, asked what an empty cell held (RowSource::ErrorValue).
  void ReadsFrom(const RowSource* source) { source_ = source; }

 private:
  // A cell, trimmed when the rules say so (TrimBlanks).
  std::string_view Cell(const Fields& fields, int64_t column) const {
    const std::string_view text = fields[column];
    return options_.rules.trim ? TrimBlanks(text) : text;
  }

  std::string_view ErrorValue(int64_t column) const {
    return source_ != nullptr ? source_->ErrorValue(column) : std::string_view();
  }

  const RunOptions& options_;
  bool two_mode_;
  const RowSource* source_ = nullptr;
  std::string first_scratch_;
  std::string second_scratch_;
  std::string weight_text_;  // the checked weight as written, or the copied weight sanitized
  std::string piece_scratch_;
  std::string relation_scratch_;
};

}  // namespace tabulink
