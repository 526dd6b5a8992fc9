// SPDX-License-Identifier: MIT
#include "engine/table_opening.h"

#include <filesystem>
#include <system_error>

#include "engine/file_io.h"
#include "engine/messages.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

std::unique_ptr<ByteSource> OpenRaw(const TableRequest& request) {
  if (request.standard_input) return std::make_unique<StandardInputSource>("standard input");
  return std::make_unique<InputFile>(request.path, request.regular_only);
}

}  // namespace

OpenedTable::OpenedTable(const TableRequest& request)
    : OpenedTable(request, OpenRaw(request), nullptr) {}

OpenedTable::OpenedTable(const TableRequest& request, ByteSource& source)
    : OpenedTable(request, nullptr, &source) {}

OpenedTable::OpenedTable(const TableRequest& request, std::unique_ptr<ByteSource> owned,
                         ByteSource* given)
    : name_(request.path), owned_(std::move(owned)), counted_(given != nullptr ? *given : *owned_) {
  if (given == nullptr && !request.standard_input) {
    file_ = static_cast<InputFile*>(owned_.get());
  }
  layout_.quotes = request.quotes;
  if (request.separator) layout_.separator = *request.separator;
  top_lines_ = request.top_lines;
  if (given == nullptr && !request.standard_input) {
    std::error_code error;
    regular_ = std::filesystem::is_regular_file(request.path, error);
    if (regular_) {
      const uintmax_t size = std::filesystem::file_size(request.path, error);
      if (!error) size_ = size;
    }
  }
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

OpenedTable::~OpenedTable() = default;

void OpenedTable::ReadAhead(const TableRequest& request) {
  const size_t wanted = (request.header ? 1 : 0) + request.rows_ahead;
  bool whole = false;
  TablePreview preview;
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
    if (!request.separator) {
      const SeparatorDetection detection =
          DetectSeparator(ahead_, whole, request.quotes, request.top_lines);
      if (detection.needs_more) continue;
      if (detection.separator.empty()) {
        throw RunError(ErrorKind::kBadTable, 0, name_,
                       messages::NoDelimiterText(detection.qualified));
      }
      layout_.separator = detection.separator;
      separator_detected_ = true;
      detection_ = detection;
    }
    preview = PreviewRows(ahead_, whole, layout_, request.top_lines, wanted);
    if (preview.complete) break;
  }
  rows_ahead_ = std::move(preview.rows);
  if (request.header && !rows_ahead_.empty()) header_ = rows_ahead_.front().cells;
  replay_ = std::make_unique<ReplaySource>(ahead_, *text_);
  text_ = replay_.get();
}

bool OpenedTable::splittable() const {
  return regular_ && (decoded_ == nullptr || decoded_->PassesBytesThrough());
}

std::unique_ptr<TableReader> OpenedTable::Reader(int64_t max_fields, size_t block_size) {
  TableReader::Layout layout = layout_;
  layout.max_fields = max_fields;
  auto reader = std::make_unique<TableReader>(*text_, layout, block_size);
  reader->Skip(top_lines_);
  return reader;
}

void OpenedTable::Close() {
  if (file_ != nullptr) file_->Close();
}

}  // namespace tabulink
