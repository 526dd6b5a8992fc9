// SPDX-License-Identifier: MIT
// A zip archive read from its central directory, for the workbook formats that are zip packages.
//
// Every size and offset of the directory is checked against the file before anything is read or
// allocated: a damaged, encrypted or ZIP64 archive, parts that overlap or lie outside the file, and
// names that lead out of the archive are refused with a BadWorkbookError. A part is read through
// a stream that unpacks it (stored or deflated) and never hands out more than the directory
// declares, nor a part whose checksum fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/byte_source.h"

namespace tabulink {

// Bytes that can be read at any place: the workbook's file, or memory in tests and the fuzzer.
class RandomAccessSource {
 public:
  virtual ~RandomAccessSource() = default;
  virtual uint64_t size() const = 0;
  // Reads `size` bytes at `offset`; the caller keeps offset + size within size(). Throws RunError
  // when the read fails or comes back short.
  virtual void ReadAt(uint64_t offset, char* buffer, size_t size) = 0;
};

// The bytes of a string.
class MemoryRandomAccess : public RandomAccessSource {
 public:
  explicit MemoryRandomAccess(std::string_view data) : data_(data) {}
  uint64_t size() const override { return data_.size(); }
  void ReadAt(uint64_t offset, char* buffer, size_t size) override;

 private:
  std::string_view data_;
};

// A file of `size` bytes read by position; a file that turns out shorter is damaged, and errors
// name it `name`.
class FileRandomAccess : public RandomAccessSource {
 public:
  FileRandomAccess(PositionalSource& file, uint64_t size, std::string name)
      : file_(file), size_(size), name_(std::move(name)) {}
  uint64_t size() const override { return size_; }
  void ReadAt(uint64_t offset, char* buffer, size_t size) override;

 private:
  PositionalSource& file_;
  uint64_t size_;
  std::string name_;
};

// What the directory says of one part.
struct ZipEntry {
  std::string name;
  uint16_t flags = 0;   // general purpose bits: 1 encrypted, 8 sizes after the data
  uint16_t method = 0;  // 0 stored, 8 deflated
  uint32_t crc = 0;
  uint64_t packed_size = 0;
  uint64_t size = 0;           // unpacked
  uint64_t header_offset = 0;  // of its local header
};

class ZipArchive {
 public:
  // Reads and checks the directory of `file`; `name` is the archive's name in errors.
  ZipArchive(RandomAccessSource& file, std::string name);

  // True when `file` starts as a zip archive does.
  static bool LooksLikeZip(std::string_view head);

  const std::vector<ZipEntry>& entries() const { return entries_; }
  // The part of that name (exactly, as the directory spells it), or null.
  const ZipEntry* Find(std::string_view name) const;
  // A stream of the unpacked bytes of `entry`. It throws BadWorkbookError when the part is
  // encrypted, packed by another method, cut short, longer than declared or (unless the caller
  // reads it again, checked, afterwards: `checked` false) fails its checksum.
  std::unique_ptr<ByteSource> Open(const ZipEntry& entry, bool checked = true);
  // The whole unpacked part, for small parts (at most `limit` bytes; a larger one is refused).
  std::string ReadAll(const ZipEntry& entry, size_t limit);

  const std::string& name() const { return name_; }

 private:
  void ReadDirectory();

  RandomAccessSource& file_;
  std::string name_;
  std::vector<ZipEntry> entries_;
  std::vector<size_t> by_name_;  // indexes of entries_ sorted by name
  uint64_t directory_offset_ = 0;
};

}  // namespace tabulink
