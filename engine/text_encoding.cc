// SPDX-License-Identifier: MIT
#include "engine/text_encoding.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "engine/byte_scan.h"
#include "engine/messages.h"
#include "engine/platform/code_page.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

// Reads smaller than this go through a block of the source's own, so that a character or a CR
// is always judged with the bytes after it.
constexpr size_t kSmallRead = 16;
constexpr size_t kRawBlock = 65536;
// The bytes from a NUL byte on that tell UTF-16 from a binary file.
constexpr size_t kJudgedBytes = 512;

CodePage CodePageOf(Encoding encoding) {
  switch (encoding) {
    case Encoding::kLatin1:
      return CodePage::kLatin1;
    case Encoding::kDos850:
      return CodePage::kDos850;
    case Encoding::kMacRoman:
      return CodePage::kMacRoman;
    default:
      return CodePage::kWindows1252;
  }
}

// The length of the UTF-8 sequence that `lead` starts, or 0 when it starts none.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;  // a continuation byte, or an overlong two-byte form
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

}  // namespace

std::string_view EncodingName(Encoding encoding) {
  for (const EncodingChoice& choice : kEncodingChoices) {
    if (choice.encoding == encoding) return choice.name;
  }
  return {};
}

DecodedSource::DecodedSource(ByteSource& raw, Encoding encoding, bool lone_cr_ends_lines)
    : raw_(raw), requested_(encoding), lone_cr_ends_lines_(lone_cr_ends_lines) {}

DecodedSource DecodedSource::Utf8Range(ByteSource& raw, int64_t first_line) {
  DecodedSource range(raw, Encoding::kUtf8, false);
  range.started_ = true;
  range.lines_ = first_line - 1;
  return range;
}

void DecodedSource::ReadHead(size_t wanted) {
  char chunk[4];
  while (head_.size() < wanted && !raw_done_) {
    const size_t n = raw_.Read(chunk, std::min(sizeof chunk, wanted - head_.size()));
    if (n == 0) raw_done_ = true;
    head_.append(chunk, n);
  }
}

void DecodedSource::Start() {
  started_ = true;
  ReadHead(3);
  const auto drop_mark = [this](std::string_view mark) {
    if (!head_.starts_with(mark)) return false;
    head_.erase(0, mark.size());
    had_mark_ = true;
    return true;
  };
  // A byte order mark that contradicts the encoding asked for: the mark is the file's own word.
  const auto refuse_other_mark = [this](std::initializer_list<Encoding> marks) {
    for (const Encoding marked : marks) {
      const std::string_view mark = marked == Encoding::kUtf8      ? "\xEF\xBB\xBF"
                                    : marked == Encoding::kUtf16Le ? "\xFF\xFE"
                                                                   : "\xFE\xFF";
      if (head_.starts_with(mark)) {
        throw BadRowError(1, messages::ContradictedMarkText(EncodingName(marked)));
      }
    }
  };
  switch (requested_) {
    case Encoding::kAuto:
      if (drop_mark("\xEF\xBB\xBF")) {
        encoding_ = Encoding::kUtf8;
      } else if (drop_mark("\xFF\xFE")) {
        encoding_ = Encoding::kUtf16Le;
      } else if (drop_mark("\xFE\xFF")) {
        encoding_ = Encoding::kUtf16Be;
      }
      break;
    case Encoding::kUtf8:
      refuse_other_mark({Encoding::kUtf16Le, Encoding::kUtf16Be});
      drop_mark("\xEF\xBB\xBF");
      break;
    case Encoding::kUtf16Le:
      refuse_other_mark({Encoding::kUtf8, Encoding::kUtf16Be});
      drop_mark("\xFF\xFE");
      encoding_ = requested_;
      break;
    case Encoding::kUtf16Be:
      refuse_other_mark({Encoding::kUtf8, Encoding::kUtf16Le});
      drop_mark("\xFE\xFF");
      encoding_ = requested_;
      break;
    default:
      refuse_other_mark({Encoding::kUtf8, Encoding::kUtf16Le, Encoding::kUtf16Be});
      encoding_ = requested_;
      table_ = CodePageTable(CodePageOf(requested_));
      if (!table_) {
        throw RunError(ErrorKind::kBadTable, 0, {},
                       messages::NoCodePageText(EncodingName(requested_)));
      }
      // Only Latin-1 puts the C1 controls at 0x80 to 0x9F; where another code page's table gives
      // one, it has no character there (Windows maps the holes of cp1252 so, iconv refuses them).
      if (requested_ != Encoding::kLatin1) {
        for (size_t b = 0x80; b < 0x100; ++b) {
          char32_t& c = (*table_)[b];
          if (c >= 0x80 && c <= 0x9F) c = kNoCharacter;
        }
      }
      break;
  }
  if (encoding_ != Encoding::kUtf8) {
    raw_pending_ = std::move(head_);
    head_.clear();
  }
}

size_t DecodedSource::Read(char* buffer, size_t size) {
  if (size == 0) return 0;
  if (!started_) Start();
  if (encoding_ != Encoding::kUtf8) return ReadDecoded(buffer, size);
  if (pending_at_ < pending_.size()) {
    // What a small read took ahead is checked and handed out first.
    const size_t n = std::min(size, pending_.size() - pending_at_);
    std::memcpy(buffer, pending_.data() + pending_at_, n);
    pending_at_ += n;
    return n;
  }
  if (size < kSmallRead) return ReadDecoded(buffer, size);
  return ReadUtf8(buffer, size);
}

size_t DecodedSource::ReadUtf8(char* buffer, size_t size) {
  for (;;) {
    // head_ holds at most a character's start and a CR: it fits every read of kSmallRead bytes.
    size_t n = head_.size();
    std::memcpy(buffer, head_.data(), n);
    head_.clear();
    if (!raw_done_) {
      const size_t got = raw_.Read(buffer + n, size - n);
      if (got == 0) raw_done_ = true;
      n += got;
    }
    if (n == 0) return 0;
    size_t keep = n;
    if (!raw_done_) {
      // What the next read must judge with the bytes after it: an unfinished character, a CR.
      size_t back = 0;
      while (back < 3 && back < n &&
             (static_cast<unsigned char>(buffer[n - 1 - back]) & 0xC0) == 0x80) {
        ++back;
      }
      if (back < n && SequenceLength(static_cast<unsigned char>(buffer[n - 1 - back])) > back + 1) {
        keep = n - 1 - back;
      }
      if (lone_cr_ends_lines_ && keep == n && buffer[n - 1] == '\r') --keep;
    }
    if (keep == 0) {
      head_.assign(buffer, n);
      continue;
    }
    if (lone_cr_ends_lines_) EndLinesAtLoneCr(buffer, keep, keep < n ? buffer[keep] : -1);
    CheckUtf8(buffer, keep);
    lines_ += CountLineFeeds(buffer, keep);
    offset_ += keep;
    head_.assign(buffer + keep, n - keep);
    return keep;
  }
}

size_t DecodedSource::ReadDecoded(char* buffer, size_t size) {
  // Two bytes ahead tell whether a CR stands alone.
  while (pending_.size() - pending_at_ < 2 && DecodeMore()) {
  }
  const size_t available = pending_.size() - pending_at_;
  if (available == 0) return 0;
  size_t n = std::min(size, available);
  const bool more = n < available;
  if (lone_cr_ends_lines_ && !more && !raw_done_ && n > 1 &&
      pending_[pending_at_ + n - 1] == '\r') {
    --n;
  }
  std::memcpy(buffer, pending_.data() + pending_at_, n);
  if (lone_cr_ends_lines_) {
    EndLinesAtLoneCr(buffer, n, n < available ? pending_[pending_at_ + n] : -1);
  }
  // The checked path counted its lines as it made them.
  if (encoding_ != Encoding::kUtf8) lines_ += CountLineFeeds(buffer, n);
  pending_at_ += n;
  return n;
}

bool DecodedSource::DecodeMore() {
  pending_.erase(0, pending_at_);
  pending_at_ = 0;
  const size_t had = pending_.size();
  if (encoding_ == Encoding::kUtf8) {
    // A small read: a block by the checked path, kept here.
    pending_.resize(had + kRawBlock);
    const size_t n = ReadUtf8(pending_.data() + had, kRawBlock);
    pending_.resize(had + n);
    return n > 0;
  }
  if (!raw_done_) {
    const size_t kept = raw_pending_.size();
    raw_pending_.resize(kept + kRawBlock);
    const size_t n = raw_.Read(raw_pending_.data() + kept, kRawBlock);
    raw_pending_.resize(kept + n);
    if (n == 0) raw_done_ = true;
  }
  if (table_) {
    const std::array<char32_t, 256>& table = *table_;
    for (size_t i = 0; i < raw_pending_.size(); ++i) {
      const auto byte = static_cast<unsigned char>(raw_pending_[i]);
      const char32_t c = table[byte];
      if (c == kNoCharacter) {
        throw BadRowError(DecodedLine(),
                          messages::UndefinedByteText(byte, EncodingName(encoding_)));
      }
      // Latin-1's C1 controls are no text: a table with such a byte is Windows "ANSI", whose
      // characters there (the euro sign, curly quotes, dashes) Latin-1 lacks.
      if (c >= 0x80 && c <= 0x9F) {
        throw BadRowError(DecodedLine(), messages::C1ControlText(byte, EncodingName(encoding_)));
      }
      // No code page makes a NUL byte text: it is UTF-16 or no text at all.
      if (byte == 0) {
        const size_t from = i - std::min<size_t>(i, 1);
        throw BadRowError(DecodedLine(),
                          messages::NulByteText(JudgeNul(raw_pending_.substr(from), from)));
      }
      PutUtf8(c);
    }
    offset_ += raw_pending_.size();
    raw_pending_.clear();
  } else {
    const bool little = encoding_ == Encoding::kUtf16Le;
    size_t i = 0;
    for (; i + 1 < raw_pending_.size(); i += 2) {
      const uint32_t b0 = static_cast<unsigned char>(raw_pending_[i]);
      const uint32_t b1 = static_cast<unsigned char>(raw_pending_[i + 1]);
      const uint32_t unit = little ? (b0 | b1 << 8) : (b1 | b0 << 8);
      // A surrogate without its other half is no character: two names that differ only there
      // must not both become U+FFFD and one vertex.
      if (high_surrogate_ != 0) {
        if (unit < 0xDC00 || unit > 0xDFFF) {
          throw BadRowError(DecodedLine(), messages::LoneSurrogateText(high_surrogate_, unit));
        }
        PutUtf8(0x10000 + ((high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00));
        high_surrogate_ = 0;
      } else if (unit >= 0xD800 && unit <= 0xDBFF) {
        high_surrogate_ = unit;
      } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        throw BadRowError(DecodedLine(), messages::LoneSurrogateText(0, unit));
      } else if (unit == 0) {
        throw BadRowError(DecodedLine(), messages::NulByteText(messages::NulKind::kBinary));
      } else {
        PutUtf8(unit);
      }
    }
    raw_pending_.erase(0, i);
    offset_ += i;
    if (raw_done_ && (high_surrogate_ != 0 || !raw_pending_.empty())) {
      // The end in the middle of a character: the file was cut short.
      const uint64_t size = offset_ + raw_pending_.size() + (had_mark_ ? 2 : 0);
      throw BadRowError(DecodedLine(), messages::TruncatedUtf16Text(size, high_surrogate_));
    }
  }
  return pending_.size() > had || !raw_done_;
}

void DecodedSource::PutUtf8(uint32_t c) {
  if (c < 0x80) {
    pending_ += static_cast<char>(c);
  } else if (c < 0x800) {
    pending_ += static_cast<char>(0xC0 | (c >> 6));
    pending_ += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    pending_ += static_cast<char>(0xE0 | (c >> 12));
    pending_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    pending_ += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    pending_ += static_cast<char>(0xF0 | (c >> 18));
    pending_ += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    pending_ += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    pending_ += static_cast<char>(0x80 | (c & 0x3F));
  }
}

void DecodedSource::EndLinesAtLoneCr(char* data, size_t size, int next) const {
  for (char* cr = static_cast<char*>(std::memchr(data, '\r', size)); cr != nullptr;) {
    const size_t at = static_cast<size_t>(cr - data);
    const int after = at + 1 < size ? data[at + 1] : next;
    if (after != '\n') *cr = '\n';
    cr = static_cast<char*>(std::memchr(cr + 1, '\r', size - at - 1));
  }
}

void DecodedSource::CheckUtf8(const char* data, size_t size) {
  for (size_t i = 0;;) {
    i += PlainTextLength(data + i, size - i);
    if (i == size) return;
    const auto lead = static_cast<unsigned char>(data[i]);
    if (lead == 0) NulByte(data, i, size);
    const size_t length = SequenceLength(lead);
    bool valid = length > 0 && i + length <= size;
    for (size_t k = 1; valid && k < length; ++k) {
      const auto c = static_cast<unsigned char>(data[i + k]);
      // The second byte's range rules out overlong forms, surrogates and what lies past U+10FFFF.
      const unsigned char low = k > 1 ? 0x80 : lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
      const unsigned char high = k > 1 ? 0xBF : lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
      valid = c >= low && c <= high;
    }
    if (!valid) {
      // The bytes shown: the faulty one and the non-ASCII ones right after it.
      std::string bytes(1, data[i]);
      for (size_t k = i + 1; k < size && k < i + 4 && (data[k] & 0x80) != 0; ++k) {
        bytes += data[k];
      }
      throw BadRowError(LineAt(data, i), messages::NotUtf8Text(bytes));
    }
    i += length;
  }
}

int64_t DecodedSource::LineAt(const char* data, size_t at) const {
  return lines_ + CountLineFeeds(data, at) + 1;
}

int64_t DecodedSource::DecodedLine() const {
  // Those handed out, those decoded but not handed out, and its own.
  int64_t line = lines_ + 1;
  for (size_t k = pending_at_; k < pending_.size(); ++k) {
    const bool lone_cr = lone_cr_ends_lines_ && pending_[k] == '\r' &&
                         (k + 1 == pending_.size() || pending_[k + 1] != '\n');
    if (pending_[k] == '\n' || lone_cr) ++line;
  }
  return line;
}

void DecodedSource::NulByte(const char* data, size_t at, size_t size) {
  const size_t from = at - std::min<size_t>(at, 1);
  std::string window(data + from, std::min(size - from, kJudgedBytes));
  window += head_;
  throw BadRowError(LineAt(data, at), messages::NulByteText(JudgeNul(std::move(window), from)));
}

messages::NulKind DecodedSource::JudgeNul(std::string window, size_t from) {
  // Text in UTF-16 has a NUL in every other byte: in the odd ones (by the offset in the file) for
  // little-endian ASCII characters, in the even ones for big-endian. The bytes from the one before
  // the first NUL on tell which, or that this is no text at all; the source gives more of them
  // when the window holds few.
  constexpr size_t kJudged = kJudgedBytes;
  if (window.size() > kJudged) window.resize(kJudged);
  while (window.size() < kJudged && !raw_done_) {
    char more[kJudged];
    const size_t n = raw_.Read(more, kJudged - window.size());
    if (n == 0) raw_done_ = true;
    window.append(more, n);
  }
  size_t odd = 0;
  size_t even = 0;
  for (size_t k = 0; k < window.size(); ++k) {
    if (window[k] != '\0') continue;
    if ((offset_ + from + k) % 2 == 1) {
      ++odd;
    } else {
      ++even;
    }
  }
  const size_t pairs = window.size() / 2;
  const auto only = [pairs](size_t nuls, size_t others) {
    return nuls * 4 >= pairs * 3 && others * 8 <= pairs;
  };
  return only(odd, even)   ? messages::NulKind::kUtf16Le
         : only(even, odd) ? messages::NulKind::kUtf16Be
                           : messages::NulKind::kBinary;
}

}  // namespace tabulink
