// SPDX-License-Identifier: MIT
// The run's edge records (edge_record.h), kept in a compact binary form in an unnamed temporary
// file between the row pass and the assembly of the network file: the two vertex numbers as they
// were given (in 2-mode the second counted within the second mode) as four bytes each, so that
// reading them back takes no loop, then a head byte, the value and the line information. A short
// record's head (below 0x80) holds the size of both texts (bits 0-4) and their split (bits 5-6: all
// information, all value, or the value's size in a byte that follows); a long record's head is
// 0x80, followed by the size of both texts and the value's size plus one (0: no value) as varints.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/byte_scan.h"
#include "engine/edge_record.h"
#include "engine/file_io.h"
#include "engine/run_error.h"

namespace tabulink {

class EdgeSpool {
 public:
  EdgeSpool();

  void Append(const EdgeRecord& edge) {
    BufferedWriter& out = file_.writer();
    ++count_;
    const size_t text = edge.value.size() + edge.info.size();
    if (text <= kShortText) {
      // The usual record (a value of a few bytes) in one piece, without library copies.
      char* p = out.Space(kShortHead + kShortText);
      std::memcpy(p, &edge.from, 4);
      std::memcpy(p + 4, &edge.to, 4);
      size_t head = 9;
      if (!edge.has_value) {
        p[8] = static_cast<char>(kAllInfo | text);
      } else if (edge.info.empty()) {
        p[8] = static_cast<char>(kAllValue | text);
      } else {
        p[8] = static_cast<char>(kSplit | text);
        p[9] = static_cast<char>(edge.value.size());
        head = 10;
      }
      if (edge.value.data() + edge.value.size() == edge.info.data() || edge.info.empty()) {
        CopyShort(p + head, edge.value.data(), text);  // one piece, as they lie
      } else {
        CopyShort(p + head, edge.value.data(), edge.value.size());
        CopyShort(p + head + edge.value.size(), edge.info.data(), edge.info.size());
      }
      out.Wrote(head + text);
      return;
    }
    out.WriteU32(edge.from);
    out.WriteU32(edge.to);
    char size[21];
    size[0] = static_cast<char>(kLong);
    size_t n = 1 + PutVarint(size + 1, text);
    n += PutVarint(size + n, edge.has_value ? edge.value.size() + 1 : 0);
    out.Write(std::string_view(size, n));
    out.Write(edge.value);
    out.Write(edge.info);
  }
  // Append for a record whose value and line information lie together in `text`, the value first:
  // `value_mark` is the value's size plus one, or 0 when the record has no value.
  void AppendText(uint32_t from, uint32_t to, size_t value_mark, std::string_view text) {
    if (text.size() > kShortText) {
      const size_t value = value_mark > 0 ? value_mark - 1 : 0;
      return Append({from, to, value_mark > 0, text.substr(0, value), text.substr(value)});
    }
    BufferedWriter& out = file_.writer();
    ++count_;
    char* p = out.Space(kShortHead + kShortText);
    std::memcpy(p, &from, 4);
    std::memcpy(p + 4, &to, 4);
    size_t head = 9;
    if (value_mark == 0) {
      p[8] = static_cast<char>(kAllInfo | text.size());
    } else if (value_mark == text.size() + 1) {
      p[8] = static_cast<char>(kAllValue | text.size());
    } else {
      p[8] = static_cast<char>(kSplit | text.size());
      p[9] = static_cast<char>(value_mark - 1);
      head = 10;
    }
    CopyShort(p + head, text.data(), text.size());
    out.Wrote(head + text.size());
  }
  int64_t count() const { return count_; }

  // Appends every record of `chunk`, another spool of the same run whose vertices were numbered
  // apart, with its numbers mapped: from by first_map[from - 1], to by second_map[to - 1] (or
  // first_map in 1-mode, when `second_map` is null). The maps are VertexDictionary::AddAll's.
  void AppendAll(EdgeSpool& chunk, const std::vector<uint32_t>& first_map,
                 const std::vector<uint32_t>* second_map);

  // Reads the records back in the order they were appended.
  class Reader {
   public:
    explicit Reader(ByteSource& source);
    ~Reader();
    // False after the last record. The record's texts stay valid until the next call.
    bool Next(EdgeRecord& edge);
    // Passes over the next record as Next would read it; false after the last one.
    bool Skip() {
      if (end_ - pos_ < kLongestHead && !Ensure(kLongestHead) && pos_ == end_) return false;
      if (end_ - pos_ < kShortHead) {
        EdgeRecord edge;
        return Next(edge);
      }
      const unsigned head = static_cast<unsigned char>(buffer_[pos_ + 8]);
      const size_t length = 9 + (head >= kSplit ? 1 : 0) + (head & 0x1F);
      if (head >= kLong || end_ - pos_ < length) {
        EdgeRecord edge;
        return Next(edge);
      }
      pos_ += length;
      return true;
    }
    // The bytes read back so far: where the next record starts.
    uint64_t position() const { return passed_ + pos_; }
    // Drops what the reader holds, so that it reads its source on from where that stands (a
    // SharedBytes opened on another spool), keeping its buffer.
    void Restart() {
      pos_ = 0;
      end_ = 0;
      passed_ = 0;
    }
    // Passes over the next `bytes` bytes, which must be whole records.
    void SkipBytes(uint64_t bytes) {
      while (bytes > end_ - pos_) {
        bytes -= end_ - pos_;
        pos_ = end_;
        if (!Ensure(1)) throw RunError(ErrorKind::kDamagedTemporary);
      }
      pos_ += static_cast<size_t>(bytes);
    }

   private:
    bool Ensure(size_t bytes);
    uint64_t GetVarint();

    ByteSource& source_;
    std::unique_ptr<char[]> buffer_;
    size_t capacity_;
    size_t pos_ = 0;
    size_t end_ = 0;
    uint64_t passed_ = 0;  // the bytes before buffer_[0]
  };

  // Ends the writing; the reader is valid while the spool lives.
  Reader ReadBack() { return Reader(file_.Rewind()); }
  // Ends the writing before ReadBack or SharedBytes, giving the writing buffer's memory back now:
  // for spools that wait for their reading among many.
  void EndWriting() { file_.writer().ReleaseBuffer(); }
  // The spool's bytes from its start, read by position after EndWriting: a Reader over one reads
  // the records back, and any number of them may read at once on any threads.
  class SharedBytes : public ByteSource {
   public:
    explicit SharedBytes(const EdgeSpool& spool) : spool_(&spool) {}
    size_t Read(char* buffer, size_t size) override {
      const size_t got = spool_->file_.ReadPartAt(at_, buffer, size);
      at_ += got;
      return got;
    }
    // From the start of `spool` on.
    void Open(const EdgeSpool& spool) {
      spool_ = &spool;
      at_ = 0;
    }

   private:
    const EdgeSpool* spool_;
    uint64_t at_ = 0;
  };

 private:
  static constexpr size_t kShortText = 16;  // fits bits 0-4 of the head
  static constexpr size_t kShortHead = 10;
  // Two numbers of 4 bytes and two varints of at most 10.
  static constexpr size_t kLongestHead = 28;
  static constexpr unsigned kAllInfo = 0x00;
  static constexpr unsigned kAllValue = 0x20;
  static constexpr unsigned kSplit = 0x40;
  static constexpr unsigned kLong = 0x80;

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
