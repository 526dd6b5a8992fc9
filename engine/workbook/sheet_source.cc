// SPDX-License-Identifier: MIT
#include "engine/workbook/sheet_source.h"

#include <algorithm>
#include <cstdint>

#include "engine/file_io.h"
#include "engine/messages.h"
#include "engine/platform/file.h"
#include "engine/workbook/book_parts.h"

namespace tabulink {
namespace {

// An unnamed temporary file that a stream was copied into, read by position.
class CopiedFile : public PositionalSource {
 public:
  CopiedFile(File file, std::string name) : file_(std::move(file)), name_(std::move(name)) {}
  size_t ReadAt(uint64_t offset, char* buffer, size_t size) override {
    return file_.descriptor().ReadAt(offset, buffer, size, name_);
  }

 private:
  File file_;
  std::string name_;
};

}  // namespace

// Members are initialised in the order of their declaration, so name_ takes the string only after
// bytes_ and book_ have used it. They are destroyed in reverse: the book goes before the bytes it
// reads, and those before the owner of the file.
WorkbookFile::WorkbookFile(std::unique_ptr<ByteSource> owner, PositionalSource* file, uint64_t size,
                           std::string name)
    : owner_(std::move(owner)),
      bytes_(std::make_unique<FileRandomAccess>(*file, size, name)),
      book_(Workbook::Open(*bytes_, name)),
      name_(std::move(name)) {}

// bytes_ must read through the member copy_, since the parameter is null once it has been moved
// from.
WorkbookFile::WorkbookFile(std::unique_ptr<PositionalSource> copy, uint64_t size, std::string name)
    : copy_(std::move(copy)),
      bytes_(std::make_unique<FileRandomAccess>(*copy_, size, name)),
      book_(Workbook::Open(*bytes_, name)),
      name_(std::move(name)) {}

WorkbookFile::~WorkbookFile() = default;

std::shared_ptr<WorkbookFile> WorkbookFile::FromStream(std::string_view head, ByteSource& rest,
                                                       std::string name) {
  const std::string folder = TemporaryFolder();
  const std::string temporary = messages::TemporaryFileIn(folder);
  File copy = OpenUnnamedTemporary(folder, temporary);
  // The head has already left the stream, so it goes first to keep the offsets in the copy right;
  // size counts it too (a head of 8 bytes and 100 more give 108).
  copy.descriptor().WriteAll(head.data(), head.size(), temporary);
  uint64_t size = head.size();
  std::string block(size_t{1} << 16, '\0');
  for (size_t n; (n = rest.Read(block.data(), block.size())) > 0;) {
    copy.descriptor().WriteAll(block.data(), n, temporary);
    size += n;
  }
  return std::make_shared<WorkbookFile>(std::make_unique<CopiedFile>(std::move(copy), temporary),
                                        size, std::move(name));
}

std::vector<SheetListing> ListSheets(WorkbookFile& file) {
  std::vector<SheetListing> listing;
  for (const SheetInfo& info : file.book().Sheets()) {
    std::string name;
    std::unique_ptr<SheetReader> sheet = file.book().OpenSheet(info.name, name);
    // A sheet that cannot be opened stays in the listing, with sizes of zero.
    listing.push_back(
        {info.name, sheet != nullptr ? MeasureSheet(*sheet) : SheetSize{}, info.hidden});
  }
  return listing;
}

SheetRowSource::SheetRowSource(std::shared_ptr<WorkbookFile> file, std::string_view choice)
    : file_(std::move(file)) {
  sheet_reader_ = file_->book().OpenSheet(choice, sheet_);
  // Always throws. The error shares ownership of the workbook, which therefore outlives this
  // failed constructor and can still be used by whoever catches it.
  const auto refuse = [&](SheetChoiceError::Reason reason, size_t named = 0) {
    throw SheetChoiceError{reason, file_->name(), std::string(choice), file_->book().Sheets(),
                           named, file_};
  };
  if (sheet_reader_ == nullptr) refuse(SheetChoiceError::Reason::kUnknown);
  // A hidden sheet is read when it is asked for, never by default.
  if (choice.empty() && sheet_reader_->hidden()) refuse(SheetChoiceError::Reason::kFirstHidden);
  // A sheet named by digits, such as "2", is taken by its name only when no other sheet has that
  // number.
  size_t number = 0;
  // sheet_ equals the choice only if it was matched by its exact name. With the sheets "2" and
  // "Jan", the choice "2" opens the first, but number 2 is "Jan", so it is refused with named 1.
  if (SheetNumber(choice, number) && sheet_ == choice) {
    const std::vector<SheetInfo> sheets = file_->book().Sheets();
    if (number <= sheets.size() && sheets[number - 1].name != sheet_) {
      size_t named = 0;
      while (named < sheets.size() && sheets[named].name != sheet_) ++named;
      refuse(SheetChoiceError::Reason::kAmbiguous, named + 1);
    }
  }
  in_buffer_ = false;
}

std::string_view SheetRowSource::ErrorValue(int64_t field) const {
  // While blank rows are handed out, row_ already holds the later row they lead up to, whose
  // errors must not be reported for them.
  if (field < 1 || row_line_ != row_.number) return {};
  return row_.Error(static_cast<size_t>(field - 1));
}

std::string_view SheetRowSource::MergedCells(int64_t field) const {
  if (field < 1 || row_line_ != row_.number) return {};
  return row_.Covered(static_cast<size_t>(field - 1));
}

// Holds one row of the sheet back until the numbers before it have gone out as blanks. If the
// reader gives rows 1 and 4, the calls return row 1, two blanks, row 4 and then the end.
RowSource::Row SheetRowSource::Next(Fields& fields) {
  if (!have_row_ && !done_) {
    have_row_ = sheet_reader_->Next(row_);
    done_ = !have_row_;
  }
  if (done_) return Row::kEnd;
  row_line_ = next_number_++;
  if (row_line_ < row_.number) {
    ++*empty_rows_;
    fields.SetCount(0);
    return Row::kBlank;
  }
  // Lets the next call read on. The fields view text reached through row_, so they hold only until
  // that call overwrites it.
  have_row_ = false;
  const size_t count = std::min<size_t>(row_.size(), Fields::kMaxFields);
  std::string_view* const out = fields.Room(count);
  // Whether any cell holds a double quote, CR or LF: one test a byte, by a mask of the three.
  constexpr uint64_t kSpecial = uint64_t{1} << '"' | uint64_t{1} << '\r' | uint64_t{1} << '\n';
  bool special = false;
  const bool look = row_.MayHoldSpecial();
  for (size_t k = 0; k < count; ++k) {
    out[k] = row_[k];
    if (!look) continue;
    for (const char c : out[k]) {
      const auto byte = static_cast<unsigned char>(c);
      special |= byte < 64 && ((kSpecial >> byte) & 1) != 0;
    }
  }
  const bool clean = !special;
  fields.SetCount(count);
  clean_row_ = clean;
  return Row::kFields;
}

}  // namespace tabulink
