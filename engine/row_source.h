// SPDX-License-Identifier: MIT
// Where the row pass takes its rows from: the text-table reader, or any other source of rows (a
// workbook's sheet, a table in memory). A source delivers each row's fields with the physical line
// where the row began and what the pass may assume of the fields' lifetime and bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "engine/field_splitter.h"

namespace tabulink {

enum class RowKind {
  kEnd,     // no row is left
  kBlank,   // the row holds nothing but characters of code 32 or less (split all the same)
  kFields,  // any other row
};

class RowSource {
 public:
  using Row = RowKind;

  virtual ~RowSource() = default;

  // Reads the next row into `fields`. The fields stay valid until the next call, or until the
  // buffer-move hook when FieldsInBuffer() is true. A row that cannot be read throws RunError.
  virtual Row Next(Fields& fields) = 0;

  // Called before the source moves or drops bytes of rows it delivered, which ends the life of
  // their fields: whoever keeps views of earlier rows uses them up here.
  void OnBufferMove(std::function<void()> hook) { before_move_ = std::move(hook); }
  // True when the last row's fields view the source's buffer (valid until the hook) rather than a
  // copy that lasts only until the next row.
  bool FieldsInBuffer() const { return in_buffer_; }
  // True when the last row's fields are known to hold no double quote, CR or LF; false when they
  // may.
  bool RowIsClean() const { return clean_row_; }
  // The physical line of the input where the last row began (for a workbook: the sheet's row).
  int64_t line() const { return row_line_; }
  // The last row as it was read before its quotes were removed (QuoteRule::kStrip), valid as long
  // as its fields; empty when it held none, or when the source removes no quotes.
  std::string_view RowBeforeQuotes() const { return row_before_quotes_; }
  // Of the last row: the error value (#DIV/0!, #N/A) that its empty field `field` (from 1) held
  // in a workbook, where such cells read as empty; empty otherwise. Valid as long as its fields.
  virtual std::string_view ErrorValue(int64_t field) const {
    (void)field;
    return {};
  }
  // Of the last row: the merged cells ("A2:A3") that its empty field `field` lies inside in a
  // workbook, whose value is in their top-left cell only; empty otherwise.
  virtual std::string_view MergedCells(int64_t field) const {
    (void)field;
    return {};
  }

 protected:
  RowSource() = default;
  RowSource(const RowSource&) = default;
  RowSource& operator=(const RowSource&) = default;

  void BeforeBufferMove() {
    if (before_move_) before_move_();
  }

  // Set by Next for the row it delivers.
  bool in_buffer_ = true;
  bool clean_row_ = false;
  int64_t row_line_ = 0;
  std::string_view row_before_quotes_;

 private:
  std::function<void()> before_move_;
};

}  // namespace tabulink
