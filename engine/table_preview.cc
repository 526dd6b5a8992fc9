// SPDX-License-Identifier: MIT
#include "engine/table_preview.h"

#include <algorithm>
#include <exception>

#include "engine/run_error.h"
#include "engine/table_reader.h"
#include "engine/text_sources.h"

namespace tabulink {

TablePreview PreviewRows(std::string_view bytes, bool whole, const TableLayout& layout,
                         int64_t top_lines, size_t wanted) {
  TablePreview preview;
  StringSource source(bytes);
  // One block for all the bytes: a reader with smaller blocks moves a long row along with every
  // block it reads, which makes a cell of many megabytes take quadratic time.
  TableReader table(source, layout, std::max<size_t>(bytes.size(), 1));
  Fields fields;
  try {
    table.Skip(top_lines);
    bool last_counts = whole;  // a row counts once a further row shows that it ended
    for (TableReader::Row row; (row = table.Next(fields)) != TableReader::Row::kEnd;) {
      if (!whole && !preview.rows.empty()) last_counts = true;
      if (preview.rows.size() == wanted) {
        preview.complete = true;
        return preview;
      }
      if (row == TableReader::Row::kBlank) continue;
      PreviewRow& taken = preview.rows.emplace_back();
      taken.line = table.line();
      for (int64_t k = 1; k <= fields.count(); ++k) taken.cells.emplace_back(fields[k]);
      last_counts = whole;
    }
    if (!last_counts && !preview.rows.empty()) preview.rows.pop_back();
  } catch (const RunError& error) {
    if (whole || error.kind() != ErrorKind::kUnclosedQuote) throw;
    return preview;
  }
  preview.complete = whole;
  return preview;
}

namespace {

// Whether every one of `rows` has only empty cells from column `from` + 1 on: rows that differ
// from a narrower row above them by no more than that end with a delimiter it lacks.
bool EmptyFrom(const std::vector<PreviewRow>& rows, size_t begin, size_t from) {
  for (size_t r = begin; r < rows.size(); ++r) {
    const std::vector<std::string>& cells = rows[r].cells;
    for (size_t k = from; k < cells.size(); ++k) {
      if (!cells[k].empty()) return false;
    }
  }
  return true;
}

}  // namespace

TitleLines FindTitleLines(const std::vector<PreviewRow>& rows) {
  TitleLines title;
  for (size_t k = 1; k <= kTitleRows && k + 2 <= rows.size(); ++k) {
    const size_t fields = rows[k].cells.size();
    if (fields < 2) continue;
    bool below = true;
    for (size_t r = k; r < rows.size() && below; ++r) below = rows[r].cells.size() == fields;
    if (!below) continue;
    bool titles = true;
    for (size_t r = 0; r < k && titles; ++r) {
      titles = rows[r].cells.size() < fields && !EmptyFrom(rows, k, rows[r].cells.size());
    }
    if (!titles) break;  // a title row can only lie above rows of another width
    title.skip = rows[k].line - 1;
    title.rows = k;
    title.title_fields = rows.front().cells.size();
    title.fields = fields;
    title.rows_below = rows.size() - k;
    return title;
  }
  return title;
}

TrailingDelimiters FindTrailingDelimiters(const std::vector<PreviewRow>& rows) {
  TrailingDelimiters trailing;
  if (rows.size() < 2) return trailing;
  size_t narrowest = rows.front().cells.size();
  size_t widest = narrowest;
  for (const PreviewRow& row : rows) {
    narrowest = std::min(narrowest, row.cells.size());
    widest = std::max(widest, row.cells.size());
  }
  if (narrowest < 2 || narrowest == widest || !EmptyFrom(rows, 0, narrowest)) return trailing;
  trailing.first_fields = rows.front().cells.size();
  for (const PreviewRow& row : rows) {
    if (row.cells.size() != trailing.first_fields) {
      trailing.line = row.line;
      trailing.fields = row.cells.size();
      break;
    }
  }
  return trailing;
}

namespace {

// The first candidate whose rows differ only by empty cells at their ends.
TrailingDelimiters FindTrailingDelimiters(std::string_view bytes, bool whole, QuoteRule quotes,
                                          int64_t top_lines) {
  for (const std::string_view candidate : kSeparatorCandidates) {
    TableReader::Layout layout;
    layout.separator = std::string(candidate);
    layout.quotes = quotes;
    try {
      TrailingDelimiters trailing = FindTrailingDelimiters(
          PreviewRows(bytes, whole, layout, top_lines, kDetectionRows).rows);
      if (trailing.line > 0) {
        trailing.separator = layout.separator;
        return trailing;
      }
    } catch (const RunError&) {
      // a candidate whose quotes do not close is not the table's
    }
  }
  return {};
}

}  // namespace

SeparatorDetection DetectSeparator(std::string_view bytes, bool whole, QuoteRule quotes,
                                   int64_t top_lines) {
  SeparatorDetection detection;
  std::exception_ptr unclosed;
  for (const std::string_view candidate : kSeparatorCandidates) {
    TableReader::Layout layout;
    layout.separator = std::string(candidate);
    layout.quotes = quotes;
    TablePreview preview;
    try {
      preview = PreviewRows(bytes, whole, layout, top_lines, kDetectionRows);
    } catch (const RunError& error) {
      // A separator that is not the table's may put a quote at the start of a field where the
      // table's own separator leaves it inside one (a line of quoted text that begins with the
      // closing quote), and then find it never closed: that rules the candidate out. The error
      // stands only if no candidate fits.
      // So may text after a closing quote (a row error of the reader).
      if (error.kind() != ErrorKind::kUnclosedQuote && error.kind() != ErrorKind::kBadRow) throw;
      if (!unclosed) unclosed = std::current_exception();
      continue;
    }
    if (!preview.complete) {
      detection.needs_more = true;
      return detection;
    }
    if (preview.rows.empty()) continue;
    detection.rows = preview.rows.size();
    const size_t fields = preview.rows.front().cells.size();
    for (const PreviewRow& row : preview.rows) {
      detection.one_column = detection.one_column && row.cells.size() == 1;
    }
    bool same = fields >= 2;
    for (const PreviewRow& row : preview.rows) same = same && row.cells.size() == fields;
    if (same) {
      detection.qualified.push_back({layout.separator, static_cast<int64_t>(fields)});
    } else if (detection.title.skip == 0) {
      if (const TitleLines title = FindTitleLines(preview.rows); title.skip > 0) {
        detection.title = title;
        detection.title_separator = layout.separator;
      }
    }
  }
  if (detection.qualified.empty() && unclosed) std::rethrow_exception(unclosed);
  if (detection.qualified.empty() && detection.title.skip == 0) {
    detection.trailing = FindTrailingDelimiters(bytes, whole, quotes, top_lines);
  }
  if (detection.qualified.size() == 1) {
    detection.separator = detection.qualified.front().separator;
    detection.fields = detection.qualified.front().fields;
  }
  return detection;
}

}  // namespace tabulink
