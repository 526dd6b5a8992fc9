// SPDX-License-Identifier: MIT
// The table reader: the rows of the input and their fields, by one set of byte rules.
//
// A row ends at LF; CR never belongs to a row; byte 26 ends the data (inside a row it ends that
// row, and the rest of its line is skipped). Rows may be of any length. Quotes are then handled by
// the reader's quote rule, and the row is split at the separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/byte_source.h"
#include "engine/field_splitter.h"
#include "engine/platform/page_memory.h"

namespace tabulink {

// What the reader does with the quote characters of a row before it is split.
enum class QuoteRule {
  // Every double quote, then every apostrophe, is removed; they never group text.
  kStrip,
  // RFC 4180: a field that starts with a double quote (blanks before it are dropped) may hold
  // separators, line breaks and "" for a quote; text after its closing quote stays in the cell.
  // Apostrophes are plain characters. Outside quoted text a byte 26 ends the data and CRs are
  // dropped; inside it, every byte is kept.
  kCsv,
  // Quotes are plain characters.
  kNone,
};

// Removes every double quote, then every apostrophe. Returns the cleaned text in `scratch` or, when
// there is nothing to remove, `row` itself.
std::string_view RemoveQuotes(std::string_view row, std::string& scratch);

class TableReader {
 public:
  static constexpr size_t kBlockSize = size_t{1} << 20;

  struct Layout {
    std::string separator = "\t";
    QuoteRule quotes = QuoteRule::kStrip;
    int64_t max_fields = Fields::kMaxFields;  // the highest field a row must deliver
  };

  TableReader(ByteSource& source, Layout layout, size_t block_size = kBlockSize);
  ~TableReader();
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  // Called before the reader moves or drops bytes of rows it delivered, which ends the life of
  // their fields: whoever keeps views of earlier rows uses them up here.
  void OnBufferMove(std::function<void()> hook) { before_move_ = std::move(hook); }

  enum class Row { kEnd, kBlank, kFields };

  // Reads the next row into `fields`: kEnd when no row is left; kBlank for a row that holds nothing
  // but characters of code 32 or less (split all the same); kFields otherwise. The fields stay
  // valid until the next call, or until the hook when FieldsInBuffer() is true.
  Row Next(Fields& fields);
  // Reads up to `count` rows without splitting them.
  void Skip(int64_t count);
  // True when the last row's fields view the reader's buffer rather than a copy without quotes.
  bool FieldsInBuffer() const { return in_buffer_; }
  // True when the last row's fields are known to hold no double quote, CR or LF; false when they
  // may.
  bool RowIsClean() const { return clean_row_; }
  // The line of the input (from 1, every LF counted) where the last row began.
  int64_t line() const { return row_line_; }

  // The number of rows in what `source` delivers, by the same rules; one fast pass that splits
  // nothing.
  static int64_t CountRows(ByteSource& source, size_t block_size = kBlockSize);

 private:
  static constexpr char kEndOfData = 26;

  bool AtEnd() {
    if (ended_) return true;
    if (pos_ == end_) return AtEndAfterFill();
    if (buffer_[pos_] == kEndOfData) {
      ended_ = true;
      return true;
    }
    return false;
  }
  bool AtEndAfterFill();
  // A row by the CSV rule, which may span several lines.
  Row NextCsvRow(Fields& fields);
  // Splits the CSV row in buffer_[pos_, pos_ + size) into `fields`; called once the row is known
  // complete, so its bytes do not move meanwhile.
  void SplitCsvRow(size_t size, Fields& fields);
  // The length of the CSV row at pos_ up to its ending LF (not included), reading more blocks as
  // needed; `lines` receives the number of LFs inside quoted text, `end_of_data` whether a byte 26
  // ended it.
  size_t FindCsvRowEnd(int64_t& lines, bool& end_of_data);
  // FindCsvRowEnd for a single-byte separator, a span at a time; `quoted` says whether the row
  // holds a double quote at all, `clean` whether its fields will hold no double quote, CR or LF.
  size_t FindCsvRowEndFast(int64_t& lines, bool& end_of_data, bool& quoted, bool& clean);
  // Splits a CSV row without double quotes, dropping its CRs.
  void SplitPlainCsvRow(std::string_view row, Fields& fields);
  // The common row in one pass: when the rest of the buffer holds no CR, byte 26 or quote and the
  // next row's LF lies in it, reads that row into `row` and splits it at the single byte separator
  // exactly as ReadRow and SplitLine would, and returns true; otherwise consumes nothing.
  bool ReadAndSplitPlainRow(Fields& fields, std::string_view& row);
  // The next row without its line end; empty at the end of input.
  std::string_view ReadRow();
  bool Fill();  // reads more bytes behind the unread ones; false at the end of the source
  // Applies the byte rules to one raw line (the bytes before its LF) in place; returns its length.
  size_t CleanLine(char* line, size_t size);

  ByteSource& source_;
  Layout layout_;
  std::function<void()> before_move_;
  std::string unquoted_;
  // A CSV field: `size` bytes at `at` of the row, or of unquoted_ when `copied`.
  struct Piece {
    bool copied;
    size_t at;
    size_t size;
  };
  std::vector<Piece> pieces_;
  bool in_buffer_ = true;
  bool clean_row_ = false;
  int64_t next_line_ = 1;
  int64_t row_line_ = 0;
  // Page-aligned: [0, lead_) takes the unread rest of the last block, and every read fills
  // [lead_, lead_ + block_size_), so reads start on a page boundary (the kernel copies to an
  // aligned buffer much faster).
  size_t lead_;
  size_t block_size_;
  PageBlock block_;
  char* buffer_;  // block_.get()
  size_t pos_ = 0;
  size_t end_ = 0;
  bool source_done_ = false;
  bool ended_ = false;           // a byte 26 ended the data
  bool block_is_plain_ = false;  // no CR, no byte 26 in buffer_[pos_, end_)
  bool block_has_quotes_ = true;
  bool block_has_end_of_data_ = true;  // a byte 26 may lie in buffer_[pos_, end_)
};

}  // namespace tabulink
