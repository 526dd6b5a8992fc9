// SPDX-License-Identifier: MIT
// Descriptors of open files and the few whole-file calls the engine makes. Every failure throws an
// IoError with the platform's error code (an errno value) and the file name it is given; names are
// the bytes the user gave (UTF-8 where the system has a choice).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tabulink {

// A descriptor of an open file that this value does not own (see File for one that does).
class Descriptor {
 public:
  constexpr Descriptor() = default;
  constexpr explicit Descriptor(int number) : number_(number) {}

  int number() const { return number_; }
  bool valid() const { return number_ >= 0; }

  // Reads up to `size` bytes and returns their number, 0 at the end of the file. An interrupted
  // read is retried.
  size_t Read(char* buffer, size_t size, const std::string& name) const;
  // Reads up to `size` bytes from `offset` of a file that can seek, as Read does; where the file
  // position is afterwards is not said.
  size_t ReadAt(uint64_t offset, char* buffer, size_t size, const std::string& name) const;
  // Writes all `size` bytes, retrying interrupted and partial writes; a write that takes no byte
  // is a full disk (ENOSPC).
  void WriteAll(const char* data, size_t size, const std::string& name) const;
  // Makes the written bytes durable. With `tolerate_unsyncable`, a file that cannot be synced (a
  // pipe, a terminal, some devices) passes: that is no failure of its data.
  void Sync(const std::string& name, bool tolerate_unsyncable) const;
  // Moves the file position back to the start.
  void Rewind(const std::string& name) const;

  // Writes all `size` bytes at `offset` of a file that can seek; threads may write one file at
  // once, and where the file position is afterwards is not said.
  void WriteAllAt(uint64_t offset, const char* data, size_t size, const std::string& name) const;
  // Asks the system to start writing the `size` bytes at `offset` to the disk, without waiting,
  // so that a later Sync has less left to wait for. A hint: where the system has no such call, or
  // it fails, nothing happens.
  void StartWriteback(uint64_t offset, size_t size) const noexcept;
  // The size of a regular file; none for anything else (a pipe, a terminal, a device).
  std::optional<uint64_t> RegularFileSize(const std::string& name) const;

 private:
  int number_ = -1;
};

// The owner of a descriptor: closes it when it goes away, without a report (Close() reports).
class File {
 public:
  File() = default;
  explicit File(Descriptor descriptor) : descriptor_(descriptor) {}
  ~File();
  File(File&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = {}; }
  // Closes the file held before, as the destructor does.
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      File old(std::move(*this));
      descriptor_ = other.descriptor_;
      other.descriptor_ = {};
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens `path` for reading. A folder is refused with EISDIR. With `regular_only`, anything but a
  // regular file is refused with ESPIPE, at once and without waiting for a FIFO's writer.
  static File OpenForReading(const std::string& path, bool regular_only);

  Descriptor descriptor() const { return descriptor_; }
  explicit operator bool() const { return descriptor_.valid(); }
  // Closes the file, reporting a failure under `name`.
  void Close(const std::string& name);

 private:
  Descriptor descriptor_;
};

// True when `path` names something that exists and is not a folder.
bool FileExists(const std::string& path);

// What a name leads to, after links: nothing, a folder, anything else (a file, a device, a FIFO),
// or, where the system does not tell (no right to look), unknown.
enum class PathKind { kNothing, kFolder, kOther, kUnknown };
PathKind KindOfPath(const std::string& path);

// True when the system says that this process may not make files in the folder `folder` (no
// right to write there, or a read-only file system); false when it may, or where the system does
// not say beforehand (Windows, whose folders' rights show only when a file is made).
bool FolderRefusesNewFiles(const std::string& folder);

// The size of the regular file that `path` names, without opening it; none for anything else or
// nothing.
std::optional<uint64_t> RegularFileSizeOf(const std::string& path);

// True when both names lead, after links, to one and the same existing file (same device and
// inode), so that writing the one would destroy the other.
bool SameFile(const std::string& a, const std::string& b);

// Where the file's own name starts in `path`: after its last folder separator ('/', and on
// Windows also '\\' or a drive's ':'), or 0.
size_t FileNameStart(std::string_view path);

// The process's standard output, not owned.
Descriptor StandardOutput();
// The process's standard input, not owned.
Descriptor StandardInput();

// Puts /dev/null, opened for reading only, on any of the descriptors 0, 1 and 2 that is closed, so
// that no file of a run takes the place of standard output: writing the network to a closed
// standard output then fails (EBADF) instead of landing in the run's own temporary file.
void ReserveStandardDescriptors();

// Makes a write to a pipe whose reader has gone fail with an error (EPIPE), so that the run can
// remove what it made before it ends, instead of the process ending at once.
void ReportBrokenPipesAsWriteErrors();

// After a write to a pipe whose reader had gone (EPIPE), once the run has removed what it made:
// ends the process as such a write ends a program that does not catch it, by SIGPIPE on POSIX (a
// shell shows status 141), unless the process started with SIGPIPE ignored, as whoever started it
// asked. Returns only where it does not end the process: true when that was the reason (programs
// there report the failed write, and so should the caller), false on Windows, which has no such
// signal (the run ends with status 1 without a word).
bool EndAfterBrokenPipe();

// The folder for the run's temporary files: $TMPDIR, else /tmp; on Windows the user's temporary
// folder (TMP, TEMP).
std::string TemporaryFolder();

// A new file in `folder` for reading and writing that has no name, so that it disappears with its
// descriptor: unnamed where the file system allows it, else named and unlinked at once (on
// Windows: named and deleted by the system when its handle closes). Failures
// are reported under `name`.
File OpenUnnamedTemporary(const std::string& folder, const std::string& name);

}  // namespace tabulink
