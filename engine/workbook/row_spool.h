// SPDX-License-Identifier: MIT
// A sheet's rows kept between reading them and handing them out, for a format that says only
// after the cells what some of them mean (an .xlsx sheet lists its merged ranges there): in
// memory up to a few megabytes, beyond that in an unnamed temporary file, so that memory does not
// grow with the rows. Cells that view text which outlives the spool (the shared strings) are kept
// as the view's place in that text, the others as their bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/byte_source.h"
#include "engine/workbook/workbook.h"

namespace tabulink {

class TemporaryFile;

class RowSpool {
 public:
  // `lasting` is the text that views may point into and that outlives the spool.
  explicit RowSpool(std::string_view lasting);
  ~RowSpool();
  RowSpool(const RowSpool&) = delete;
  RowSpool& operator=(const RowSpool&) = delete;

  void Add(const SheetRow& row);
  // After the last Add: the rows from the first one again.
  void Rewind();
  // The next row, its cells viewing the spool's buffer until the next call; false after the last.
  bool Next(SheetRow& row);

 private:
  // Makes `count` bytes readable at read_; false at the end of the rows.
  bool Have(size_t count);

  std::string_view lasting_;
  std::string memory_;  // the rows not yet in the file; all of them while there is none
  std::unique_ptr<TemporaryFile> file_;
  ByteSource* source_ = nullptr;  // the file read back
  std::string buffer_;            // what was read back of it
  const char* read_ = nullptr;
  const char* end_ = nullptr;
};

}  // namespace tabulink
