// SPDX-License-Identifier: MIT
#include "engine/workbook/row_spool.h"

#include <algorithm>
#include <cstring>

#include "engine/file_io.h"

namespace tabulink {
namespace {

// The rows kept in memory before they go to a file, and the size of the file's writes.
constexpr size_t kInMemory = size_t{4} << 20;
constexpr size_t kReadBlock = size_t{1} << 20;

// A row: its size (8 bytes, what follows), its number (8), its cell count (4), whether any cell may
// hold a double quote, CR or LF (1); then each cell: a kind byte and, but for an empty cell, the
// text's size (4) and either its bytes or its place in the lasting text (4); then the count of
// error values (4) and each one's cell (4), size (4) and bytes.
enum CellKind : char { kEmpty, kBytes, kLasting };

template <class T>
void Put(std::string& out, T value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

template <class T>
T Take(const char*& at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  at += sizeof value;
  return value;
}

}  // namespace

RowSpool::RowSpool(std::string_view lasting) : lasting_(lasting) {}

RowSpool::~RowSpool() = default;

void RowSpool::Add(const SheetRow& row) {
  const size_t start = memory_.size();
  Put<uint64_t>(memory_, 0);
  Put<int64_t>(memory_, row.number);
  Put<uint32_t>(memory_, static_cast<uint32_t>(row.size()));
  memory_ += row.MayHoldSpecial() ? '\1' : '\0';
  const char* const lasting_begin = lasting_.data();
  const char* const lasting_end = lasting_begin + lasting_.size();
  for (size_t k = 0; k < row.size(); ++k) {
    const std::string_view cell = row[k];
    if (cell.empty()) {
      memory_ += kEmpty;
    } else if (cell.data() >= lasting_begin && cell.data() + cell.size() <= lasting_end) {
      memory_ += kLasting;
      Put<uint32_t>(memory_, static_cast<uint32_t>(cell.size()));
      Put<uint32_t>(memory_, static_cast<uint32_t>(cell.data() - lasting_begin));
    } else {
      memory_ += kBytes;
      Put<uint32_t>(memory_, static_cast<uint32_t>(cell.size()));
      memory_ += cell;
    }
  }
  Put<uint32_t>(memory_, static_cast<uint32_t>(row.errors().size()));
  for (const auto& [index, text] : row.errors()) {
    Put<uint32_t>(memory_, static_cast<uint32_t>(index));
    Put<uint32_t>(memory_, static_cast<uint32_t>(text.size()));
    memory_ += text;
  }
  const uint64_t size = memory_.size() - start - sizeof(uint64_t);
  std::memcpy(memory_.data() + start, &size, sizeof size);
  if (memory_.size() >= kInMemory) {
    if (file_ == nullptr) file_ = std::make_unique<TemporaryFile>();
    file_->writer().Write(memory_);
    memory_.clear();
  }
}

void RowSpool::Rewind() {
  if (file_ == nullptr) {
    read_ = memory_.data();
    end_ = read_ + memory_.size();
    return;
  }
  file_->writer().Write(memory_);
  memory_.clear();
  memory_.shrink_to_fit();
  source_ = &file_->Rewind();
  buffer_.assign(kReadBlock, '\0');
  read_ = end_ = buffer_.data();
}

bool RowSpool::Have(size_t count) {
  while (static_cast<size_t>(end_ - read_) < count) {
    if (source_ == nullptr) return false;
    const size_t kept = static_cast<size_t>(end_ - read_);
    if (buffer_.size() < count) {
      std::string bigger(std::max(count, 2 * buffer_.size()), '\0');
      std::memcpy(bigger.data(), read_, kept);
      buffer_ = std::move(bigger);
    } else {
      std::memmove(buffer_.data(), read_, kept);
    }
    const size_t n = source_->Read(buffer_.data() + kept, buffer_.size() - kept);
    read_ = buffer_.data();
    end_ = read_ + kept + n;
    if (n == 0) return false;
  }
  return true;
}

bool RowSpool::Next(SheetRow& row) {
  if (!Have(sizeof(uint64_t))) return false;
  // A row was written from memory, so its size fits.
  const auto size = static_cast<size_t>(Take<uint64_t>(read_));
  read_ -= sizeof(uint64_t);
  if (!Have(sizeof(uint64_t) + size)) return false;
  const char* at = read_ + sizeof(uint64_t);
  read_ = at + size;
  row.Clear();
  row.number = Take<int64_t>(at);
  const uint32_t count = Take<uint32_t>(at);
  const bool plain = *at++ == 0;
  for (size_t k = 0; k < count; ++k) {
    const char kind = *at++;
    if (kind == kEmpty) continue;
    const uint32_t length = Take<uint32_t>(at);
    if (kind == kLasting) {
      row.SetView(k, lasting_.substr(Take<uint32_t>(at), length), plain);
    } else {
      row.SetView(k, std::string_view(at, length), plain);
      at += length;
    }
  }
  const uint32_t errors = Take<uint32_t>(at);
  for (uint32_t k = 0; k < errors; ++k) {
    const uint32_t index = Take<uint32_t>(at);
    const uint32_t length = Take<uint32_t>(at);
    row.SetError(index, std::string_view(at, length));
    at += length;
  }
  return true;
}

}  // namespace tabulink
