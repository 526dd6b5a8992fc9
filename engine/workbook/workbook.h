// SPDX-License-Identifier: MIT
// Spreadsheet workbooks read as tables: an Office Open XML (.xlsx) or OpenDocument (.ods) file,
// told apart by its content, and the rows of one of its sheets as text, read as a stream.
//
// A sheet's rows come with their numbers in the sheet; rows without any cell text are left out
// (the gaps between numbers are the empty rows). Cells are the text a user sees, by the rules of
// cell_text.h: shared, inline and rich-text strings with their runs joined; numbers; dates and
// times by the cell's number format, in the workbook's date system; TRUE and FALSE; a formula's
// saved value (a formula saved without one throws a BadRowError at its row); error values and
// the cells that a merged cell covers are empty, and say so (SheetRow::Error, SheetRow::Covered).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/workbook/zip_archive.h"

namespace tabulink {

// What the first bytes of a file say it is.
enum class FileKind {
  kText,      // anything else: a text table
  kZip,       // a zip archive: maybe a workbook
  kCompound,  // an OLE compound file: an encrypted workbook or an old .xls
};
FileKind SniffFileKind(std::string_view head);
// The bytes SniffFileKind needs.
inline constexpr size_t kSniffSize = 8;

enum class WorkbookKind { kXlsx, kOds };

struct SheetInfo {
  std::string name;
  bool hidden = false;
};

// One row of a sheet: its number in the sheet (from 1) and its cells from column 1 on. Cells
// after the last one with text are not held.
class SheetRow {
 public:
  int64_t number = 0;

  size_t size() const { return size_; }
  std::string_view operator[](size_t index) const {
    if (index >= size_) return {};
    return owned_[index] ? std::string_view(cells_[index]) : views_[index];
  }
  // Cell `index` (from 0) as a text of its own, emptied first; the cells before it that were not
  // set are empty. `plain` promises that the text will hold no double quote, CR or LF.
  std::string& Set(size_t index, bool plain = false);
  // Cell `index` as `text`, which outlives the row (a shared string of the workbook).
  void SetView(size_t index, std::string_view text, bool plain = false);
  // False when every cell is known to hold no double quote, CR or LF.
  bool MayHoldSpecial() const { return may_hold_special_; }
  // Empties cell `index` when the row holds it.
  void Blank(size_t index) {
    if (index >= size_) return;
    owned_[index] = 0;
    views_[index] = {};
    if (!errors_.empty()) std::erase_if(errors_, [index](const auto& e) { return e.first == index; });
  }
  void Clear() {
    size_ = 0;
    may_hold_special_ = false;
    errors_.clear();
    covered_.clear();
  }
  // Cell `index`, empty, held the error value `text` (#DIV/0!, #N/A).
  void SetError(size_t index, std::string_view text) { errors_.emplace_back(index, text); }
  // The error value that empty cell `index` held, or empty.
  std::string_view Error(size_t index) const {
    for (const auto& [at, text] : errors_) {
      if (at == index) return text;
    }
    return {};
  }
  // The cells that held error values, with their values.
  const std::vector<std::pair<size_t, std::string>>& errors() const { return errors_; }
  // Cell `index`, empty, lies inside the merged cells `range` ("A2:A3"), whose value is in the
  // range's top-left cell.
  void SetCovered(size_t index, std::string range) { covered_.emplace_back(index, std::move(range)); }
  // The merged cells that empty cell `index` lies inside, or empty.
  std::string_view Covered(size_t index) const {
    for (const auto& [at, range] : covered_) {
      if (at == index) return range;
    }
    return {};
  }
  // Drops the empty cells at the end; returns false when no cell has text.
  bool Settle();

 private:
  void Grow(size_t index);

  // Never shrink, so that the strings keep their memory from row to row.
  std::vector<std::string> cells_;
  std::vector<std::string_view> views_;
  std::vector<char> owned_;  // whether cell k is cells_[k] rather than views_[k]
  size_t size_ = 0;
  bool may_hold_special_ = false;
  std::vector<std::pair<size_t, std::string>> errors_;   // rare: a short list
  std::vector<std::pair<size_t, std::string>> covered_;  // as rare
};

class SheetReader {
 public:
  virtual ~SheetReader() = default;
  // The next row with any text, false after the last one.
  virtual bool Next(SheetRow& row) = 0;
  // From the next row on, cells beyond column `columns` (from 1) are neither read nor held;
  // 0 reads them all (the default).
  void LimitColumns(size_t columns) { column_limit_ = columns; }
  // Whether the workbook hides the sheet.
  bool hidden() const { return hidden_; }

 protected:
  size_t column_limit_ = 0;
  bool hidden_ = false;
};

// The sheet reader's limits, which no sheet of the spreadsheet programs reaches: a row beyond
// them is refused.
struct SheetLimits {
  int64_t rows = int64_t{1} << 24;
  size_t columns = 16384;
};

class Workbook {
 public:
  virtual ~Workbook() = default;

  // Opens the workbook in `file`, which `name` names in errors. Throws BadWorkbookError when the
  // file is no workbook that can be read (not a zip archive of either kind, damaged, encrypted).
  static std::unique_ptr<Workbook> Open(RandomAccessSource& file, std::string name,
                                        SheetLimits limits = {});

  virtual WorkbookKind kind() const = 0;
  // Every sheet, in the workbook's order (for an .ods file this reads all of its content).
  virtual std::vector<SheetInfo> Sheets() = 0;
  // The sheet of that name, or with a number from 1 when no sheet is named so; the first sheet
  // for an empty `choice`. nullptr when there is none; throws BadWorkbookError when the workbook
  // has no sheet at all. `name` receives the sheet's name.
  virtual std::unique_ptr<SheetReader> OpenSheet(std::string_view choice, std::string& name) = 0;

  // Whether the sheets opened from now on are unpacked on a thread of their own, ahead of the
  // reading of their rows (a run that may take more than one thread).
  void UnpackAhead(bool on) { unpack_ahead_ = on; }

 protected:
  // `stream`, read ahead when UnpackAhead asked for it.
  std::unique_ptr<ByteSource> MaybeAhead(std::unique_ptr<ByteSource> stream) const;

 private:
  bool unpack_ahead_ = false;
};

// The sizes of a sheet, for a listing: the rows with text, the last row and the widest row.
struct SheetSize {
  int64_t rows = 0;
  int64_t last_row = 0;
  size_t columns = 0;
};
SheetSize MeasureSheet(SheetReader& reader);

}  // namespace tabulink
