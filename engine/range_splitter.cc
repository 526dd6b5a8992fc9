// SPDX-License-Identifier: MIT
#include "engine/range_splitter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "engine/byte_scan.h"
#include "engine/platform/page_memory.h"

namespace tabulink {
namespace {

constexpr uint64_t kNone = UINT64_MAX;
constexpr char kEndOfData = 26;
constexpr size_t kScanBlock = size_t{1} << 20;
// Row starts lie close after a nominal cut as a rule: the search for one reads less at first.
constexpr size_t kSnapBlock = size_t{64} << 10;

// Reads [begin, end) of `source` a block at a time into `buffer` and calls
// visit(bytes, size, offset) until it returns false.
template <class Visit>
void ForEachBlock(PositionalSource& source, uint64_t begin, uint64_t end, const PageBlock& buffer,
                  Visit&& visit) {
  while (begin < end) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(end - begin, buffer.size()));
    const size_t got = source.ReadAt(begin, buffer.get(), want);
    if (got == 0) return;
    if (!visit(static_cast<const char*>(buffer.get()), got, begin)) return;
    begin += got;
  }
}

int64_t CountLineFeedsIn(PositionalSource& source, uint64_t begin, uint64_t end,
                         const PageBlock& buffer) {
  int64_t lines = 0;
  ForEachBlock(source, begin, end, buffer, [&](const char* bytes, size_t size, uint64_t) {
    lines += CountLineFeeds(bytes, size);
    return true;
  });
  return lines;
}

// The first row start in [from, limit): the byte after the first LF at or after from - 1; kNone
// when there is none before limit.
uint64_t SnapToRowStart(PositionalSource& source, uint64_t from, uint64_t limit) {
  std::array<char, kSnapBlock> bytes;
  for (uint64_t at = from - 1; at + 1 < limit;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(limit - 1 - at, bytes.size()));
    const size_t got = source.ReadAt(at, bytes.data(), want);
    if (got == 0) return kNone;
    if (const void* lf = std::memchr(bytes.data(), '\n', got)) {
      return at + static_cast<uint64_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
    }
    at += got;
  }
  return kNone;
}

// What the line rule finds in one range: its LFs, and where a byte 26 ends the data (kNone: it
// does not): at a line that begins with it, or after the line that holds a second one.
struct LinesRecord {
  int64_t line_feeds = 0;
  uint64_t data_end = kNone;
};

LinesRecord ScanLines(PositionalSource& source, uint64_t begin, uint64_t end,
                      const PageBlock& buffer) {
  LinesRecord record;
  enum class Mode { kRows, kAfterEndOfRow, kToLineEnd } mode = Mode::kRows;
  bool after_line_feed = true;  // the range begins at a row start
  ForEachBlock(source, begin, end, buffer, [&](const char* bytes, size_t size, uint64_t offset) {
    record.line_feeds += CountLineFeeds(bytes, size);
    size_t i = 0;
    while (i < size) {
      if (mode == Mode::kRows) {
        const char* sub = FindByte(bytes + i, size - i, kEndOfData);
        if (sub == nullptr) break;
        const auto at = static_cast<size_t>(sub - bytes);
        if (at == 0 ? after_line_feed : bytes[at - 1] == '\n') {
          record.data_end = offset + at;
          return false;
        }
        mode = Mode::kAfterEndOfRow;  // the rest of the line is skipped, unless a second 26 ...
        i = at + 1;
      } else if (mode == Mode::kAfterEndOfRow) {
        const char* p = bytes + i;
        const char* const stop = bytes + size;
        while (p != stop && *p != '\n' && *p != kEndOfData) ++p;
        if (p == stop) break;
        i = static_cast<size_t>(p - bytes) + 1;
        mode = *p == '\n' ? Mode::kRows : Mode::kToLineEnd;
      } else {
        // ... which ends the data after this line: the reader still reads the line's row.
        const char* lf = FindByte(bytes + i, size - i, '\n');
        if (lf == nullptr) break;
        record.data_end = offset + static_cast<uint64_t>(lf - bytes) + 1;
        return false;
      }
    }
    after_line_feed = bytes[size - 1] == '\n';
    return true;
  });
  if (record.data_end == kNone && mode == Mode::kToLineEnd) record.data_end = end;
  return record;
}

// The CSV state machine over one range from one starting state, as the reader runs it.
class CsvWalk {
 public:
  enum class State : uint8_t { kFieldStart, kPlain, kQuoted, kQuoteInQuoted };

  CsvWalk(State state, char separator) : state_(state), separator_(separator) {
    stops_.fill(false);
    stops_['\n'] = true;
    stops_[static_cast<unsigned char>(kEndOfData)] = true;
    stops_[static_cast<unsigned char>(separator)] = true;
  }

  bool done() const { return data_end_ != kNone; }
  State state() const { return state_; }
  uint64_t first_row_start() const { return first_row_start_; }
  uint64_t data_end() const { return data_end_; }
  uint64_t open_quote() const { return open_quote_; }

  // The next block of the range; `has_quote` says whether it holds a double quote.
  void Feed(const char* bytes, size_t size, uint64_t offset, bool has_quote) {
    if (done()) return;
    if (!has_quote) return FeedWithoutQuotes(bytes, size, offset);
    size_t i = 0;
    while (i < size) {
      if (state_ == State::kQuoted) {
        const char* quote = FindByte(bytes + i, size - i, '"');
        if (quote == nullptr) return;
        i = static_cast<size_t>(quote - bytes) + 1;
        state_ = State::kQuoteInQuoted;
        continue;
      }
      if (state_ == State::kQuoteInQuoted) {
        if (bytes[i] == '"') {  // "" stands for one quote
          state_ = State::kQuoted;
          ++i;
          continue;
        }
        state_ = State::kPlain;  // text after the closing quote
      }
      if (state_ == State::kPlain) {
        while (i < size && !stops_[static_cast<unsigned char>(bytes[i])]) ++i;
        if (i == size) return;
      }
      const char c = bytes[i];
      if (c == '\n') {
        state_ = State::kFieldStart;
        ++i;
        if (first_row_start_ == kNone) first_row_start_ = offset + i;
        continue;
      }
      if (c == kEndOfData) {
        data_end_ = offset + i;
        return;
      }
      if (c == separator_) {
        state_ = State::kFieldStart;
      } else if (state_ == State::kFieldStart) {
        if (c == '"') {
          state_ = State::kQuoted;
          open_quote_ = offset + i;
        } else if (c != ' ' && c != '\t') {
          state_ = State::kPlain;
        }
      }
      ++i;
    }
  }

 private:
  // A block without a double quote: quoted text goes on through all of it; outside quoted text
  // only the first LF, the first byte 26 and the state at the block's end matter.
  void FeedWithoutQuotes(const char* bytes, size_t size, uint64_t offset) {
    if (state_ == State::kQuoted) return;
    const char* const sub = FindByte(bytes, size, kEndOfData);
    const size_t stop = sub != nullptr ? static_cast<size_t>(sub - bytes) : size;
    if (first_row_start_ == kNone) {
      if (const char* lf = FindByte(bytes, stop, '\n')) {
        first_row_start_ = offset + static_cast<uint64_t>(lf - bytes) + 1;
      }
    }
    if (sub != nullptr) {
      data_end_ = offset + stop;
      return;
    }
    // The blanks at the block's end keep a field's start; anything else before them decides.
    size_t p = size;
    while (p > 0 && bytes[p - 1] != separator_ && (bytes[p - 1] == ' ' || bytes[p - 1] == '\t')) {
      --p;
    }
    if (p == 0) {
      if (state_ == State::kQuoteInQuoted) state_ = State::kPlain;
    } else {
      const char c = bytes[p - 1];
      state_ = c == '\n' || c == separator_ ? State::kFieldStart : State::kPlain;
    }
  }

  State state_;
  char separator_;
  std::array<bool, 256> stops_;
  uint64_t first_row_start_ = kNone;
  uint64_t data_end_ = kNone;
  uint64_t open_quote_ = kNone;
};

// What one range gives under the CSV rule, for each state it may begin in: entered at a row start
// ([0]) or inside quoted text ([1]).
struct CsvRecord {
  int64_t line_feeds = 0;
  struct Walk {
    uint64_t first_row_start = kNone;  // the first row start after the range's begin
    uint64_t data_end = kNone;         // the byte 26 that ends the data
    uint64_t open_quote = kNone;       // the last quote that opened quoted text
    bool ends_quoted = false;          // the range ends inside quoted text
  } from[2];
};

CsvRecord ScanCsv(PositionalSource& source, uint64_t begin, uint64_t end, char separator,
                  const PageBlock& buffer) {
  CsvRecord record;
  CsvWalk walks[2] = {CsvWalk(CsvWalk::State::kFieldStart, separator),
                      CsvWalk(CsvWalk::State::kQuoted, separator)};
  ForEachBlock(source, begin, end, buffer, [&](const char* bytes, size_t size, uint64_t offset) {
    record.line_feeds += CountLineFeeds(bytes, size);
    const bool has_quote = std::memchr(bytes, '"', size) != nullptr;
    for (CsvWalk& walk : walks) walk.Feed(bytes, size, offset, has_quote);
    return true;
  });
  for (int s = 0; s < 2; ++s) {
    record.from[s] = {walks[s].first_row_start(), walks[s].data_end(), walks[s].open_quote(),
                      !walks[s].done() && walks[s].state() == CsvWalk::State::kQuoted};
  }
  return record;
}

}  // namespace

bool HasLoneCr(PositionalSource& source, uint64_t size, uint64_t start,
               const Scheduler& scheduler) {
  if (start >= size) return false;
  const auto count = static_cast<size_t>((size - start + kScanBlock - 1) / kScanBlock);
  std::atomic<bool> found{false};
  // A buffer a thread, kept from block to block; one byte more, for the byte after a CR at the
  // block's end.
  std::vector<PageBlock> buffers(scheduler.Workers(count));
  scheduler.RunOnWorkers(count, [&](size_t k, size_t worker) {
    if (found.load(std::memory_order_relaxed)) return;
    const uint64_t begin = start + k * kScanBlock;
    const uint64_t end = std::min<uint64_t>(begin + kScanBlock, size);
    if (buffers[worker].size() == 0) buffers[worker] = PageBlock(kScanBlock + 1);
    char* const bytes = buffers[worker].get();
    const size_t want = static_cast<size_t>(end - begin) + 1;
    size_t got = 0;
    while (got < want) {
      const size_t n = source.ReadAt(begin + got, bytes + got, want - got);
      if (n == 0) break;
      got += n;
    }
    const size_t own = std::min<size_t>(got, static_cast<size_t>(end - begin));
    for (const char* p = bytes;
         (p = FindByte(p, own - static_cast<size_t>(p - bytes), '\r')) != nullptr; ++p) {
      const auto at = static_cast<size_t>(p - bytes);
      if (at + 1 >= got || bytes[at + 1] != '\n') {
        found.store(true, std::memory_order_relaxed);
        return;
      }
    }
  });
  return found.load();
}

std::optional<DataStart> FindDataStart(PositionalSource& source, uint64_t from, int64_t top_lines,
                                       bool skip_header, SplitRule rule, char separator) {
  DataStart start{from, 1};
  if (top_lines <= 0 && !skip_header) return start;
  enum class State { kFieldStart, kPlain, kQuoted, kQuoteInQuoted } state = State::kFieldStart;
  bool blank = true;
  std::array<char, kSnapBlock> bytes;
  for (uint64_t at = from;;) {
    const size_t got = source.ReadAt(at, bytes.data(), bytes.size());
    if (got == 0) return std::nullopt;
    for (size_t i = 0; i < got; ++i) {
      const char c = bytes[i];
      if (c == '\n') ++start.line;
      if (top_lines > 0) {
        if (c == kEndOfData) return std::nullopt;
        if (c == '\n' && --top_lines == 0) {
          start.offset = at + i + 1;
          if (!skip_header) return start;
        }
        continue;
      }
      // The header: rows up to the first that is not blank, by the rule's row ends.
      if (state == State::kQuoted) {
        if (c == '"') state = State::kQuoteInQuoted;
        continue;
      }
      if (state == State::kQuoteInQuoted) {
        if (c == '"') {
          state = State::kQuoted;
          continue;
        }
        state = State::kPlain;
      }
      if (c == kEndOfData) return std::nullopt;
      if (c == '\n') {
        if (!blank) {
          start.offset = at + i + 1;
          return start;
        }
        state = State::kFieldStart;
        continue;
      }
      if (static_cast<unsigned char>(c) > ' ') blank = false;
      if (rule != SplitRule::kCsv) continue;
      if (c == separator) {
        state = State::kFieldStart;
      } else if (state == State::kFieldStart) {
        if (c == '"') {
          state = State::kQuoted;
        } else if (c != ' ' && c != '\t') {
          state = State::kPlain;
        }
      }
    }
    at += got;
  }
}

TableSplit SplitTable(PositionalSource& source, uint64_t size, const SplitRequest& request,
                      const Scheduler& scheduler) {
  TableSplit split;
  split.data_end = std::max(request.start, size);
  split.end_line = request.first_line;
  if (request.start >= size) return split;
  const uint64_t range_size = std::max<uint64_t>(request.range_size, 1);
  const auto nominal = static_cast<size_t>((size - request.start + range_size - 1) / range_size);

  // The row starts nearest after every nominal cut (none where a row spans the whole of it).
  std::vector<uint64_t> snapped(nominal, kNone);
  snapped[0] = request.start;
  scheduler.Run(nominal - 1, [&](size_t i) {
    const uint64_t from = request.start + (i + 1) * range_size;
    snapped[i + 1] = SnapToRowStart(source, from, std::min(from + range_size, size));
  });
  std::vector<uint64_t> begins;
  for (const uint64_t at : snapped) {
    if (at != kNone && at < size) begins.push_back(at);
  }
  const size_t count = begins.size();
  const auto end_of = [&](size_t k) { return k + 1 < count ? begins[k + 1] : size; };

  std::vector<int64_t> line_feeds(count);
  std::vector<uint64_t> cuts;  // the ranges' begins, before the data's end
  std::vector<int64_t> cut_lines;
  uint64_t data_end = size;
  int64_t line_total = request.first_line;  // the line after every range that was chained
  const auto buffer_size = static_cast<size_t>(std::min<uint64_t>(kScanBlock, range_size + 1));
  if (request.rule == SplitRule::kLines) {
    std::vector<LinesRecord> records(count);
    std::vector<PageBlock> buffers(scheduler.Workers(count));
    scheduler.RunOnWorkers(count, [&](size_t k, size_t worker) {
      if (buffers[worker].size() == 0) buffers[worker] = PageBlock(buffer_size);
      records[k] = ScanLines(source, begins[k], end_of(k), buffers[worker]);
    });
    int64_t line = request.first_line;
    for (size_t k = 0; k < count; ++k) {
      cuts.push_back(begins[k]);
      cut_lines.push_back(line);
      line += records[k].line_feeds;
      if (records[k].data_end != kNone) {
        data_end = records[k].data_end;
        break;
      }
    }
    line_total = line;
  } else {
    std::vector<CsvRecord> records(count);
    std::vector<PageBlock> buffers(scheduler.Workers(count));
    scheduler.RunOnWorkers(count, [&](size_t k, size_t worker) {
      if (buffers[worker].size() == 0) buffers[worker] = PageBlock(buffer_size);
      records[k] = ScanCsv(source, begins[k], end_of(k), request.separator, buffers[worker]);
    });
    const PageBlock buffer(buffer_size);
    int64_t line = request.first_line;
    bool quoted = false;  // the state the next range begins in
    std::vector<bool> entered_quoted(count, false);
    size_t last = 0;
    for (size_t k = 0; k < count; ++k) {
      entered_quoted[k] = quoted;
      const CsvRecord::Walk& walk = records[k].from[quoted ? 1 : 0];
      last = k;
      if (!quoted) {
        cuts.push_back(begins[k]);
        cut_lines.push_back(line);
      } else if (walk.first_row_start != kNone &&
                 (walk.data_end == kNone || walk.first_row_start <= walk.data_end)) {
        cuts.push_back(walk.first_row_start);
        cut_lines.push_back(line +
                            CountLineFeedsIn(source, begins[k], walk.first_row_start, buffer));
      }
      line += records[k].line_feeds;
      if (walk.data_end != kNone) {
        data_end = walk.data_end + 1;  // the reader sees the byte 26 itself
        break;
      }
      quoted = walk.ends_quoted;
    }
    line_total = line;
    if (quoted && data_end == size) {
      // The quoted text that runs to the end opened in the last range that opened one.
      int64_t lines_before = line;
      for (size_t k = last + 1; k-- > 0;) {
        lines_before -= records[k].line_feeds;
        const CsvRecord::Walk& walk = records[k].from[entered_quoted[k] ? 1 : 0];
        if (walk.open_quote == kNone) continue;
        split.unclosed_quote_line =
            lines_before + CountLineFeedsIn(source, begins[k], walk.open_quote, buffer);
        break;
      }
    }
  }
  split.data_end = data_end;
  split.end_line = data_end == size || cuts.empty()
                       ? line_total
                       : cut_lines.back() + CountLineFeedsIn(source, cuts.back(), data_end,
                                                             PageBlock(buffer_size));
  for (size_t i = 0; i < cuts.size(); ++i) {
    const uint64_t end = i + 1 < cuts.size() ? cuts[i + 1] : data_end;
    if (end > cuts[i]) split.ranges.push_back({cuts[i], end, cut_lines[i]});
  }
  return split;
}

}  // namespace tabulink
