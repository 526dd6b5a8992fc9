// SPDX-License-Identifier: MIT
// The engine's files, on the platform layer: every call is checked as soon as it returns and a
// failure becomes an IoError naming the file. Output files are replaced atomically; temporary files
// are unnamed or unlinked at once, so that none outlives the run.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/buffered_writer.h"
#include "engine/byte_sink.h"
#include "engine/byte_source.h"
#include "engine/platform/file.h"
#include "engine/platform/output_target.h"

namespace tabulink {

// A file opened for reading only, read in turn or by position.
class InputFile : public ByteSource, public PositionalSource {
 public:
  // With `regular_only`, anything but a regular file is refused with ESPIPE ("I/O error 29"), at
  // once and without waiting for a FIFO's writer: for a file that is read twice, which a FIFO, a
  // pipe or a device cannot be.
  explicit InputFile(const std::string& path, bool regular_only = false);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  size_t Read(char* buffer, size_t size) override;
  size_t ReadAt(uint64_t offset, char* buffer, size_t size) override;
  // The file's size when it is a regular file; none for anything else.
  std::optional<uint64_t> RegularSize() const { return file_.descriptor().RegularFileSize(path_); }
  // Closes the file, reporting a failure.
  void Close();

 private:
  File file_;
  std::string path_;
};

// The process's standard input; failures name `name`.
class StandardInputSource : public ByteSource {
 public:
  explicit StandardInputSource(std::string name) : name_(std::move(name)) {}
  size_t Read(char* buffer, size_t size) override {
    return StandardInput().Read(buffer, size, name_);
  }

 private:
  std::string name_;
};

// Writes to a descriptor that it does not own; failures name `name`.
class DescriptorSink : public ByteSink {
 public:
  DescriptorSink(Descriptor descriptor, std::string name)
      : descriptor_(descriptor), name_(std::move(name)) {}
  void Write(const char* data, size_t size) override { descriptor_.WriteAll(data, size, name_); }

 private:
  Descriptor descriptor_;
  std::string name_;
};

// The output file (see OutputTarget for where the bytes go and how they are put in place).
class OutputFile {
 public:
  // `path` is the trimmed output name.
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  BufferedWriter& writer() { return writer_; }
  // Flushes, syncs and puts the file in place of the output.
  void Commit();
  // Commit in steps, for a group (see OutputTarget): flush and Prepare, then Place, Restore and
  // Release.
  void Prepare();
  OutputTarget& target() { return target_; }

 private:
  OutputTarget target_;
  DescriptorSink sink_;
  BufferedWriter writer_;
};

// Outputs that appear together or not at all: the network file and its side files. Every output
// is written to its own temporary file; Commit() first syncs them all, then puts them in place one
// after another. When one fails, those already in place are put back (each old file restored, each
// new one removed) and the error says whether that worked; an output left out of Commit() is
// dropped without a trace. Outputs written directly (standard output, a device) cannot be taken
// back and are no part of the all-or-none.
class OutputGroup {
 public:
  OutputGroup();
  ~OutputGroup();
  OutputGroup(const OutputGroup&) = delete;
  OutputGroup& operator=(const OutputGroup&) = delete;

  // Opens one more output (`path` is the trimmed name); the writer lasts as long as the group. An
  // output that cannot be opened throws here, before anything is written.
  BufferedWriter& Add(const std::string& path);
  // The same, giving the output itself, for bytes written at offsets of its target.
  OutputFile& AddFile(const std::string& path);
  void Commit();

 private:
  std::vector<std::unique_ptr<OutputFile>> outputs_;
  std::vector<std::string> paths_;
};

// An unnamed temporary file in $TMPDIR (default /tmp) for the run's records: written once, then
// read back from the start.
class TemporaryFile {
 public:
  TemporaryFile();
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  BufferedWriter& writer() { return writer_; }
  // Flushes what was written and makes the file readable from its start.
  ByteSource& Rewind();
  // Flushes what was written and fills `buffer` with the `size` bytes from `offset` on, which must
  // have been written.
  void ReadAt(uint64_t offset, char* buffer, size_t size);
  // Up to `size` bytes from `offset` on, as many as the file holds there (0 at its end), of what
  // was flushed: it writes nothing, so several threads may read the file at once.
  size_t ReadPartAt(uint64_t offset, char* buffer, size_t size) const {
    return file_.descriptor().ReadAt(offset, buffer, size, name_);
  }

 private:
  class Reader;
  explicit TemporaryFile(const std::string& folder);

  std::string name_;
  File file_;
  DescriptorSink sink_;
  BufferedWriter writer_;
  std::unique_ptr<Reader> reader_;
};

}  // namespace tabulink
