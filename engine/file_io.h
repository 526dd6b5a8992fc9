// The engine's file layer: every call is checked as soon as it returns and a failure becomes an
// IoError naming the file. Output files are replaced atomically; temporary files are unnamed or
// unlinked at once, so that none outlives the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/byte_source.h"

namespace tabulink {

// True when `path` names something that exists and is not a directory.
bool FileExists(const std::string& path);

// A file opened for reading only.
class InputFile : public ByteSource {
 public:
  // With `regular_only`, anything but a regular file is refused with ESPIPE ("I/O error 29"), at
  // once and without waiting for a FIFO's writer: for a file that is read twice, which a FIFO, a
  // pipe or a device cannot be.
  explicit InputFile(const std::string& path, bool regular_only = false);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  size_t Read(char* buffer, size_t size) override;
  // Closes the file, reporting a failure.
  void Close();

 private:
  int fd_;
  std::string path_;
};

// Buffered writing to a file descriptor; every write is checked.
class BufferedWriter {
 public:
  BufferedWriter(int fd, std::string name, size_t buffer_size = size_t{1} << 20);
  ~BufferedWriter();
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  void Write(std::string_view bytes) {
    if (bytes.size() <= capacity_ - used_) {
      std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
      used_ += bytes.size();
    } else {
      WriteSlow(bytes);
    }
  }
  void Put(char c) {
    if (used_ == capacity_) Flush();
    buffer_[used_++] = c;
  }
  // Room for `size` bytes (at most the buffer's size) at the returned place; Wrote(n) then keeps
  // the n bytes written there.
  char* Space(size_t size) {
    if (capacity_ - used_ < size) Flush();
    return buffer_.get() + used_;
  }
  void Wrote(size_t size) { used_ += size; }
  // Writes `value` in decimal, no sign, no leading zeros.
  void WriteNumber(uint64_t value) {
    if (capacity_ - used_ < kLongestNumber) Flush();
    used_ += PutDecimal(buffer_.get() + used_, value);
  }
  // Writes the bytes of `value` (little-endian), as binary records do.
  void WriteU32(uint32_t value) {
    if (capacity_ - used_ < sizeof value) Flush();
    std::memcpy(buffer_.get() + used_, &value, sizeof value);
    used_ += sizeof value;
  }
  void Flush();
  const std::string& name() const { return name_; }

  static constexpr size_t kLongestNumber = 20;
  // Writes the decimal digits of `value` at `out` and returns their number. `out` must have room
  // for kLongestNumber bytes; those past the digits may be overwritten.
  static size_t PutDecimal(char* out, uint64_t value) {
    if (value >= 100000000) return PutLongDecimal(out, value);
    // Numbers below 10^8, the usual vertex numbers: all eight digits are made at once in one word,
    // without a branch that depends on the number, and the leading zeros are shifted out.
    const auto v = static_cast<uint32_t>(value);
    const uint32_t high = v / 10000;
    const uint32_t low = v % 10000;
    uint64_t word = DigitPair(high / 100) | DigitPair(high % 100) << 16 |
                    DigitPair(low / 100) << 32 | DigitPair(low % 100) << 48;
    static constexpr uint32_t kPowers[9] = {1,      10,      100,      1000,     10000,
                                            100000, 1000000, 10000000, 100000000};
    const auto bits = static_cast<unsigned>(32 - __builtin_clz(v | 1));
    const unsigned guess = (bits * 1233) >> 12;  // 1233 / 4096 is just above log10(2)
    const size_t digits = guess + ((v | 1) >= kPowers[guess] ? 1 : 0);
    word >>= 8 * (8 - digits);
    std::memcpy(out, &word, sizeof word);
    return digits;
  }

 private:
  void WriteSlow(std::string_view bytes);
  static size_t PutLongDecimal(char* out, uint64_t value);
  // The two digits of `value` (below 100) as two bytes, the first digit in the low byte.
  static uint64_t DigitPair(uint32_t value) {
    return uint64_t{'0' + value / 10} | uint64_t{'0' + value % 10} << 8;
  }

  int fd_;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  size_t capacity_;
  size_t used_ = 0;
};

// The output file. Written to a temporary file in the output's folder and renamed over the output
// by Commit(); dropped without a trace if Commit() is not reached. A symbolic link is followed to
// the file at its end, which is replaced or, where the link dangles, created. The name "-" is
// standard output, and a name that leads to one of the process's own descriptors (/dev/stdout,
// /dev/fd/N) is written through that descriptor as it was opened; an existing output that is not a
// regular file (a device, a FIFO) is written directly.
class OutputFile {
 public:
  // `path` is the trimmed output name.
  explicit OutputFile(const std::string& path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  BufferedWriter& writer() { return *writer_; }
  // Flushes, syncs and puts the file in place of the output.
  void Commit();

 private:
  void Discard() noexcept;

  std::string path_;       // the output as the user named it (for messages)
  std::string target_;     // the file that is replaced (the end of a link chain)
  std::string temp_path_;  // the named temporary file, when one exists
  int fd_ = -1;
  bool direct_ = false;  // standard output, a device or a FIFO
  bool owns_fd_ = true;
  bool unnamed_ = false;   // opened with O_TMPFILE, linked in at Commit()
  int cleanup_slot_ = -1;  // the signal handler's entry for temp_path_
  std::unique_ptr<BufferedWriter> writer_;
};

// An unnamed temporary file in $TMPDIR (default /tmp) for the run's records: written once, then
// read back from the start.
class TemporaryFile {
 public:
  TemporaryFile();
  ~TemporaryFile();
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  BufferedWriter& writer() { return *writer_; }
  // Flushes what was written and makes the file readable from its start.
  ByteSource& Rewind();
  const std::string& name() const { return name_; }

 private:
  class Reader;
  int fd_ = -1;
  std::string name_;
  std::unique_ptr<BufferedWriter> writer_;
  std::unique_ptr<Reader> reader_;
};

// Installs the handlers that remove a half-written output on SIGINT, SIGTERM and SIGHUP, then end
// the process as the signal normally would. Called before the first temporary output is made.
void InstallSignalCleanup();

// Puts /dev/null, opened for reading only, on any of the descriptors 0, 1 and 2 that is closed, so
// that no file of a run takes the place of standard output: writing the network to a closed
// standard output then fails (EBADF) instead of landing in the run's own temporary file.
void ReserveStandardDescriptors();

}  // namespace tabulink
