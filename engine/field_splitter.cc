#include "engine/field_splitter.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_scan.h"
#include "engine/platform/page_memory.h"

namespace tabulink {
namespace {

constexpr char kEndOfData = 26;  // the counting pass's; RowReader has the same

// Below this size the unread rest of a block is scanned again after a refill; above it (a very long
// row) its earlier scan result is kept, so a long row is not scanned over and over.
constexpr size_t kRescanLimit = 4096;

}  // namespace

// A byte 26 ends the row, and a second 26 in the rest of the line ends the data; CRs are dropped.
size_t RowReader::CleanLine(char* line, size_t size) {
  if (const void* sub = std::memchr(line, kEndOfData, size)) {
    const size_t at = static_cast<size_t>(static_cast<const char*>(sub) - line);
    if (std::memchr(line + at + 1, kEndOfData, size - at - 1) != nullptr) ended_ = true;
    size = at;
  }
  char* out = static_cast<char*>(std::memchr(line, '\r', size));
  if (out == nullptr) return size;
  for (const char* in = out; in != line + size; ++in) {
    if (*in != '\r') *out++ = *in;
  }
  return static_cast<size_t>(out - line);
}

RowReader::RowReader(ByteSource& source, size_t block_size)
    : source_(source),
      buffer_(nullptr),
      lead_((std::max<size_t>(block_size, 1) + 4095) / 4096 * 4096),
      block_size_(std::max<size_t>(block_size, 1)) {
  buffer_ = static_cast<char*>(AllocatePages(lead_ + block_size_));
  pos_ = end_ = lead_;
}

RowReader::~RowReader() { FreePages(buffer_, lead_ + block_size_); }

bool RowReader::Fill() {
  if (source_done_) return false;
  lf_for_ = SIZE_MAX;
  const size_t carry = end_ - pos_;
  if (carry > lead_) {
    size_t lead = lead_;
    while (lead < carry) lead *= 2;
    auto* bigger = static_cast<char*>(AllocatePages(lead + block_size_));
    std::memcpy(bigger + lead - carry, buffer_ + pos_, carry);
    FreePages(buffer_, lead_ + block_size_);
    buffer_ = bigger;
    lead_ = lead;
  } else if (carry > 0) {
    std::memmove(buffer_ + lead_ - carry, buffer_ + pos_, carry);
  }
  pos_ = lead_ - carry;
  end_ = lead_;
  const size_t got = source_.Read(buffer_ + end_, block_size_);
  if (got == 0) {
    source_done_ = true;
    return false;
  }
  ByteScan scan = ScanBytes(buffer_ + end_, got);
  if (carry > 0 && carry <= kRescanLimit) {
    const ByteScan old = ScanBytes(buffer_ + pos_, carry);
    scan.has_cr_or_eof |= old.has_cr_or_eof;
    scan.has_quote |= old.has_quote;
  } else if (carry > 0) {
    scan.has_cr_or_eof |= !block_is_plain_;
    scan.has_quote |= block_has_quotes_;
  }
  block_is_plain_ = !scan.has_cr_or_eof;
  block_has_quotes_ = scan.has_quote;
  end_ += got;
  return true;
}

bool RowReader::AtEndAfterFill() {
  if (!Fill()) return true;
  if (buffer_[pos_] == kEndOfData) {
    ended_ = true;
    return true;
  }
  return false;
}

bool RowReader::NextRowInBuffer() {
  if (ended_) return true;
  if (pos_ == end_) return source_done_;
  if (buffer_[pos_] == kEndOfData) return true;
  if (lf_for_ == pos_) return true;
  const char* lf = FindByte(buffer_ + pos_, end_ - pos_, '\n');
  if (lf == nullptr) return source_done_;
  lf_for_ = pos_;
  lf_at_ = static_cast<size_t>(lf - buffer_);
  return true;
}

bool RowReader::ReadAndSplitPlainRow(char separator, Fields& fields, int64_t max_fields,
                                     std::string_view& row) {
#if defined(__SSE2__)
  if (!block_is_plain_ || block_has_quotes_ || ended_ || lf_for_ == pos_) return false;
  const char* const base = buffer_ + pos_;
  const size_t avail = end_ - pos_;
  const auto wanted = static_cast<size_t>(max_fields);
  if (fields.fields_.size() < wanted)
    fields.fields_.resize(std::max(wanted, fields.fields_.size() * 2));
  std::string_view* const out = fields.fields_.data();
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i sep = _mm_set1_epi8(separator);
  size_t count = 0;
  size_t start = 0;
  // Whole 16-byte steps only, so nothing past end_ is read; a row that reaches into the last
  // partial step of the buffer is left to the general path.
  for (size_t i = 0; i + 16 <= avail; i += 16) {
    __m128i v;
    std::memcpy(&v, base + i, sizeof v);
    auto mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, sep))));
    for (; mask != 0; mask &= mask - 1) {
      const size_t at = i + static_cast<unsigned>(__builtin_ctz(mask));
      if (base[at] == '\n') {
        if (start < at && count < wanted) out[count++] = std::string_view(base + start, at - start);
        fields.count_ = static_cast<int64_t>(count);
        row = std::string_view(base, at);
        pos_ += at + 1;
        return true;
      }
      if (count < wanted) out[count++] = std::string_view(base + start, at - start);
      start = at + 1;
    }
  }
#else
  (void)separator;
  (void)fields;
  (void)max_fields;
  (void)row;
#endif
  return false;
}

std::string_view RowReader::ReadRowSlow() {
  if (AtEnd()) return {};
  size_t searched = 0;  // bytes after pos_ known to hold no LF
  size_t line_end;
  size_t next;
  if (lf_for_ == pos_) {
    line_end = lf_at_;
    next = line_end + 1;
  } else {
    for (;;) {
      const char* from = buffer_ + pos_ + searched;
      const char* lf = FindByte(from, end_ - pos_ - searched, '\n');
      if (lf != nullptr) {
        line_end = static_cast<size_t>(lf - buffer_);
        next = line_end + 1;
        break;
      }
      searched = end_ - pos_;
      if (!Fill()) {
        line_end = end_;
        next = end_;
        break;
      }
    }
  }
  char* line = buffer_ + pos_;
  size_t size = line_end - pos_;
  pos_ = next;
  if (!block_is_plain_) size = CleanLine(line, size);
  return {line, size};
}

int64_t CountRows(ByteSource& source, size_t block_size) {
  PageBlock block(block_size);
  int64_t rows = 0;
  bool at_row_start = true;
  bool skipping = false;  // in the rest of a line after a byte 26
  for (;;) {
    const size_t got = source.Read(block.get(), block_size);
    if (got == 0) return rows;
    const char* p = block.get();
    const char* const end = p + got;
    const bool has_sub = std::memchr(p, kEndOfData, got) != nullptr;
    while (p < end) {
      if (skipping) {
        const char* stop =
            std::find_if(p, end, [](char c) { return c == '\n' || c == kEndOfData; });
        if (stop == end) {
          p = end;
          break;
        }
        if (*stop == kEndOfData) return rows;
        skipping = false;
        at_row_start = true;
        p = stop + 1;
        continue;
      }
      if (!has_sub) {
        const size_t size = static_cast<size_t>(end - p);
        const bool ends_with_lf = end[-1] == '\n';
        rows += (at_row_start ? 1 : 0) + CountLineFeeds(p, size) - (ends_with_lf ? 1 : 0);
        at_row_start = ends_with_lf;
        p = end;
        break;
      }
      if (at_row_start) {
        if (*p == kEndOfData) return rows;
        ++rows;
        at_row_start = false;
      }
      const char* stop = std::find_if(p, end, [](char c) { return c == '\n' || c == kEndOfData; });
      if (stop == end) {
        p = end;
      } else if (*stop == '\n') {
        at_row_start = true;
        p = stop + 1;
      } else {
        skipping = true;
        p = stop + 1;
      }
    }
  }
}

std::string_view Trim(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

std::string_view RemoveQuotes(std::string_view row, std::string& scratch) {
  // Removing the double quotes and then the apostrophes leaves the same text as removing both in
  // one pass: every other byte keeps its place in the order.
  bool any = false;
  size_t start = 0;
  ForEachQuote(row.data(), row.size(), [&](size_t at) {
    if (!any) {
      scratch.clear();
      any = true;
    }
    scratch.append(row.data() + start, at - start);
    start = at + 1;
  });
  if (!any) return row;
  scratch.append(row.data() + start, row.size() - start);
  return scratch;
}

int64_t SplitLine(std::string_view row, std::string_view separator, Fields& fields,
                  int64_t max_fields) {
  fields.count_ = 0;
  const int64_t limit = std::clamp<int64_t>(max_fields, 0, Fields::kMaxFields);
  if (limit == 0) return 0;
  if (separator.empty()) {
    if (!row.empty()) fields.Add(row);
    return fields.count_;
  }
  if (separator.size() == 1) {
    // One pass: every separator ends a field; what follows the last one is a field unless empty.
    // The storage is made large enough first (it only grows), so fields are written into place.
    const size_t room = std::min(static_cast<size_t>(limit), row.size() + 1);
    if (fields.fields_.size() < room)
      fields.fields_.resize(std::max(room, fields.fields_.size() * 2));
    std::string_view* const out = fields.fields_.data();
    const char* const data = row.data();
    const auto wanted = static_cast<size_t>(limit);
    size_t count = 0;
    size_t start = 0;
    ForEachByte(data, row.size(), separator[0], [&](size_t at) {
      out[count++] = std::string_view(data + start, at - start);
      start = at + 1;
      return count < wanted;
    });
    if (start < row.size() && count < wanted) {
      out[count++] = std::string_view(data + start, row.size() - start);
    }
    fields.count_ = static_cast<int64_t>(count);
    return fields.count_;
  }
  while (!row.empty() && fields.count_ < limit) {
    const size_t at = row.find(separator);
    if (at == std::string_view::npos) {
      fields.Add(row);
      break;
    }
    fields.Add(row.substr(0, at));
    row.remove_prefix(at + separator.size());
  }
  return fields.count_;
}

std::string_view SeparatorFromWord(std::string_view word) {
  if (word == "comma") return ",";
  if (word == "semicolon") return ";";
  if (word == "blank") return " ";
  return "\t";
}

std::string_view SeparatorFromChoice(SeparatorChoice choice, std::string_view other_text) {
  switch (choice) {
    case SeparatorChoice::kComma:
      return ",";
    case SeparatorChoice::kSemicolon:
      return ";";
    case SeparatorChoice::kBlank:
      return " ";
    case SeparatorChoice::kOther:
      return Trim(other_text);
    case SeparatorChoice::kTab:
    case SeparatorChoice::kNone:
      break;
  }
  return "\t";
}

}  // namespace tabulink
