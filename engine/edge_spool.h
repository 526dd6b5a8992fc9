// SPDX-License-Identifier: MIT
// The run's edge records, kept in a compact binary form in an unnamed temporary file between the
// row pass and the assembly of the network file: the two vertex numbers as they were given (in
// 2-mode the second counted within the second mode) as four bytes each, so that reading them back
// takes no loop, then the size of the text that follows them in the edge line (a varint) and that
// text.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "engine/byte_scan.h"
#include "engine/file_io.h"

namespace tabulink {

class EdgeSpool {
 public:
  EdgeSpool();

  void Append(uint32_t first, uint32_t second, std::string_view further_text) {
    BufferedWriter& out = file_.writer();
    ++count_;
    if (further_text.size() <= kShortText) {
      // The usual record (a value of a few bytes) in one piece, without library copies.
      char* p = out.Space(9 + kShortText);
      std::memcpy(p, &first, 4);
      std::memcpy(p + 4, &second, 4);
      p[8] = static_cast<char>(further_text.size());
      CopyShort(p + 9, further_text.data(), further_text.size());
      out.Wrote(9 + further_text.size());
      return;
    }
    out.WriteU32(first);
    out.WriteU32(second);
    char size[10];
    out.Write(std::string_view(size, PutVarint(size, further_text.size())));
    out.Write(further_text);
  }
  int64_t count() const { return count_; }

  // Reads the records back in the order they were appended.
  class Reader {
   public:
    explicit Reader(ByteSource& source);
    ~Reader();
    // False after the last record. `further_text` stays valid until the next call.
    bool Next(uint32_t& first, uint32_t& second, std::string_view& further_text);

   private:
    bool Ensure(size_t bytes);
    uint64_t GetVarint();

    ByteSource& source_;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_;
    size_t pos_ = 0;
    size_t end_ = 0;
  };

  // Ends the writing; the reader is valid while the spool lives.
  Reader ReadBack() { return Reader(file_.Rewind()); }

 private:
  static constexpr size_t kShortText = 16;  // below 0x80, so its size is a one-byte varint

  static size_t PutVarint(char* out, uint64_t value) {
    size_t n = 0;
    while (value >= 0x80) {
      out[n++] = static_cast<char>(value | 0x80);
      value >>= 7;
    }
    out[n++] = static_cast<char>(value);
    return n;
  }

  TemporaryFile file_;
  int64_t count_ = 0;
};

}  // namespace tabulink
