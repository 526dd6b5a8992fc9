// SPDX-License-Identifier: MIT
// Where written bytes go: a file, a descriptor, or memory.
#pragma once

#include <cstddef>
#include <string>

namespace tabulink {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes all `size` bytes, or throws a RunError that says why not.
  virtual void Write(const char* data, size_t size) = 0;
};

// Keeps what is written in memory.
class StringSink : public ByteSink {
 public:
  void Write(const char* data, size_t size) override { bytes_.append(data, size); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace tabulink
