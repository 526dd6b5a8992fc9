// Rows of the input table, quote removal, trimming and the splitting of a row into fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabulink {

// Where the row reader gets its bytes: fills `buffer` with up to `size` bytes and returns how many,
// 0 at the end. Throws RunError when the read fails.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual size_t Read(char* buffer, size_t size) = 0;
};

// Reads the rows of a byte stream: a row ends at LF; CR never belongs to a row; byte 26 ends the
// data (inside a row it ends that row, and the rest of its line is skipped). Rows may be of any
// length.
class Fields;

class RowReader {
 public:
  explicit RowReader(ByteSource& source, size_t block_size = size_t{1} << 20);
  ~RowReader();
  RowReader(const RowReader&) = delete;
  RowReader& operator=(const RowReader&) = delete;

  // True when no row is left. Never consumes anything.
  bool AtEnd() {
    if (ended_) return true;
    if (pos_ == end_) return AtEndAfterFill();
    if (buffer_[pos_] == kEndOfData) {
      ended_ = true;
      return true;
    }
    return false;
  }
  // The next row, without its line end; empty at the end of input. The view stays valid until the
  // next call.
  std::string_view ReadRow() {
    if (lf_for_ != pos_ || ended_) return ReadRowSlow();
    // NextRowInBuffer found this row's LF already.
    char* line = buffer_ + pos_;
    size_t size = lf_at_ - pos_;
    pos_ = lf_at_ + 1;
    if (!block_is_plain_) size = CleanLine(line, size);
    return {line, size};
  }
  // True when reading the next row (or finding that none is left) moves no byte of the rows read
  // before it, so that their views stay valid; false when the reader must refill its buffer first.
  bool NextRowInBuffer();
  // False when the row last read holds no double quote and no apostrophe for certain.
  bool RowMayHoldQuotes() const { return block_has_quotes_; }
  // The common row in one pass: when the rest of the buffer holds no CR, byte 26 or quote and the
  // next row's LF lies in it, reads that row into `row` and splits it at the single byte
  // `separator` into at most `max_fields` (0 to Fields::kMaxFields) fields, exactly as ReadRow
  // and SplitLine would, and returns true; the row's views stay valid as after NextRowInBuffer.
  // Otherwise returns false and consumes nothing.
  bool ReadAndSplitPlainRow(char separator, Fields& fields, int64_t max_fields,
                            std::string_view& row);

 private:
  static constexpr char kEndOfData = 26;

  bool Fill();  // reads more bytes behind the unread ones; false at the end of the source
  bool AtEndAfterFill();
  std::string_view ReadRowSlow();
  // Applies the byte rules to one raw line (the bytes before its LF) in place; returns its length.
  size_t CleanLine(char* line, size_t size);

  ByteSource& source_;
  // Page-aligned: [0, lead_) takes the unread rest of the last block, and every read fills
  // [lead_, lead_ + block_size_), so reads start on a page boundary (the kernel copies to an
  // aligned buffer much faster).
  char* buffer_;
  size_t lead_;
  size_t block_size_;
  size_t pos_ = 0;
  size_t end_ = 0;
  bool source_done_ = false;
  bool ended_ = false;           // a byte 26 ended the data
  bool block_is_plain_ = false;  // no CR, no byte 26 in buffer_[pos_, end_)
  bool block_has_quotes_ = true;
  size_t lf_for_ = SIZE_MAX;  // the row start for which lf_at_ holds its LF
  size_t lf_at_ = 0;
};

// The number of rows in what `source` delivers, by the same rules as RowReader.
int64_t CountRows(ByteSource& source, size_t block_size = size_t{1} << 20);

// Removes every character of code 32 or less from both ends.
std::string_view Trim(std::string_view text);

// Removes every double quote, then every apostrophe. Returns the cleaned text in `scratch` or, when
// there is nothing to remove, `row` itself.
std::string_view RemoveQuotes(std::string_view row, std::string& scratch);

// The fields of one row: field k (from 1) of the last split. A field that the row lacks, and every
// number outside 1..count, reads as empty.
class Fields {
 public:
  static constexpr int64_t kMaxFields = 10000;

  std::string_view operator[](int64_t k) const {
    return k >= 1 && k <= count_ ? fields_[static_cast<size_t>(k - 1)] : std::string_view();
  }
  int64_t count() const { return count_; }

 private:
  friend int64_t SplitLine(std::string_view, std::string_view, Fields&, int64_t);
  friend class RowReader;
  // Stores field `count_ + 1`. The storage only grows, so that a split writes into place.
  void Add(std::string_view field) {
    if (static_cast<size_t>(count_) == fields_.size()) fields_.resize(fields_.size() * 2 + 8);
    fields_[static_cast<size_t>(count_++)] = field;
  }
  std::vector<std::string_view> fields_;
  int64_t count_ = 0;
};

// Splits `row` at every occurrence of `separator` (exact bytes, searched from the left, never
// overlapping) into `fields`, and returns the field count. An empty separator never occurs. A
// single separator at the end adds no field. A row of more than `max_fields` fields delivers the
// first `max_fields` of them and the rest of the row is not looked at. The fields view `row`.
int64_t SplitLine(std::string_view row, std::string_view separator, Fields& fields,
                  int64_t max_fields = Fields::kMaxFields);

// The separator of a command-line word: "comma", "semicolon" and "blank" exactly; anything else a
// tab.
std::string_view SeparatorFromWord(std::string_view word);

// The items of the separator choice, in order.
enum class SeparatorChoice { kTab, kComma, kSemicolon, kBlank, kOther, kNone };

// The separator of the window's choice; for kOther the trimmed `other_text` (a view into it).
std::string_view SeparatorFromChoice(SeparatorChoice choice, std::string_view other_text);

}  // namespace tabulink
