// SPDX-License-Identifier: MIT
// A workbook's sheet as a source of rows for the row pass: the sheet's rows in order, each empty
// one as a blank row (so that top lines and line numbers count the sheet's rows), the cells as
// fields. The workbook file is opened here: a regular file is read where it lies, anything else
// (standard input, a pipe) is copied into an unnamed temporary file first, since a zip archive is
// read from its end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/byte_source.h"
#include "engine/row_source.h"
#include "engine/workbook/workbook.h"

namespace tabulink {

class WorkbookFile {
 public:
  // The workbook in `file`, a regular file of `size` bytes, which `owner` keeps open; `name`
  // names it in errors.
  WorkbookFile(std::unique_ptr<ByteSource> owner, PositionalSource* file, uint64_t size,
               std::string name);
  // The workbook that a stream holds, whose first bytes `head` were read from it already.
  static std::shared_ptr<WorkbookFile> FromStream(std::string_view head, ByteSource& rest,
                                                  std::string name);
  ~WorkbookFile();
  // The workbook in `copy`, an unnamed temporary file of `size` bytes.
  WorkbookFile(std::unique_ptr<PositionalSource> copy, uint64_t size, std::string name);
  WorkbookFile(const WorkbookFile&) = delete;
  WorkbookFile& operator=(const WorkbookFile&) = delete;

  Workbook& book() { return *book_; }
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<ByteSource> owner_;
  std::unique_ptr<PositionalSource> copy_;  // of a stream
  std::unique_ptr<RandomAccessSource> bytes_;
  std::unique_ptr<Workbook> book_;
  std::string name_;
};

// A sheet with its sizes, for a listing.
struct SheetListing {
  std::string name;
  SheetSize size;
  bool hidden = false;
};
// Every sheet of the workbook with its sizes (which reads every sheet).
std::vector<SheetListing> ListSheets(WorkbookFile& file);

// A choice of sheet that picks none: a sheet the workbook does not have, the default first sheet
// when it is hidden, or digits that name one sheet and number another.
struct SheetChoiceError {
  enum class Reason { kUnknown, kFirstHidden, kAmbiguous };
  Reason reason = Reason::kUnknown;
  std::string file;
  std::string wanted;
  std::vector<SheetInfo> sheets;
  size_t named = 0;  // kAmbiguous: the number (from 1) of the sheet that has the name
  std::shared_ptr<WorkbookFile> workbook;
};

class SheetRowSource : public RowSource {
 public:
  // The sheet of `file` that `choice` names (a name, or a number from 1; empty: the first).
  // Throws SheetChoiceError when there is none such, when the first sheet is hidden and `choice`
  // is empty, and when `choice` is the name of one sheet and the number of another.
  SheetRowSource(std::shared_ptr<WorkbookFile> file, std::string_view choice);

  Row Next(Fields& fields) override;
  std::string_view ErrorValue(int64_t field) const override;
  std::string_view MergedCells(int64_t field) const override;

  // The name of the sheet read.
  const std::string& sheet() const { return sheet_; }
  const std::shared_ptr<WorkbookFile>& file() const { return file_; }
  // The empty rows delivered so far (those before the last row with text), counted where the
  // source's owners can still read them after it is gone.
  std::shared_ptr<const int64_t> empty_rows() const { return empty_rows_; }
  // Cells beyond column `columns` (from 1) are not read from the next row on (0: all).
  void LimitColumns(size_t columns) { sheet_reader_->LimitColumns(columns); }

 private:
  std::shared_ptr<WorkbookFile> file_;
  std::string sheet_;
  std::unique_ptr<SheetReader> sheet_reader_;
  SheetRow row_;
  bool have_row_ = false;
  bool done_ = false;
  int64_t next_number_ = 1;
  std::shared_ptr<int64_t> empty_rows_ = std::make_shared<int64_t>(0);
};

}  // namespace tabulink
