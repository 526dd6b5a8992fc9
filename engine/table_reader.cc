// SPDX-License-Identifier: MIT
#include "engine/table_reader.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_scan.h"
#include "engine/messages.h"
#include "engine/run_error.h"

namespace tabulink {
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

TableReader::TableReader(ByteSource& source, Layout layout, size_t block_size, ReaderStart start)
    : layout_(std::move(layout)),
      in_(source, block_size, layout_.quotes == QuoteRule::kCsv),
      start_offset_(start.offset),
      next_line_(start.first_line),
      open_quote_(start.in_quotes && layout_.quotes == QuoteRule::kCsv) {
  layout_.max_fields = std::clamp<int64_t>(layout_.max_fields, 0, Fields::kMaxFields);
}

TableReader::~TableReader() = default;

TableReader::Row TableReader::Next(Fields& fields) {
  std::string_view row;
  in_buffer_ = true;
  row_line_ = next_line_;
  clean_row_ = false;
  row_before_quotes_ = {};
  if (layout_.separator.size() == 1 && ReadAndSplitPlainRow(fields, row)) {
    clean_row_ = !in_.has_quotes;
    ++next_line_;
    return IsBlank(row) ? Row::kBlank : Row::kFields;
  }
  if (layout_.quotes == QuoteRule::kCsv) return NextCsvRow(fields);
  if (AtEnd()) return Row::kEnd;
  row = ReadRow();
  ++next_line_;
  const bool blank = IsBlank(row);
  if (layout_.quotes == QuoteRule::kStrip && in_.has_quotes) {
    const std::string_view read = row;
    row = RemoveQuotes(row, unquoted_);
    in_buffer_ = row.data() == read.data();
    if (!in_buffer_) row_before_quotes_ = read;
  }
  SplitLine(row, layout_.separator, fields, layout_.max_fields);
  return blank ? Row::kBlank : Row::kFields;
}

void TableReader::Skip(int64_t count) {
  for (; count > 0 && !AtEnd(); --count) {
    ReadRow();
    ++next_line_;
  }
  // A row that starts in quoted text takes the CSV path, which the plain row's never is.
  if (open_quote_) in_.plain = false;
}

TableReader::Row TableReader::NextCsvRow(Fields& fields) {
  if (AtEnd()) return Row::kEnd;
  int64_t inner_lines = 0;
  bool end_of_data = false;
  bool quoted = true;
  bool clean = false;
  const size_t size = layout_.separator.size() == 1 && !open_quote_
                          ? FindCsvRowEndFast(inner_lines, end_of_data, quoted, clean)
                          : FindCsvRowEnd(inner_lines, end_of_data);
  const std::string_view bytes(in_.data + in_.pos, size);
  const bool blank = IsBlank(bytes);
  // The CR of a CR LF lies outside quoted text (the row ended at an LF outside it) and is dropped
  // like every CR there: the split need not copy the last field for it.
  size_t split_size = size;
  while (split_size > 0 && bytes[split_size - 1] == '\r') --split_size;
  if (quoted) {
    SplitCsvRow(split_size, fields);
  } else {
    SplitPlainCsvRow(bytes.substr(0, split_size), fields);
  }
  open_quote_ = false;
  clean_row_ = clean;
  in_.pos += size;
  if (end_of_data) {
    ended_ = true;
  } else if (in_.pos < in_.end) {
    ++in_.pos;  // the LF
  }
  next_line_ += 1 + inner_lines;
  return blank ? Row::kBlank : Row::kFields;
}

size_t TableReader::FindCsvRowEnd(int64_t& lines, bool& end_of_data) {
  const std::string_view separator = layout_.separator;
  enum class State {
    kFieldStart,
    kPlain,
    kQuoted,
    kQuoteInQuoted
  } state = open_quote_ ? State::kQuoted : State::kFieldStart;
  int64_t quote_line = row_line_;
  size_t off = 0;  // from in_.pos, which a refill moves with the bytes
  for (;;) {
    if (in_.pos + off == in_.end) {
      if (!Fill()) break;
      continue;
    }
    const char c = in_.data[in_.pos + off];
    if (state == State::kQuoted) {
      if (c == '"') state = State::kQuoteInQuoted;
      if (c == '\n') ++lines;
      ++off;
      continue;
    }
    if (state == State::kQuoteInQuoted) {
      if (c == '"') {  // "" stands for one quote
        state = State::kQuoted;
        ++off;
        continue;
      }
      state = State::kPlain;  // text after the closing quote
    }
    if (c == '\n') return off;
    if (c == kEndOfData) {
      end_of_data = true;
      return off;
    }
    if (!separator.empty() && c == separator[0]) {
      if (in_.end - (in_.pos + off) < separator.size() && Fill()) continue;
      if (in_.end - (in_.pos + off) >= separator.size() &&
          std::memcmp(in_.data + in_.pos + off, separator.data(), separator.size()) == 0) {
        state = State::kFieldStart;
        off += separator.size();
        continue;
      }
    }
    if (state == State::kFieldStart) {
      if (c == '"') {
        state = State::kQuoted;
        quote_line = row_line_ + lines;
      } else if (c != ' ' && c != '\t') {
        state = State::kPlain;
      }
    }
    ++off;
  }
  if (state == State::kQuoted) throw UnclosedQuoteError(quote_line);
  return off;
}

size_t TableReader::FindCsvRowEndFast(int64_t& lines, bool& end_of_data, bool& quoted,
                                      bool& clean) {
  const char separator = layout_.separator[0];
  quoted = false;
  clean = true;
  size_t off = 0;  // from in_.pos, which a refill moves with the bytes
  for (;;) {
    if (in_.pos + off == in_.end && !Fill()) return off;
    const char* const base = in_.data + in_.pos;
    const size_t avail = in_.end - in_.pos;
    // The first LF or quote from off.
    size_t hit = avail;
    ForEachByteOfTwo(base + off, avail - off, '\n', '"', [&](size_t at) {
      hit = off + at;
      return false;
    });
    if (in_.may_end_data) {
      if (const char* sub = FindByte(base + off, hit - off, kEndOfData)) {
        end_of_data = true;
        return static_cast<size_t>(sub - base);
      }
    }
    if (hit == avail) {
      off = avail;
      continue;
    }
    if (base[hit] == '\n') return hit;
    // A quote opens quoted text when only blanks lie between it and the field's start: the row's
    // start or a separator. (A separator before blanks cannot lie in quoted text: that would end
    // in a quote between them.)
    quoted = true;
    size_t p = hit;
    while (p > 0 && base[p - 1] != separator && (base[p - 1] == ' ' || base[p - 1] == '\t')) --p;
    off = hit + 1;
    if (p > 0 && base[p - 1] != separator) {
      clean = false;  // a quote in the text of a field
      continue;
    }
    // Quoted text: up to the quote that is not doubled, over any line ends and refills.
    const int64_t quote_line = row_line_ + lines;
    for (;;) {
      if (in_.pos + off == in_.end && !Fill()) throw UnclosedQuoteError(quote_line);
      const char* const from = in_.data + in_.pos + off;
      const size_t left = in_.end - in_.pos - off;
      const char* const close = FindByte(from, left, '"');
      const size_t span = close != nullptr ? static_cast<size_t>(close - from) : left;
      const int64_t breaks = CountLineFeeds(from, span);
      lines += breaks;
      if (breaks > 0 || (!in_.plain && std::memchr(from, '\r', span) != nullptr)) {
        clean = false;
      }
      off += span;
      if (close == nullptr) continue;
      ++off;  // the quote
      if (in_.pos + off == in_.end && !Fill()) return off;
      if (in_.data[in_.pos + off] != '"') break;  // it closed the text
      ++off;                                      // "" stands for one quote
      clean = false;
    }
  }
}

void TableReader::SplitPlainCsvRow(std::string_view row, Fields& fields) {
  const char separator = layout_.separator[0];
  const auto limit = static_cast<size_t>(layout_.max_fields);
  const bool has_cr = !in_.plain && std::memchr(row.data(), '\r', row.size()) != nullptr;
  if (has_cr) {
    unquoted_.clear();
    for (const char c : row) {
      if (c != '\r') unquoted_ += c;
    }
    row = unquoted_;
  }
  in_buffer_ = !has_cr;
  size_t count = 0;
  if (!row.empty() && limit > 0) {
    std::string_view* const out = fields.Room(std::min(limit, row.size() + 1));
    const char* const data = row.data();
    size_t start = 0;
    ForEachByte(data, row.size(), separator, [&](size_t at) {
      out[count++] = std::string_view(data + start, at - start);
      start = at + 1;
      return count < limit;
    });
    // What follows the last separator is a field, also when empty.
    if (count < limit) out[count++] = std::string_view(data + start, row.size() - start);
  }
  fields.SetCount(count);
}

void TableReader::SplitCsvRow(size_t size, Fields& fields) {
  const char* const row = in_.data + in_.pos;
  const std::string_view separator = layout_.separator;
  const auto limit = static_cast<size_t>(layout_.max_fields);
  const auto separator_at = [&](size_t from) {
    if (separator.empty()) return size;
    const size_t at = std::string_view(row, size).find(separator, from);
    return at == std::string_view::npos ? size : at;
  };
  // Appends row[from, to) to unquoted_ without its CRs.
  const auto copy_without_cr = [&](size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      if (row[k] != '\r') unquoted_ += row[k];
    }
  };
  unquoted_.clear();
  pieces_.clear();
  for (size_t i = 0; size > 0 && pieces_.size() < limit;) {
    // Blanks before an opening quote are dropped; a blank that is the separator ends the field.
    const std::string_view rest(row + i, size - i);
    // A reader that starts in quoted text starts in the first field's.
    const bool open = open_quote_ && i == 0;
    size_t j = i;
    while (!open && j < size && (row[j] == ' ' || row[j] == '\t') &&
           (separator.empty() || !rest.substr(j - i).starts_with(separator))) {
      ++j;
    }
    size_t end;
    if (open || (j < size && row[j] == '"')) {
      const size_t at = unquoted_.size();
      size_t k = open ? 0 : j + 1;
      for (;;) {
        const auto* quote = static_cast<const char*>(std::memchr(row + k, '"', size - k));
        const size_t upto = quote != nullptr ? static_cast<size_t>(quote - row) : size;
        unquoted_.append(row + k, upto - k);
        if (quote == nullptr) {
          k = size;
          break;
        }
        if (upto + 1 < size && row[upto + 1] == '"') {  // "" stands for one quote
          unquoted_ += '"';
          k = upto + 2;
          continue;
        }
        k = upto + 1;
        break;
      }
      end = separator_at(k);
      // Only blanks may follow the closing quote before the delimiter: other text means a quote
      // that was meant as text, and a guess at the cell would be a wrong name.
      for (size_t t = k; t < end; ++t) {
        if (row[t] != ' ' && row[t] != '\t' && row[t] != '\r') {
          throw BadRowError(row_line_ + std::count(row, row + t, '\n'),
                            messages::TextAfterQuoteText(std::string_view(row + j, end - j)));
        }
      }
      copy_without_cr(k, end);
      pieces_.push_back({true, at, unquoted_.size() - at});
    } else {
      end = separator_at(i);
      if (std::memchr(row + i, '\r', end - i) == nullptr) {
        pieces_.push_back({false, i, end - i});
      } else {
        const size_t at = unquoted_.size();
        copy_without_cr(i, end);
        pieces_.push_back({true, at, unquoted_.size() - at});
      }
    }
    if (end == size) break;
    i = end + separator.size();
  }
  std::string_view* const out = fields.Room(pieces_.size());
  in_buffer_ = true;
  for (size_t f = 0; f < pieces_.size(); ++f) {
    const Piece& piece = pieces_[f];
    in_buffer_ &= !piece.copied;
    out[f] = std::string_view((piece.copied ? unquoted_.data() : row) + piece.at, piece.size);
  }
  fields.SetCount(pieces_.size());
}

// A byte 26 ends the row, and a second 26 in the rest of the line ends the data; CRs are dropped.
size_t TableReader::CleanLine(char* line, size_t size) {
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

bool TableReader::Fill() {
  if (in_.source_done()) return false;
  BeforeBufferMove();
  return in_.Fill();
}

bool TableReader::AtEndAfterFill() {
  if (!Fill()) return true;
  if (in_.data[in_.pos] == kEndOfData) {
    ended_ = true;
    return true;
  }
  return false;
}

bool TableReader::ReadAndSplitPlainRow(Fields& fields, std::string_view& row) {
  if (!in_.plain || ended_) return false;
  if (in_.has_quotes && layout_.quotes != QuoteRule::kNone) return false;
  const char* const base = in_.data + in_.pos;
  const auto wanted = static_cast<size_t>(layout_.max_fields);
  std::string_view* const out = fields.Room(wanted);
  size_t count = 0;
  size_t start = 0;
  bool found = false;
  // By the CSV rule a separator at the row's end is followed by one more, empty, field.
  const bool csv = layout_.quotes == QuoteRule::kCsv;
  ForEachByteOfTwo(base, in_.end - in_.pos, '\n', layout_.separator[0], [&](size_t at) {
    if (base[at] == '\n') {
      if ((start < at || (csv && count > 0)) && count < wanted) {
        out[count++] = std::string_view(base + start, at - start);
      }
      row = std::string_view(base, at);
      in_.pos += at + 1;
      found = true;
      return false;
    }
    if (count < wanted) out[count++] = std::string_view(base + start, at - start);
    start = at + 1;
    return true;
  });
  if (found) fields.SetCount(count);
  return found;
}

std::string_view TableReader::ReadRow() {
  size_t searched = 0;  // bytes after in_.pos known to hold no LF
  size_t line_end;
  size_t next;
  for (;;) {
    const char* from = in_.data + in_.pos + searched;
    const char* lf = FindByte(from, in_.end - in_.pos - searched, '\n');
    if (lf != nullptr) {
      line_end = static_cast<size_t>(lf - in_.data);
      next = line_end + 1;
      break;
    }
    searched = in_.end - in_.pos;
    if (!Fill()) {
      line_end = in_.end;
      next = in_.end;
      break;
    }
  }
  char* line = in_.data + in_.pos;
  size_t size = line_end - in_.pos;
  in_.pos = next;
  if (!in_.plain) size = CleanLine(line, size);
  return {line, size};
}

int64_t TableReader::CountRows(ByteSource& source, size_t block_size) {
  const size_t size = std::max<size_t>(block_size, 1);
  PageBlock pages(size);
  char* const block = pages.get();
  int64_t rows = 0;
  bool at_row_start = true;
  bool skipping = false;  // in the rest of a line after a byte 26
  const auto line_end_or_sub = [](char c) { return c == '\n' || c == kEndOfData; };
  for (;;) {
    const size_t got = source.Read(block, size);
    if (got == 0) return rows;
    const char* p = block;
    const char* const end = p + got;
    const bool has_sub = std::memchr(p, kEndOfData, got) != nullptr;
    while (p < end) {
      if (skipping) {
        const char* stop = std::find_if(p, end, line_end_or_sub);
        if (stop == end) break;
        if (*stop == kEndOfData) return rows;
        skipping = false;
        at_row_start = true;
        p = stop + 1;
        continue;
      }
      if (!has_sub) {
        const bool ends_with_lf = end[-1] == '\n';
        rows += (at_row_start ? 1 : 0) + CountLineFeeds(p, static_cast<size_t>(end - p)) -
                (ends_with_lf ? 1 : 0);
        at_row_start = ends_with_lf;
        break;
      }
      if (at_row_start) {
        if (*p == kEndOfData) return rows;
        ++rows;
        at_row_start = false;
      }
      const char* stop = std::find_if(p, end, line_end_or_sub);
      if (stop == end) break;
      at_row_start = *stop == '\n';
      skipping = *stop != '\n';
      p = stop + 1;
    }
  }
}

}  // namespace tabulink
