// SPDX-License-Identifier: MIT
// The text-table reader: the rows of the input and their fields, by one set of byte rules. Its
// buffer mechanics (blocks read behind the unread rest) are ReadBuffer's; this is the parsing.
//
// A row ends at LF; CR never belongs to a row; byte 26 ends the data (inside a row it ends that
// row, and the rest of its line is skipped). Rows may be of any length. Quotes are then handled by
// the reader's quote rule, and the row is split at the separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/byte_source.h"
#include "engine/field_splitter.h"
#include "engine/read_buffer.h"
#include "engine/row_source.h"
#include "engine/table_layout.h"

namespace tabulink {

// Removes every double quote, then every apostrophe. Returns the cleaned text in `scratch` or, when
// there is nothing to remove, `row` itself.
std::string_view RemoveQuotes(std::string_view row, std::string& scratch);

// Where a reader starts: the line number of its first byte, and whether that byte lies in quoted
// text (the CSV rule only: the first row's first field is then open quoted text). A reader of a
// byte range of a file (RangeSource) starts where the range starts; `offset` is that byte's place
// in the input.
struct ReaderStart {
  uint64_t offset = 0;
  int64_t first_line = 1;
  bool in_quotes = false;
};

class TableReader final : public RowSource {
 public:
  static constexpr size_t kBlockSize = ReadBuffer::kBlockSize;
  using Layout = TableLayout;

  TableReader(ByteSource& source, Layout layout, size_t block_size = kBlockSize,
              ReaderStart start = {});
  ~TableReader() override;
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;

  // Reads the next row into `fields` (RowSource::Next).
  Row Next(Fields& fields) override;
  // Reads up to `count` rows without splitting them.
  void Skip(int64_t count);
  // The place in the input of the first byte not read yet: where the next row starts, once a row
  // (or Skip) has ended at its LF.
  uint64_t offset() const { return start_offset_ + in_.bytes_taken() - (in_.end - in_.pos); }

  // The number of rows in what `source` delivers, by the same rules; one fast pass that splits
  // nothing.
  static int64_t CountRows(ByteSource& source, size_t block_size = kBlockSize);

 private:
  static constexpr char kEndOfData = 26;

  bool AtEnd() {
    if (ended_) return true;
    if (in_.pos == in_.end) return AtEndAfterFill();
    if (in_.data[in_.pos] == kEndOfData) {
      ended_ = true;
      return true;
    }
    return false;
  }
  bool AtEndAfterFill();
  // A row by the CSV rule, which may span several lines.
  Row NextCsvRow(Fields& fields);
  // Splits the CSV row of `size` bytes at in_.pos into `fields`; called once the row is known
  // complete, so its bytes do not move meanwhile.
  void SplitCsvRow(size_t size, Fields& fields);
  // The length of the CSV row at in_.pos up to its ending LF (not included), reading more blocks as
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

  Layout layout_;
  ReadBuffer in_;
  uint64_t start_offset_;
  std::string unquoted_;
  // A CSV field: `size` bytes at `at` of the row, or of unquoted_ when `copied`.
  struct Piece {
    bool copied;
    size_t at;
    size_t size;
  };
  std::vector<Piece> pieces_;
  int64_t next_line_;
  bool open_quote_;     // the next row starts in quoted text (ReaderStart::in_quotes)
  bool ended_ = false;  // a byte 26 ended the data
};

}  // namespace tabulink
