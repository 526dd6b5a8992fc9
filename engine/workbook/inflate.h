// SPDX-License-Identifier: MIT
// Unpacking the deflated parts of a zip archive, and the archive's checksum. zlib does both where
// the build has it (inflate_zlib.cc); a build without it (the browser's) does both itself
// (inflate_own.cc).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tabulink {

class Inflater {
 public:
  // Whether this build unpacks deflated data at all.
  static const bool kAvailable;

  Inflater();
  ~Inflater();
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  enum class Result {
    kProgress,  // took input or gave output; call again
    kEnd,       // the deflate stream ended
    kStuck,     // more input is needed to go on
    kBad,       // no deflate data
  };
  // Unpacks raw deflate data (no header) from [in, in + in_size) into [out, out + out_size),
  // moving both past what it took and gave.
  Result Inflate(const char*& in, size_t& in_size, char*& out, size_t& out_size);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The CRC-32 of zip archives, continued from `crc` (0 to start).
uint32_t Crc32(uint32_t crc, const char* data, size_t size);

}  // namespace tabulink
