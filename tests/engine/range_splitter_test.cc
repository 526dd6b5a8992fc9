// SPDX-License-Identifier: MIT
#include "engine/range_splitter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/run_error.h"
#include "engine/table_reader.h"
#include "tests/support/memory_source.h"

namespace tabulink {
namespace {

using testing::MemoryPositionalSource;
using testing::MemorySource;

// What a reader makes of some bytes: each row as "line:kind:field|field|...", the line of an
// unclosed quote (0: none), and the line of a row error (text after a closing quote; 0: none).
struct ReadOut {
  std::vector<std::string> rows;
  int64_t unclosed_line = 0;
  int64_t bad_line = 0;
  int64_t rows_counted = 0;
};

TableReader::Layout LayoutFor(SplitRule rule) {
  TableReader::Layout layout;
  layout.separator = ",";
  layout.quotes = rule == SplitRule::kCsv ? QuoteRule::kCsv : QuoteRule::kStrip;
  return layout;
}

// Reads `bytes`, whose first line is `first_line`, with a small block so that the reader's own
// boundaries fall everywhere too.
void ReadInto(std::string_view bytes, int64_t first_line, SplitRule rule, ReadOut& out) {
  MemorySource source(bytes);
  TableReader reader(source, LayoutFor(rule), 16);
  Fields fields;
  try {
    for (;;) {
      const TableReader::Row row = reader.Next(fields);
      if (row == TableReader::Row::kEnd) break;
      std::string text = std::to_string(first_line - 1 + reader.line()) +
                         (row == TableReader::Row::kBlank ? ":blank:" : ":row:");
      for (int64_t f = 1; f <= fields.count(); ++f) {
        text += fields[f];
        text += '|';
      }
      out.rows.push_back(std::move(text));
    }
  } catch (const RunError& error) {
    if (error.kind() == ErrorKind::kBadRow) {
      out.bad_line = first_line - 1 + error.line();
      return;
    }
    ASSERT_EQ(error.kind(), ErrorKind::kUnclosedQuote);
    out.unclosed_line = first_line - 1 + error.line();
  }
  if (rule == SplitRule::kLines) {
    MemorySource again(bytes);
    out.rows_counted = TableReader::CountRows(again);
  }
}

// Splits `data` after `start` and checks that the ranges, each read on its own from its first
// line, give what one reader of the whole gives: the same rows on the same lines, the same
// unclosed quote, and ranges that join without gaps.
void ExpectSplitReadsAsOne(const std::string& data, SplitRule rule, uint64_t start,
                           int64_t first_line, uint64_t range_size, int threads) {
  SCOPED_TRACE("range size " + std::to_string(range_size) + ", threads " + std::to_string(threads));
  ReadOut whole;
  ReadInto(std::string_view(data).substr(start), first_line, rule, whole);

  MemoryPositionalSource source(data);
  SplitRequest request;
  request.rule = rule;
  request.start = start;
  request.first_line = first_line;
  request.range_size = range_size;
  const TableSplit split = SplitTable(source, source.size(), request, Scheduler(threads));

  ReadOut parts;
  uint64_t at = start;
  for (const TableRange& range : split.ranges) {
    ASSERT_EQ(range.begin, at);
    ASSERT_LT(range.begin, range.end);
    ASSERT_EQ(parts.unclosed_line, 0) << "an unclosed quote before the last range";
    ReadOut part;
    ReadInto(std::string_view(data).substr(range.begin, range.end - range.begin), range.first_line,
             rule, part);
    parts.rows.insert(parts.rows.end(), part.rows.begin(), part.rows.end());
    parts.unclosed_line = part.unclosed_line;
    at = range.end;
    // A row error ends the reading where it lies, in whichever range.
    if (part.bad_line != 0) {
      parts.bad_line = part.bad_line;
      break;
    }
  }
  EXPECT_EQ(parts.bad_line, whole.bad_line);
  if (whole.bad_line != 0) {
    EXPECT_EQ(parts.rows, whole.rows);
    return;
  }
  EXPECT_EQ(at, split.data_end);
  EXPECT_LE(split.data_end, data.size());
  EXPECT_EQ(parts.rows, whole.rows);
  EXPECT_EQ(parts.unclosed_line, whole.unclosed_line);
  EXPECT_EQ(split.unclosed_quote_line, whole.unclosed_line);
  if (rule == SplitRule::kLines) {
    const bool open_row = split.data_end > start && data[split.data_end - 1] != '\n';
    EXPECT_EQ(split.end_line - first_line + (open_row ? 1 : 0), whole.rows_counted);
  }
}

struct SplitCase {
  const char* name;
  std::string data;
};

std::string Repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Cases where a range boundary can fall on every byte that matters: quotes, CR LF, bytes 26,
// empty rows, a row longer than many ranges.
const SplitCase kCases[] = {
    {"Empty", ""},
    {"PlainRows", "a,b\nc,d\ne,f\n"},
    {"NoFinalLineFeed", "a,b\nc,d"},
    {"CrLfRows", "a,b\r\nc,d\r\n\r\ne,f\r\n"},
    {"QuotesAcrossLines", "a,\"b\nc\",d\n\"x\n\ny\",z\nplain,row\n"},
    {"DoubledQuotes", "\"a\"\"b\",c\n\"\"\"\",\"\"\n\"x\"\"\n\"\"y\",z\n"},
    {"BlanksBeforeQuote", "a,  \"b\nc\"\n  \"d\ne\",f\n"},
    {"QuoteInsidePlainText", "a\"b,c\nd,e\"f\ng,h\n"},
    {"TextAfterClosingQuote", "\"a\"b\"c\nd\",e\n\"x\" \"y\nz\n"},
    {"UnclosedQuoteAtEnd", "a,b\nc,\"d\ne\nf,g\n"},
    {"UnclosedQuoteOverManyRanges", "a,b\n\"" + Repeat("x\ny,", 40)},
    {"EndOfDataInEveryLine", Repeat("a\x1a"
                                    "b,c\n",
                                    6) +
                                 "d,e\n"},
    {"EndOfDataAtRowStart",
     "a,b\nc,d\n\x1a"
     "e,f\ng,h\n"},
    {"SecondEndOfDataInLine",
     "a,b\nc\x1a"
     "d\x1a"
     "e\nf,g\n"},
    {"EndOfDataInQuotes",
     "a,\"b\x1a"
     "c\nd\",e\nf\x1a"
     "g,h\ni,j\n"},
    {"EndOfDataInLastRange", Repeat("a,b\n", 10) + "c\x1a"},
    {"EmptyRows", "\n\n\n\na,b\n\n\n"},
    {"OneHugeRow",
     "a," + std::string(3000, 'x') + "\nb,c\n\"" + std::string(2000, 'y') + "\n\",d\ne,f\n"},
    {"AllNamesDistinct", "a,b\nc,d\ne,f\ng,h\ni,j\nk,l\n"},
    {"OneNameOnly", Repeat("a,a\n", 12)},
};

class RangeSplitterTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RangeSplitterTest, RangesReadAsOneReader) {
  const std::string& data = GetParam().data;
  for (const SplitRule rule : {SplitRule::kLines, SplitRule::kCsv}) {
    SCOPED_TRACE(rule == SplitRule::kCsv ? "csv" : "lines");
    for (const uint64_t range_size : {1, 2, 3, 5, 7, 16, 64, 1 << 20}) {
      for (const int threads : {1, 2, 3, 7, 15}) {
        ExpectSplitReadsAsOne(data, rule, 0, 1, range_size, threads);
      }
    }
  }
}

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Cases, RangeSplitterTest, ::testing::ValuesIn(kCases));

// A header read before the split: the ranges begin after it, numbered from its next line.
TEST(RangeSplitter, StartsAfterAHeader) {
  const std::string data = "name,\"other\nname\"\na,\"b\nc\"\nd,e\n";
  const auto start = static_cast<uint64_t>(data.find("a,"));
  for (const uint64_t range_size : {1, 4, 100}) {
    ExpectSplitReadsAsOne(data, SplitRule::kCsv, start, 3, range_size, 3);
    ExpectSplitReadsAsOne(data, SplitRule::kLines, start, 3, range_size, 3);
  }
}

// Random tables over the bytes the rules care about, split at random sizes.
TEST(RangeSplitter, RandomTablesReadAsOneReader) {
  std::mt19937 random(19);
  const std::string alphabet = "ab,,\"\"\n\n\r \t\x1a";
  for (int round = 0; round < 400; ++round) {
    std::string data(random() % 80, ' ');
    for (char& c : data) {
      // Bytes 26 are rare, so that most tables have data after the first rows.
      c = alphabet[random() % (alphabet.size() - (random() % 8 == 0 ? 0 : 1))];
    }
    SCOPED_TRACE(::testing::PrintToString(data));
    const uint64_t range_size = 1 + random() % 12;
    const int threads = 1 + static_cast<int>(random() % 4);
    ExpectSplitReadsAsOne(data, SplitRule::kCsv, 0, 1, range_size, threads);
    ExpectSplitReadsAsOne(data, SplitRule::kLines, 0, 1, range_size, threads);
  }
}

// Blocks of the scan larger than a range and ranges larger than a block: a table of about 3 MB
// with quoted line breaks, split in ranges of 1 MB and of 100 KB.
TEST(RangeSplitter, LargeTable) {
  std::string data;
  for (int i = 0; data.size() < (3u << 20); ++i) {
    data += i % 97 == 0 ? "\"quoted\nname " + std::to_string(i) + "\",b\n"
                        : "name" + std::to_string(i % 1000) + ",x,1\n";
  }
  ExpectSplitReadsAsOne(data, SplitRule::kCsv, 0, 1, 1 << 20, 4);
  ExpectSplitReadsAsOne(data, SplitRule::kCsv, 0, 1, 100 << 10, 15);
  ExpectSplitReadsAsOne(data, SplitRule::kLines, 0, 1, 100 << 10, 15);
}

}  // namespace
}  // namespace tabulink
