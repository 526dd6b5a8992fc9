// SPDX-License-Identifier: MIT
#include "engine/file_io.h"

#include <cerrno>

#include "engine/messages.h"
#include "engine/run_error.h"

namespace tabulink {

// Wraps platform files for the engine, passing each file's name into the descriptor calls so that
// a failure can name it. Output runs from a BufferedWriter through a DescriptorSink to the
// descriptor, so the commits and read-backs here flush the writer first. An OutputGroup commits
// its outputs in phases, while a TemporaryFile gives its bytes back by offset or through a rewound
// reader.
InputFile::InputFile(const std::string& path, bool regular_only)
    : file_(File::OpenForReading(path, regular_only)), path_(path) {}

InputFile::~InputFile() = default;

size_t InputFile::Read(char* buffer, size_t size) {
  return file_.descriptor().Read(buffer, size, path_);
}

size_t InputFile::ReadAt(uint64_t offset, char* buffer, size_t size) {
  return file_.descriptor().ReadAt(offset, buffer, size, path_);
}

void InputFile::Close() { file_.Close(path_); }


// The sink takes the target's descriptor and the writer feeds the sink, so the members must be
// built in this order.
OutputFile::OutputFile(const std::string& path)
    : target_(path),
      sink_(target_.descriptor(), path == "-" ? std::string(messages::kStandardOutput) : path),
      writer_(sink_) {}

OutputFile::~OutputFile() = default;

void OutputFile::Commit() {
  writer_.Flush();
  target_.Commit();
}

void OutputFile::Prepare() {
  writer_.Flush();
  target_.Prepare();
}

OutputGroup::OutputGroup() = default;

OutputGroup::~OutputGroup() = default;

BufferedWriter& OutputGroup::Add(const std::string& path) { return AddFile(path).writer(); }

OutputFile& OutputGroup::AddFile(const std::string& path) {
  outputs_.push_back(std::make_unique<OutputFile>(path));
  // Kept parallel to outputs_, since Commit() names a failed restore by index; if opening throws,
  // neither vector grows.
  paths_.push_back(path);
  return *outputs_.back();
}

void OutputGroup::Commit() {
  // Preparing all outputs first lets a failed flush or sync surface before any output is placed.
  for (const auto& output : outputs_) output->Prepare();
  size_t placed = 0;
  try {
    for (; placed < outputs_.size(); ++placed) outputs_[placed]->target().Place();
  } catch (RunError& error) {
    if (placed > 0) {
      std::string not_undone;
      // Undoes in reverse, skipping the output that failed: if the third Place() throws, placed is
      // 2 and outputs 1, then 0, are restored.
      for (size_t i = placed; i-- > 0;) {
        if (outputs_[i]->target().Restore()) continue;
        if (!not_undone.empty()) not_undone += ", ";
        not_undone += paths_[i];
      }
      error.AfterUndo(not_undone);
    }
    throw;
  }
  // Every output is in place: from now on an interrupt leaves them all new, not some put back.
  InterruptHold hold;
  for (const auto& output : outputs_) output->target().Release();
}

class TemporaryFile::Reader : public ByteSource {
 public:
  Reader(Descriptor descriptor, const std::string& name) : descriptor_(descriptor), name_(name) {}
  size_t Read(char* buffer, size_t size) override { return descriptor_.Read(buffer, size, name_); }

 private:
  Descriptor descriptor_;
  // Borrowed from the TemporaryFile, which must outlive its reader.
  const std::string& name_;
};

TemporaryFile::TemporaryFile() : TemporaryFile(TemporaryFolder()) {}

TemporaryFile::TemporaryFile(const std::string& folder)
    : name_(messages::TemporaryFileIn(folder)),
      file_(OpenUnnamedTemporary(folder, name_)),
      sink_(file_.descriptor(), name_),
      writer_(sink_) {}

TemporaryFile::~TemporaryFile() = default;

void TemporaryFile::ReadAt(uint64_t offset, char* buffer, size_t size) {
  writer_.Flush();
  // A read may return fewer bytes than asked, so the rest is requested from the advanced offset.
  while (size > 0) {
    const size_t got = file_.descriptor().ReadAt(offset, buffer, size, name_);
    if (got == 0) throw IoError(EIO, name_);  // shorter than written
    offset += got;
    buffer += got;
    size -= got;
  }
}

ByteSource& TemporaryFile::Rewind() {
  writer_.Flush();
  file_.descriptor().Rewind(name_);
  // Replaces the previous reader, so a reference from an earlier Rewind() dangles.
  reader_ = std::make_unique<Reader>(file_.descriptor(), name_);
  return *reader_;
}

}  // namespace tabulink
