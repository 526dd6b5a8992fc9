// SPDX-License-Identifier: MIT
#include "engine/table_opening.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/file_io.h"
#include "engine/messages.h"
#include "engine/platform/threads.h"
#include "engine/run_error.h"
#include "engine/run_options.h"
#include "engine/scheduler.h"
#include "engine/table_reader.h"
#include "engine/workbook/sheet_source.h"

namespace tabulink {

namespace {

// Whether a run asked for `threads` may take more than one. A TABULINK_THREADS that does not read
// is told by the run itself.
bool MoreThanOneThread(int threads) {
  try {
    const int requested = RequestedThreads(threads);
    // A ThreadLimit() of 1 settles it whatever was asked; otherwise a request that resolves to 0
    // is measured by HardwareThreads(), so 0 on a machine that reports 8 gives true.
    return ThreadLimit() != 1 && (requested == 0 ? HardwareThreads() : requested) > 1;
  } catch (const RunError&) {
    return false;
  }
}

// The result is an InputFile exactly when `standard_input` is false. Open() and the private
// constructor downcast on the strength of that, so another kind of source added here must be
// reflected there.
std::unique_ptr<ByteSource> OpenRaw(const TableRequest& request) {
  if (request.standard_input) {
    return std::make_unique<StandardInputSource>(std::string(messages::kStandardInput));
  }
  return std::make_unique<InputFile>(request.path, request.regular_only);
}

// The first bytes that tell a workbook from a text, read from a stream and then handed out again
// before the rest of it.
class HeadFirst : public ByteSource {
 public:
  explicit HeadFirst(std::unique_ptr<ByteSource> raw) : raw_(std::move(raw)) {
    // A pipe may deliver fewer bytes than asked, so reading goes on until the head is full or the
    // input ends; a shorter input just leaves a shorter head. Asking only for what is lacking
    // keeps raw_ exactly behind the head.
    while (head_.size() < kSniffSize) {
      char byte[kSniffSize];
      const size_t n = raw_->Read(byte, kSniffSize - head_.size());
      if (n == 0) break;
      head_.append(byte, n);
    }
  }
  const std::string& head() const { return head_; }
  ByteSource& raw() { return *raw_; }
  size_t Read(char* buffer, size_t size) override {
    // One call hands out bytes of the head or of raw_, not both, so it may return fewer than
    // `size` before the end of the input. Callers must loop until 0, as ReadAhead() does.
    if (at_ < head_.size()) {
      const size_t n = std::min(size, head_.size() - at_);
      head_.copy(buffer, n, at_);
      at_ += n;
      return n;
    }
    return raw_->Read(buffer, size);
  }

 private:
  std::unique_ptr<ByteSource> raw_;
  std::string head_;
  size_t at_ = 0;
};

// True when `text` holds nothing but line ends after its first `top_lines` lines.
bool NoRowsAfter(std::string_view text, int64_t top_lines) {
  size_t at = 0;
  // For "a\nb\n" one top line puts `at` at 2, where "b" counts as a row; two put it at 4, the end,
  // and no row is left. A last line without a line break takes `at` to the end too.
  for (int64_t k = 0; k < top_lines && at < text.size(); ++k) {
    const size_t end = text.find('\n', at);
    at = end == std::string_view::npos ? text.size() : end + 1;
  }
  return text.find_first_not_of("\r\n", at) == std::string_view::npos;
}

}  // namespace

std::unique_ptr<OpenedTable> OpenedTable::Open(const TableRequest& request) {
  if (!request.workbooks) return std::make_unique<OpenedTable>(request);
  std::unique_ptr<ByteSource> raw = OpenRaw(request);
  // Taken before `raw` is moved away: the object itself stays where it is, owned by the HeadFirst,
  // so the pointer remains good. It has to be passed on separately, since the HeadFirst that wraps
  // it is no InputFile.
  InputFile* const file = request.standard_input ? nullptr : static_cast<InputFile*>(raw.get());
  // The first bytes are read in turn and handed out again, for a text; a reader by position
  // could move the file's position (it does on Windows).
  auto head_first = std::make_unique<HeadFirst>(std::move(raw));
  if (SniffFileKind(head_first->head()) == FileKind::kText) {
    return std::unique_ptr<OpenedTable>(
        new OpenedTable(request, std::move(head_first), nullptr, file));
  }
  std::error_code error;
  std::shared_ptr<WorkbookFile> workbook;
  if (file != nullptr && std::filesystem::is_regular_file(request.path, error)) {
    // A regular file is read where it lies.
    const uintmax_t size = std::filesystem::file_size(request.path, error);
    if (error) throw IoError(error.value(), request.path);
    workbook = std::make_shared<WorkbookFile>(std::move(head_first), file, size, request.path);
  } else {
    // raw() stands right behind head(), so the two together are the stream from its first byte.
    workbook = WorkbookFile::FromStream(head_first->head(), head_first->raw(), request.path);
  }
  workbook->book().UnpackAhead(MoreThanOneThread(request.threads));
  auto rows = std::make_unique<SheetRowSource>(workbook, request.sheet);
  // Name and counter are taken while `rows` is still held here; the next statement gives it away.
  // The counter is shared, so it keeps up with rows read later.
  OpenedSheet sheet{workbook, rows->sheet(), rows->empty_rows()};
  auto table = std::unique_ptr<OpenedTable>(new OpenedTable(request, std::move(rows)));
  table->sheet_ = std::move(sheet);
  return table;
}

// A source of rows with the rows that the opening read ahead held back: those first (copies, which
// last until the next row), then the source's own.
class OpenedTable::ReplayRows final : public RowSource {
 public:
  // The source's notice of a moving buffer is passed on to whoever listens to this object. The
  // callback holds `this`, hence no copying, and the destructor withdraws it before the members
  // go.
  explicit ReplayRows(std::unique_ptr<RowSource> rest) : rest_(std::move(rest)) {
    rest_->OnBufferMove([this] { BeforeBufferMove(); });
  }
  ~ReplayRows() override { rest_->OnBufferMove(nullptr); }
  ReplayRows(const ReplayRows&) = delete;
  ReplayRows& operator=(const ReplayRows&) = delete;

  // Rows read through here are not held back, which is how ReadRowsAhead() drops the top lines for
  // good.
  RowSource& rest() { return *rest_; }
  // Reads the source's next row and holds it back.
  Row ReadAndHold(Fields& fields) {
    const Row row = rest_->Next(fields);
    if (row == Row::kEnd) return row;
    Held& held = held_.emplace_back(Held{row, rest_->line(), {}, {}});
    for (int64_t k = 1; k <= fields.count(); ++k) held.cells.emplace_back(fields[k]);
    // Error values are kept for empty cells only, and `errors` stays empty until one turns up.
    // With three cells and an error in the second it becomes three strings, the first and third
    // empty.
    for (int64_t k = 1; k <= fields.count(); ++k) {
      if (!fields[k].empty() || rest_->ErrorValue(k).empty()) continue;
      held.errors.resize(static_cast<size_t>(fields.count()));
      held.errors[static_cast<size_t>(k - 1)] = rest_->ErrorValue(k);
    }
    return row;
  }
  std::string_view ErrorValue(int64_t field) const override {
    // While a held row is the current one the source already stands further on, so its own answer
    // would belong to another row.
    if (replaying_ == nullptr) return rest_->ErrorValue(field);
    const auto index = static_cast<size_t>(field - 1);
    return field >= 1 && index < replaying_->errors.size() ? replaying_->errors[index]
                                                           : std::string_view();
  }
  Row Next(Fields& fields) override {
    if (next_ < held_.size()) {
      const Held& held = held_[next_++];
      replaying_ = &held;
      std::string_view* const out = fields.Room(held.cells.size());
      for (size_t k = 0; k < held.cells.size(); ++k) out[k] = held.cells[k];
      fields.SetCount(held.cells.size());
      // The cells lie in held_, not in the source's buffer, and ReadAndHold() did not record
      // whether the row was clean, so neither is claimed.
      in_buffer_ = false;
      clean_row_ = false;
      row_line_ = held.line;
      return held.kind;
    }
    replaying_ = nullptr;
    const Row row = rest_->Next(fields);
    in_buffer_ = rest_->FieldsInBuffer();
    clean_row_ = rest_->RowIsClean();
    row_line_ = rest_->line();
    return row;
  }

 private:
  struct Held {
    Row kind;
    int64_t line;
    std::vector<std::string> cells;
    std::vector<std::string> errors;  // of its empty cells, when any held an error value
  };
  std::unique_ptr<RowSource> rest_;
  // Filled only while the table is being opened. replaying_ and the fields handed out point into
  // it, so it must not grow once Next() has been called.
  std::vector<Held> held_;
  size_t next_ = 0;
  const Held* replaying_ = nullptr;  // the held row delivered last, while one is
};

OpenedTable::OpenedTable(const TableRequest& request)
    : OpenedTable(request, OpenRaw(request), nullptr, nullptr) {}

OpenedTable::OpenedTable(const TableRequest& request, ByteSource& source)
    : OpenedTable(request, nullptr, &source, nullptr) {}

OpenedTable::OpenedTable(const TableRequest& request, std::unique_ptr<ByteSource> owned,
                         ByteSource* given, InputFile* file)
    : name_(request.path), owned_(std::move(owned)), counted_(given != nullptr ? *given : *owned_) {
  file_ = file;
  // Open() passes the file along when it has wrapped it; here owned_ is the InputFile itself.
  if (file_ == nullptr && given == nullptr && !request.standard_input) {
    file_ = static_cast<InputFile*>(owned_.get());
  }
  layout_.quotes = request.quotes;
  if (request.separator) layout_.separator = *request.separator;
  top_lines_ = request.top_lines;
  // For a source handed in, `path` is only a name, even if a file of that name exists, so it is
  // not looked up.
  if (given == nullptr && !request.standard_input) {
    std::error_code error;
    regular_ = std::filesystem::is_regular_file(request.path, error);
    if (regular_) {
      const uintmax_t size = std::filesystem::file_size(request.path, error);
      if (!error) size_ = size;
    }
  }
  // text_ is the top of a chain: counted_, then decoded_ over it, then replay_ once rows were read
  // ahead. counted_ stays at the bottom, so raw_bytes() counts bytes before decoding.
  text_ = &counted_;
  if (request.decode) {
    decoded_ =
        std::make_unique<DecodedSource>(counted_, request.encoding, request.lone_cr_ends_lines);
    text_ = decoded_.get();
  }
  if (request.decode || !request.separator || request.header || request.rows_ahead > 0) {
    ReadAhead(request);
  }
}

// counted_ must refer to some source and gets the empty no_bytes_, which is declared before it.
// text_ stays null, so CountRows() is not for such a table.
OpenedTable::OpenedTable(const TableRequest& request, std::unique_ptr<RowSource> rows)
    : name_(request.path),
      counted_(no_bytes_),
      rows_(std::make_unique<ReplayRows>(std::move(rows))) {
  ReadRowsAhead(request);
}

// Defined here because ReplayRows, which rows_ deletes, is complete only in this file.
OpenedTable::~OpenedTable() = default;

void OpenedTable::ReadAhead(const TableRequest& request) {
  const size_t wanted = (request.header ? 1 : 0) + request.rows_ahead;
  bool whole = false;
  TablePreview preview;
  // Each round parses ahead_ anew from its start, so the chunks double (65536 bytes in all, then
  // 196608, then 458752) to keep the repeated work in proportion to the input. Once `whole` is
  // true neither detection nor preview asks for more, which ends the loop.
  for (size_t chunk = 65536;; chunk *= 2) {
    const size_t had = ahead_.size();
    ahead_.resize(had + chunk);
    size_t got = 0;
    while (got < chunk) {
      const size_t n = text_->Read(ahead_.data() + had + got, chunk - got);
      if (n == 0) {
        whole = true;
        break;
      }
      got += n;
    }
    ahead_.resize(had + got);
    // Must come before the detection: it may name the delimiter and raise top_lines_, which the
    // detection and the preview both use.
    if (had == 0 && request.sep_line) ReadSepLine(request);
    if (!request.separator && !sep_line_) {
      // An empty table has no delimiter to detect: it has nothing to convert.
      if (whole && !request.one_column && NoRowsAfter(ahead_, top_lines_)) {
        throw RunError(ErrorKind::kBadTable, 0, name_, messages::NothingToConvertText(RowCounts{}));
      }
      SeparatorDetection detection = DetectSeparator(ahead_, whole, request.quotes, top_lines_);
      if (detection.needs_more) continue;
      // An empty input with `one_column` gets here too: without rows detection.one_column keeps
      // its initial true, and the table opens with no rows.
      if (detection.separator.empty() && request.one_column && detection.one_column) {
        detection.separator.assign(1, '\t');
      }
      if (detection.separator.empty()) {
        // Reached when no candidate fits and also when several do: rows like "a;b,c" give two
        // fields with the comma and two with the semicolon, and `qualified` then lists both.
        throw RunError(ErrorKind::kBadTable, 0, name_,
                       messages::NoDelimiterText(detection.qualified, detection.title,
                                                 detection.title_separator, detection.trailing));
      }
      layout_.separator = detection.separator;
      separator_detected_ = true;
      detection_ = detection;
    }
    // `wanted` may exceed kDetectionRows, so a delimiter can be found while rows are still
    // lacking; the next round then detects again over the longer text.
    preview = PreviewRows(ahead_, whole, layout_, top_lines_, wanted);
    if (preview.complete) break;
  }
  rows_ahead_ = std::move(preview.rows);
  if (request.header && !rows_ahead_.empty()) header_ = rows_ahead_.front().cells;
  // Built on the old text_ before text_ is pointed at it; the other way round it would read from
  // itself.
  replay_ = std::make_unique<ReplaySource>(ahead_, *text_);
  text_ = replay_.get();
}

void OpenedTable::ReadSepLine(const TableRequest& request) {
  // Exactly "sep=" and one character, the whole of the first line.
  const std::string_view text = ahead_;
  if (!text.starts_with("sep=") || text.size() < 5) return;
  const char x = text[4];
  // A byte from 0x80 up would be only a part of a UTF-8 character.
  if (x == '\r' || x == '\n' || x == '"' || static_cast<unsigned char>(x) >= 0x80) return;
  const std::string_view end = text.substr(5);
  // "sep=;" followed by a line break or the end is taken; "sep=;;" is an ordinary first row.
  if (!end.empty() && !end.starts_with("\n") && !end.starts_with("\r\n")) return;
  sep_line_ = std::string(1, x);
  // The line is one of the top lines, not one more: 0 becomes 1, while 3 stays 3.
  top_lines_ = std::max<int64_t>(top_lines_, 1);
  if (!request.separator) layout_.separator = *sep_line_;
}

void OpenedTable::ReadRowsAhead(const TableRequest& request) {
  Fields fields;
  for (int64_t k = 0; k < request.top_lines; ++k) {
    if (rows_->rest().Next(fields) == RowKind::kEnd) return;
  }
  const size_t wanted = (request.header ? 1 : 0) + request.rows_ahead;
  // Blank rows are held for the replay but not counted: for a header and two rows ahead, the rows
  // H, blank, A, B leave four held and three in rows_ahead_.
  while (rows_ahead_.size() < wanted) {
    const RowKind row = rows_->ReadAndHold(fields);
    if (row == RowKind::kEnd) break;
    if (row == RowKind::kBlank) continue;
    PreviewRow& taken = rows_ahead_.emplace_back();
    taken.line = rows_->rest().line();
    for (int64_t k = 1; k <= fields.count(); ++k) taken.cells.emplace_back(fields[k]);
  }
  if (request.header && !rows_ahead_.empty()) header_ = rows_ahead_.front().cells;
}

std::optional<uint64_t> OpenedTable::split_start() const {
  if (file_ == nullptr || !regular_ || !size_) return std::nullopt;
  if (decoded_ == nullptr) return 0;
  if (decoded_->encoding() != Encoding::kUtf8) return std::nullopt;
  return decoded_->had_mark() ? 3 : 0;
}

bool OpenedTable::splittable() const {
  // A reader of byte ranges knows the request's top lines, not the sep= line.
  return regular_ && !sep_line_ && (decoded_ == nullptr || decoded_->PassesBytesThrough());
}

PositionalSource* OpenedTable::positional() const {
  // regular_ is set only where file_ is, so a splittable table has a file to return.
  return splittable() ? static_cast<PositionalSource*>(file_) : nullptr;
}

std::unique_ptr<RowSource> OpenedTable::Rows(int64_t max_fields, size_t block_size) {
  // A source of rows is given away here, so a second call would fall through to text_, which is
  // null for it.
  if (rows_ != nullptr) return std::move(rows_);
  TableLayout layout = layout_;
  layout.max_fields = max_fields;
  auto reader = std::make_unique<TableReader>(*text_, layout, block_size);
  // text_ begins at the first byte even after reading ahead, so the top lines, a "sep=" line among
  // them, are passed over here.
  reader->Skip(top_lines_);
  return reader;
}

int64_t OpenedTable::CountRows() { return TableReader::CountRows(*text_); }

void OpenedTable::Close() {
  // file_ does not own the file, which lives on in owned_; for a workbook's sheet it is null and
  // nothing is closed here.
  if (file_ != nullptr) file_->Close();
}

}  // namespace tabulink
