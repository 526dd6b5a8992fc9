// SPDX-License-Identifier: MIT
// Cutting a table into byte ranges that each begin at the start of a row, so that threads can read
// the rows of one range each and their results, taken in range order, are those of one reader
// that read the whole table.
//
// Under the line rule every LF ends a row, so a range begins after an LF. Under the CSV rule an LF
// inside quoted text belongs to the row, and only a scan from the table's start can tell quoted
// text from plain; the splitter gets that answer on many threads by letting each range record, for
// each state a range can begin in (at a row start, or inside quoted text), where its first row
// starts, where a byte 26 ends the data and the state it ends in, and chaining those records in
// range order. A table without a double quote skips that scan.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/byte_source.h"
#include "engine/scheduler.h"

namespace tabulink {

// The row rule that the ranges follow; the reader of the ranges must follow the same one.
enum class SplitRule {
  // Every LF ends a row (the strip and none quote rules). A byte 26 at a row's start ends the
  // data, and so does a second one within a line.
  kLines,
  // The CSV quote rule with a one-byte separator: a double quote at a field's start (after blanks)
  // opens quoted text, which holds LFs and ends at a quote that is not doubled. A byte 26 outside
  // quoted text ends the data.
  kCsv,
};

struct SplitRequest {
  SplitRule rule = SplitRule::kLines;
  char separator = ',';             // kCsv only
  uint64_t start = 0;               // a row start outside quoted text: after the header, or 0
  int64_t first_line = 1;           // the line at `start`, from 1
  uint64_t range_size = 16u << 20;  // about how long a range is; at least 1
};

// One range: the bytes [begin, end) of the source, beginning at a row start outside quoted text,
// whose first row begins on line `first_line` (every LF counted, as the reader counts them).
struct TableRange {
  uint64_t begin = 0;
  uint64_t end = 0;
  int64_t first_line = 1;
};

struct TableSplit {
  // In order, none empty, one after the other from the request's start up to `data_end`. The
  // last one holds the bytes that let its reader see the data end as a reader of the whole source
  // would: the byte 26 that ends it, the rest of its line under the line rule.
  std::vector<TableRange> ranges;
  uint64_t data_end = 0;
  // The line at `data_end`: the request's first line and every LF before data_end.
  int64_t end_line = 1;
  // Under the CSV rule, the line where the quoted text opened that runs up to the end of the data
  // (its field began there); 0 when every quoted text is closed.
  int64_t unclosed_quote_line = 0;
};

// Where the rows of a table begin when `top_lines` lines (each up to an LF) are skipped from
// `from`, and with `skip_header` also the first row after them that is not blank (as the row pass
// skips a header), and on which line. None when a byte 26 ends the data before, or no row is left.
struct DataStart {
  uint64_t offset = 0;
  int64_t line = 1;
};
std::optional<DataStart> FindDataStart(PositionalSource& source, uint64_t from, int64_t top_lines,
                                       bool skip_header, SplitRule rule, char separator);

// True when [start, size) of `source` holds a CR that no LF follows (a line end where lone CRs end
// lines), looked for on the threads of `scheduler`.
bool HasLoneCr(PositionalSource& source, uint64_t size, uint64_t start, const Scheduler& scheduler);

// Splits the `size` bytes of `source` from `request.start` on the threads of `scheduler`, which
// read it at once. Read errors surface as the scheduler carries them (the first in file order).
TableSplit SplitTable(PositionalSource& source, uint64_t size, const SplitRequest& request,
                      const Scheduler& scheduler);

}  // namespace tabulink
