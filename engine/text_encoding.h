// SPDX-License-Identifier: MIT
// The text encodings of the tables that the named-option command line reads, and the byte source
// that turns each of them into the UTF-8 the rest of the engine reads, a block at a time.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/byte_source.h"

namespace tabulink {

namespace messages {
enum class NulKind;
}  // namespace messages

enum class Encoding {
  kAuto,  // a byte order mark decides (UTF-8, UTF-16 LE or BE); without one the text is UTF-8
  kUtf8,
  kUtf16Le,
  kUtf16Be,
  kWindows1252,
  kLatin1,
  kDos850,
  kMacRoman,
};

struct EncodingChoice {
  std::string_view name;  // as --encoding takes it
  Encoding encoding;
};
inline constexpr EncodingChoice kEncodingChoices[] = {
    {"auto", Encoding::kAuto},          {"utf-8", Encoding::kUtf8},
    {"utf-16le", Encoding::kUtf16Le},   {"utf-16be", Encoding::kUtf16Be},
    {"cp1252", Encoding::kWindows1252}, {"latin1", Encoding::kLatin1},
    {"cp850", Encoding::kDos850},       {"macroman", Encoding::kMacRoman},
};

std::string_view EncodingName(Encoding encoding);

// Reads `raw` as text in `encoding` and hands out its UTF-8. A byte order mark of the encoding is
// dropped. Under kAuto and kUtf8 the bytes pass straight into the caller's buffer and are checked:
// a byte that is no part of a UTF-8 character, or a NUL byte (a UTF-16 file without a byte order
// mark, or no text at all), throws a RunError at its line that says what to use instead. UTF-16
// becomes UTF-8 (a pair of surrogates one character); a surrogate without its other half, and an
// end inside a character, throw. A code page goes through the system's table of it, and a byte
// that it leaves undefined throws at its line, as does a C1 control character of Latin-1.
// With `lone_cr_ends_lines`, a CR that no LF follows becomes an LF, so that the reader ends a row
// there; lines are counted by LF after that.
class DecodedSource : public ByteSource {
 public:
  DecodedSource(ByteSource& raw, Encoding encoding, bool lone_cr_ends_lines);
  // Checked UTF-8 for a byte range of a text whose start was read before (a range read on a
  // thread of its own, from a row's start): no byte order mark is looked for, and lines count
  // from `first_line`.
  static DecodedSource Utf8Range(ByteSource& raw, int64_t first_line);
  size_t Read(char* buffer, size_t size) override;
  // The encoding being read: under kAuto the one that the byte order mark named, else kUtf8.
  // Known after the first Read.
  Encoding encoding() const { return encoding_; }
  // True when the input began with a byte order mark.
  bool had_mark() const { return had_mark_; }
  bool lone_cr_ends_lines() const { return lone_cr_ends_lines_; }
  // True when every byte is handed out as it was read (UTF-8 without a mark, no lone CR turned):
  // only checked, never changed.
  bool PassesBytesThrough() const {
    return encoding_ == Encoding::kUtf8 && !had_mark_ && !lone_cr_ends_lines_;
  }

 private:
  void Start();
  // Reads into head_ until it holds `wanted` bytes or the source ends.
  void ReadHead(size_t wanted);
  size_t ReadUtf8(char* buffer, size_t size);
  size_t ReadDecoded(char* buffer, size_t size);
  // Decodes the next block of raw bytes onto pending_; false at the end of the source.
  bool DecodeMore();
  void PutUtf8(uint32_t c);
  // Turns lone CRs into LFs in data[0, size); `next` is the byte after them, or -1 at the end.
  void EndLinesAtLoneCr(char* data, size_t size, int next) const;
  // Checks the UTF-8 in data[0, size), which ends on a character's end; throws at a fault.
  void CheckUtf8(const char* data, size_t size);
  // The line of data[at], when data follows the bytes handed out before.
  int64_t LineAt(const char* data, size_t at) const;
  // Throws the error of the NUL byte data[at] of data[0, size).
  [[noreturn]] void NulByte(const char* data, size_t at, size_t size);
  // What a NUL byte tells of the input: `window` is the bytes from raw offset offset_ + `from`
  // on, the byte before the NUL first (read further from the source when short).
  messages::NulKind JudgeNul(std::string window, size_t from);
  // The line of the next character decoded, on the decoding path.
  int64_t DecodedLine() const;

  ByteSource& raw_;
  Encoding requested_;
  Encoding encoding_ = Encoding::kUtf8;
  bool lone_cr_ends_lines_;
  bool started_ = false;
  bool had_mark_ = false;
  bool raw_done_ = false;
  std::string head_;     // bytes read but not handed out: the start, a CR or a character's start
  int64_t lines_ = 0;    // LFs handed out
  uint64_t offset_ = 0;  // raw bytes handed out under kUtf8, decoded by a code page
  // The decoding path: raw bytes not decoded yet, UTF-8 not handed out yet.
  std::string raw_pending_;
  std::string pending_;
  size_t pending_at_ = 0;
  uint32_t high_surrogate_ = 0;
  std::optional<std::array<char32_t, 256>> table_;
};

}  // namespace tabulink
