// SPDX-License-Identifier: MIT
// The first rows of a table read ahead of a run: the header, the rows that --inspect shows, and
// the detection of the separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table_layout.h"

namespace tabulink {

struct PreviewRow {
  int64_t line = 0;  // where the row begins
  std::vector<std::string> cells;
};

struct TablePreview {
  std::vector<PreviewRow> rows;  // the non-blank rows after the top lines
  // True when `rows` is final: it holds the rows wanted, or `bytes` were the whole input.
  bool complete = false;
};

// Reads up to `wanted` non-blank rows of `bytes` after `top_lines` lines with `layout`. When
// `whole` is false, `bytes` are only the start of the input: a row counts only when a further row
// follows it, and an unclosed quote means that more bytes are needed; when true, an unclosed quote
// throws its RunError.
TablePreview PreviewRows(std::string_view bytes, bool whole, const TableLayout& layout,
                         int64_t top_lines, size_t wanted);

// Title lines above a table (a spreadsheet export's "Exported from X on 2026-01-02"): the first
// rows, up to kTitleRows of them, each with another number of fields than every row below them,
// which are two or more and have one number of at least 2 fields.
struct TitleLines {
  int64_t skip = 0;         // the lines that --skip would skip to start at the table; 0: no title
  size_t rows = 0;          // the title rows
  size_t title_fields = 0;  // the fields of the first title row
  size_t fields = 0;        // the fields of each row below
  size_t rows_below = 0;
};
inline constexpr size_t kTitleRows = 5;
// The rows that a look for title lines needs at least: the title rows and two below.
inline constexpr size_t kTitleLookRows = kTitleRows + 2;
// A title row has fewer fields than the rows below (a header may well have more cells than every
// row below it, whose last cells are empty), and they differ from it by more than empty cells at
// their ends (rows ending with a delimiter that the header lacks).
TitleLines FindTitleLines(const std::vector<PreviewRow>& rows);

// Rows that differ in their number of fields only by empty cells at their ends: a delimiter that
// ends some rows and not others (`from,to,w` above `x,y,1,`).
struct TrailingDelimiters {
  std::string separator;    // the candidate that found them, when detection looked
  int64_t line = 0;         // the first row whose count differs from the first row's; 0: none
  size_t first_fields = 0;  // the first row's fields
  size_t fields = 0;        // that row's
};
TrailingDelimiters FindTrailingDelimiters(const std::vector<PreviewRow>& rows);

// The rows that separator detection looks at.
inline constexpr size_t kDetectionRows = 50;

// The candidates of the detection, in the order in which ties are reported.
inline constexpr std::string_view kSeparatorCandidates[] = {",", ";", "\t", "|"};

// A candidate that splits every row looked at into `fields` fields.
struct SeparatorCandidate {
  std::string separator;
  int64_t fields = 0;
};

struct SeparatorDetection {
  std::string separator;  // empty when none was found
  int64_t fields = 0;     // the fields each row has with it
  size_t rows = 0;        // the rows looked at
  // Every candidate that qualified, in the order of kSeparatorCandidates: more than one means
  // that the table does not say which it is.
  std::vector<SeparatorCandidate> qualified;
  bool needs_more = false;  // `bytes` do not hold enough rows yet
  bool one_column = true;  // no candidate splits any of the rows
  // When no candidate qualifies: the first candidate, in the order of kSeparatorCandidates, that
  // splits the rows below title lines alike, and those lines.
  std::string title_separator;
  TitleLines title;
  // When no candidate qualifies and no title lines are found: rows that differ only by empty
  // cells at their ends.
  TrailingDelimiters trailing;
};

// Detects the separator from the first kDetectionRows non-blank rows after `top_lines` lines:
// each candidate that splits every one of them into the same number (at least 2) of fields, with
// `quotes` respected, qualifies. It is found when exactly one qualifies; when two or more do, the
// table could be either (a semicolon table whose names hold commas), and none is chosen.
SeparatorDetection DetectSeparator(std::string_view bytes, bool whole, QuoteRule quotes,
                                   int64_t top_lines);

}  // namespace tabulink
