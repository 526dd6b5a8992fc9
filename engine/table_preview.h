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
};

// Detects the separator from the first kDetectionRows non-blank rows after `top_lines` lines:
// each candidate that splits every one of them into the same number (at least 2) of fields, with
// `quotes` respected, qualifies. It is found when exactly one qualifies; when two or more do, the
// table could be either (a semicolon table whose names hold commas), and none is chosen.
SeparatorDetection DetectSeparator(std::string_view bytes, bool whole, QuoteRule quotes,
                                   int64_t top_lines);

}  // namespace tabulink
