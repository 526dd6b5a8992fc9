// SPDX-License-Identifier: MIT
#include "engine/workbook/workbook.h"

#include <algorithm>

#include "engine/ascii_case.h"
#include "engine/messages.h"
#include "engine/run_error.h"
#include "engine/workbook/book_parts.h"
#include "engine/workbook/read_ahead.h"

namespace tabulink {

// Tells workbooks from other files by their content, and holds the row storage and the small
// conversions used in reading sheets. Workbook::Open looks at the first bytes, then at the parts
// of the zip archive, and hands the archive to the .xlsx or the .ods reader. A SheetRow is filled
// through Set and SetView, trimmed by Settle and emptied by Clear, so one row object can serve a
// whole sheet.
FileKind SniffFileKind(std::string_view head) {
  if (ZipArchive::LooksLikeZip(head)) return FileKind::kZip;
  if (head.starts_with(std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
    return FileKind::kCompound;
  }
  return FileKind::kText;
}

// The vectors can be longer than size_ and hold cells of an earlier row, so the skipped cells are
// emptied here: with size_ 1 and index 4, cells 1 to 3. Cell `index` itself is left to the caller.
void SheetRow::Grow(size_t index) {
  if (index >= cells_.size()) {
    cells_.resize(index + 1);
    views_.resize(index + 1);
    owned_.resize(index + 1);
  }
  for (size_t k = size_; k < index; ++k) {
    owned_[k] = 0;
    views_[k] = {};
  }
  size_ = std::max(size_, index + 1);
}

// The reference holds only until a later cell makes cells_ grow, which may move the strings.
std::string& SheetRow::Set(size_t index, bool plain) {
  Grow(index);
  may_hold_special_ = may_hold_special_ || !plain;
  owned_[index] = 1;
  std::string& cell = cells_[index];
  cell.clear();
  return cell;
}

void SheetRow::SetView(size_t index, std::string_view text, bool plain) {
  Grow(index);
  may_hold_special_ = may_hold_special_ || !plain;
  owned_[index] = 0;
  views_[index] = text;
}

bool SheetRow::Settle() {
  while (size_ > 0 && (*this)[size_ - 1].empty()) --size_;
  return size_ > 0;
}

const ZipEntry& RequirePart(const ZipArchive& archive, std::string_view name) {
  const ZipEntry* entry = archive.Find(name);
  if (entry == nullptr) throw BadWorkbookError(archive.name(), messages::WorkbookMissingPart(name));
  return *entry;
}

// An exact match wins over one that differs in case. The latter counts only when it is the sole
// one: "jan" finds neither of "Jan" and "JAN".
size_t SheetNamed(const std::vector<std::string>& names, std::string_view choice) {
  for (size_t k = 0; k < names.size(); ++k) {
    if (names[k] == choice) return k;
  }
  size_t found = std::string::npos;
  for (size_t k = 0; k < names.size(); ++k) {
    if (!EqualFoldedAscii(names[k], choice)) continue;
    if (found != std::string::npos) return std::string::npos;
    found = k;
  }
  return found;
}

// Nine digits at most keep the sum from overflowing. `number` may be changed even when the result
// is false: "12a" leaves 12 in it.
bool SheetNumber(std::string_view choice, size_t& number) {
  if (choice.empty() || choice.size() > 9) return false;
  number = 0;
  for (const char c : choice) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + static_cast<size_t>(c - '0');
  }
  return number >= 1;
}

// The letters have no zero, hence the column - 1 in both steps: 28 gives 'B' (27 % 26 = 1), then
// 27 / 26 = 1 gives 'A', so "AB". Column 0 gives an empty string.
std::string ColumnLetters(size_t column) {
  std::string letters;
  for (; column > 0; column = (column - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
  }
  return letters;
}

// The lead byte carries the top bits and each later byte six more: 0xE9 becomes C3 A9.
void AppendUtf8(uint32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::unique_ptr<Workbook> Workbook::Open(RandomAccessSource& file, std::string name,
                                         SheetLimits limits) {
  char head[kSniffSize] = {};
  const size_t got = static_cast<size_t>(std::min<uint64_t>(file.size(), sizeof head));
  file.ReadAt(0, head, got);
  // Checked before the zip archive is opened, so that such a file gets its own message.
  if (SniffFileKind(std::string_view(head, got)) == FileKind::kCompound) {
    throw BadWorkbookError(name, std::string(messages::kWorkbookCompound));
  }
  auto archive = std::make_unique<ZipArchive>(file, name);
  if (archive->Find("xl/workbook.xml") != nullptr) return OpenXlsx(std::move(archive), limits);
  if (const ZipEntry* mimetype = archive->Find("mimetype")) {
    const std::string type = archive->ReadAll(*mimetype, 256);
    if (type == "application/vnd.oasis.opendocument.spreadsheet" ||
        type == "application/vnd.oasis.opendocument.spreadsheet-template") {
      return OpenOds(std::move(archive), limits);
    }
  }
  throw BadWorkbookError(name, std::string(messages::kNotAWorkbook));
}

std::unique_ptr<ByteSource> Workbook::MaybeAhead(std::unique_ptr<ByteSource> stream) const {
  if (!unpack_ahead_) return stream;
  return std::make_unique<ReadAheadSource>(std::move(stream));
}

// Reads the sheet to its end. Rows 1 and 4 with 2 and 5 cells give rows 2, last_row 4 and columns
// 5.
SheetSize MeasureSheet(SheetReader& reader) {
  SheetSize size;
  SheetRow row;
  while (reader.Next(row)) {
    ++size.rows;
    size.last_row = row.number;
    size.columns = std::max(size.columns, row.size());
  }
  return size;
}

}  // namespace tabulink
