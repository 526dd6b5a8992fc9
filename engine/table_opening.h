// SPDX-License-Identifier: MIT
// Opening a table: the file or standard input, the decoding, the rows read ahead, the detected
// delimiter and the header, handed back as one opened table from which the row pass reads. Every
// front end opens its input here: both command-line forms, the window's run and its preview. A
// source of rows that is no text table (a workbook's sheet, rows in memory) opens here too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/byte_source.h"
#include "engine/row_source.h"
#include "engine/table_layout.h"
#include "engine/table_preview.h"
#include "engine/text_encoding.h"
#include "engine/text_sources.h"

namespace tabulink {

class InputFile;
class WorkbookFile;

// How a table is to be opened.
struct TableRequest {
  std::string path;             // the file, trimmed; errors name the input by it
  bool standard_input = false;  // read the process's standard input instead of `path`
  // Refuse anything but a regular file, at once (ESPIPE): for a table that is read twice.
  bool regular_only = false;
  // Read the text in `encoding` as UTF-8 (DecodedSource: checked UTF-8, UTF-16, code pages), a
  // lone CR ending a line when `lone_cr_ends_lines`.
  bool decode = false;
  Encoding encoding = Encoding::kAuto;
  bool lone_cr_ends_lines = false;
  // The delimiter, or none to detect it from the first rows after the top lines.
  std::optional<std::string> separator;
  QuoteRule quotes = QuoteRule::kStrip;
  int64_t top_lines = 0;
  bool header = false;  // the first non-blank row after the top lines names the columns
  // The table may have a single column (a list of vertices): when no candidate delimiter splits
  // any of the first rows, it is read as one column (split at tabs only) instead of refused.
  bool one_column = false;
  // A first line "sep=X" (the delimiter hint that spreadsheet programs write) names the
  // delimiter X and is one of the top lines: skipped, and counted among `top_lines`. When
  // `separator` is given it stays, and sep_line() tells whether the two differ.
  bool sep_line = false;
  // Data rows to read ahead after the header, for a look at the table (--inspect).
  size_t rows_ahead = 0;
  // Whether a workbook (.xlsx or .ods, told by its content) is read as a table: the sheet that
  // `sheet` names (a name or a number from 1; empty: the first). Else every input is a text.
  bool workbooks = false;
  std::string sheet;
  // The threads the run may take, as ThreadOptions::count (0: TABULINK_THREADS, else as many as
  // the machine runs at once): with more than one, a workbook's sheet is unpacked on a thread of
  // its own, beside the reading of its rows.
  int threads = 1;
};

// The sheet of a workbook that a table was opened on.
struct OpenedSheet {
  std::shared_ptr<WorkbookFile> file;
  std::string name;
  // The empty rows the sheet's source has delivered so far.
  std::shared_ptr<const int64_t> empty_rows;
};

// An opened table. A text table is read ahead only when the request decodes, detects the
// delimiter, has a header or asks for rows ahead; its rows are read from the start all the same.
class OpenedTable {
 public:
  // Opens the input (a RunError when it cannot be), reads ahead as the request needs and detects
  // the delimiter. A failed detection throws a kBadTable error naming the input; an unclosed quote
  // in a table that ends within the rows read ahead throws its error.
  explicit OpenedTable(const TableRequest& request);
  // The same for a text table whose bytes come from elsewhere (memory, another reader): `source`
  // is read in place of a file and must outlive the table; `request.path` only names it.
  OpenedTable(const TableRequest& request, ByteSource& source);
  // A table whose rows come from `rows` instead of a text: the request's top lines, header and
  // rows ahead apply to them (top lines are rows here); its delimiter, quotes and decoding do not.
  OpenedTable(const TableRequest& request, std::unique_ptr<RowSource> rows);
  ~OpenedTable();
  OpenedTable(const OpenedTable&) = delete;
  // Opens the input of `request` as the constructor above does, or, when the request allows
  // workbooks and the input's first bytes are a workbook's, its sheet as a source of rows. A sheet
  // that the workbook lacks, a hidden first sheet by default, or digits that name one sheet and
  // number another throw SheetChoiceError (workbook/sheet_source.h); an unreadable workbook
  // a BadWorkbookError.
  static std::unique_ptr<OpenedTable> Open(const TableRequest& request);
  OpenedTable& operator=(const OpenedTable&) = delete;

  const std::string& name() const { return name_; }
  // The workbook sheet the table reads, or null for a text table.
  const OpenedSheet* sheet() const { return sheet_ ? &*sheet_ : nullptr; }
  // The delimiter and quote rule a text table is read with (max_fields: every field).
  const TableLayout& layout() const { return layout_; }
  bool separator_detected() const { return separator_detected_; }
  // The delimiter that a first line "sep=X" named, when the request reads one and it did.
  const std::optional<std::string>& sep_line() const { return sep_line_; }
  // How the delimiter was detected, when it was.
  const SeparatorDetection& detection() const { return detection_; }
  // The header's cells; empty without a header.
  const std::vector<std::string>& header() const { return header_; }
  // The non-blank rows read ahead after the top lines, the header first when there is one.
  const std::vector<PreviewRow>& rows_ahead() const { return rows_ahead_; }
  // The size in bytes of a regular file; none for standard input and anything else.
  std::optional<uint64_t> size() const { return size_; }
  // True when the table is a regular file read as it is (no decoding can change its bytes), so that
  // byte ranges of it can be read apart. A reader of such a range checks what the decoding checks.
  bool splittable() const;
  // The file read by position, for readers of its byte ranges (RangeSource, ReaderStart), when
  // splittable(); else null. Its bytes are the table's from offset 0, the top lines included.
  PositionalSource* positional() const;
  // Where the table's text starts in the file when its bytes from there on are the file's, so that
  // readers of its byte ranges can open the file again and read it by position: 0, or 3 after a
  // UTF-8 byte order mark; none for standard input, a source handed in, and text that decoding
  // changes (UTF-16, code pages). Unless lone_cr_ends_lines(): then only a file without a lone CR
  // holds the table's bytes as they are.
  std::optional<uint64_t> split_start() const;
  bool lone_cr_ends_lines() const { return decoded_ != nullptr && decoded_->lone_cr_ends_lines(); }
  // True when the table's text is checked as UTF-8 as it is read (DecodedSource), so that readers
  // of its byte ranges check theirs too (DecodedSource::Utf8Range).
  bool checks_utf8() const { return decoded_ != nullptr; }
  // The bytes taken from the file or standard input so far, before decoding.
  const CountingSource& raw_bytes() const { return counted_; }

  // The rows after the top lines, from the first (the rows ahead included); a text table's are
  // split up to field `max_fields`, another source's rows come with every field it has. One
  // reader per table.
  std::unique_ptr<RowSource> Rows(int64_t max_fields = Fields::kMaxFields,
                                  size_t block_size = size_t{1} << 20);
  // The number of rows a text table's bytes hold, by the reader's rules (TableReader::CountRows),
  // instead of reading them.
  int64_t CountRows();
  // Closes the file, reporting a failure (nothing for standard input).
  void Close();

 private:
  OpenedTable(const TableRequest& request, std::unique_ptr<ByteSource> owned, ByteSource* given,
              InputFile* file);
  void ReadAhead(const TableRequest& request);
  void ReadRowsAhead(const TableRequest& request);
  // Takes a first line "sep=X" of the rows read ahead as the delimiter and a top line.
  void ReadSepLine(const TableRequest& request);

  std::string name_;
  std::optional<OpenedSheet> sheet_;
  std::unique_ptr<ByteSource> owned_;  // the file or standard input
  InputFile* file_ = nullptr;          // owned_ when it is a file
  StringSource no_bytes_{std::string_view()};
  CountingSource counted_;
  std::unique_ptr<DecodedSource> decoded_;
  ByteSource* text_ = nullptr;  // the decoded bytes, or counted_; none for a source of rows
  std::string ahead_;
  std::unique_ptr<ReplaySource> replay_;
  class ReplayRows;
  std::unique_ptr<ReplayRows> rows_;  // a source of rows in place of a text
  TableLayout layout_;
  bool separator_detected_ = false;
  std::optional<std::string> sep_line_;
  SeparatorDetection detection_;
  int64_t top_lines_ = 0;
  std::vector<std::string> header_;
  std::vector<PreviewRow> rows_ahead_;
  std::optional<uint64_t> size_;
  bool regular_ = false;
};

}  // namespace tabulink
