// SPDX-License-Identifier: MIT
#include "engine/table_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/run_error.h"
#include "engine/text_sources.h"
#include "tests/support/memory_source.h"
#include "tests/support/reference.h"

namespace tabulink {
namespace {

using testing::MemorySource;
using Strings = std::vector<std::string>;

// The rows of `data` as the reader delivers them: with the default separator LF, which never
// occurs inside a row, each row is its one field.
Strings ReadAll(const std::string& data, size_t step, size_t block, std::string separator = "\n") {
  MemorySource source(data, step);
  TableReader::Layout layout;
  layout.separator = std::move(separator);
  TableReader reader(source, layout, block);
  Fields fields;
  Strings rows;
  while (reader.Next(fields) != TableReader::Row::kEnd) {
    rows.emplace_back(fields.count() == 0 ? std::string_view() : fields[1]);
  }
  EXPECT_EQ(reader.Next(fields), TableReader::Row::kEnd);
  return rows;
}

struct RowCase {
  std::string name;
  std::string data;
  Strings rows;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class TableReaderRows : public ::testing::TestWithParam<RowCase> {};

// Every case is read in pieces of 1, 2, 3, 7 and many bytes, with a tiny block size, so that line
// ends, CR LF pairs and bytes 26 fall on every boundary. A separator that never occurs in a row
// (LF) keeps each row whole as its one field.
TEST_P(TableReaderRows, ReadsRowsAndCountsThem) {
  const RowCase& c = GetParam();
  for (size_t step : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{1} << 20}) {
    SCOPED_TRACE("step " + std::to_string(step));
    EXPECT_EQ(ReadAll(c.data, step, 4), c.rows);
    MemorySource again(c.data, step);
    EXPECT_EQ(TableReader::CountRows(again, 4), static_cast<int64_t>(c.rows.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TableReaderRows,
    ::testing::Values(RowCase{"CrLfNoFinalEnd", "a;b\r\nc;d", {"a;b", "c;d"}},
                      RowCase{"CrLfFinalEnd", "a;b\r\nc;d\r\n", {"a;b", "c;d"}},
                      RowCase{"TwoFinalEnds", "a;b\r\nc;d\r\n\r\n", {"a;b", "c;d", ""}},
                      RowCase{"CrOnlyIsOneRow", "a\rb\rc\r", {"abc"}}, RowCase{"Empty", "", {}},
                      RowCase{"StartsWithEof",
                              "\x1a"
                              "a\nb",
                              {}},
                      RowCase{"OnlyCrLf", "\r\n", {""}},
                      RowCase{"EofInsideRow",
                              "ab\x1a"
                              "cd\nef",
                              {"ab", "ef"}},
                      RowCase{"SecondEofWhileSkipping",
                              "ab\x1a"
                              "c\x1a"
                              "d\nef",
                              {"ab"}},
                      RowCase{"EofAtRowStart",
                              "ab\n\x1a"
                              "cd\n",
                              {"ab"}},
                      RowCase{"CrBeforeEof",
                              "\r\x1a"
                              "x\nyz",
                              {"", "yz"}},
                      RowCase{"LongRow",
                              std::string(100, 'x') + "\n" + std::string(50, 'y'),
                              {std::string(100, 'x'), std::string(50, 'y')}},
                      RowCase{"ZeroBytesKept",
                              std::string("a\0b\n\0", 5),
                              {std::string("a\0b", 3), std::string("\0", 1)}},
                      RowCase{"BlankLines", "\n\n \n", {"", "", " "}},
                      RowCase{"QuotesRemoved",
                              "\"New York\";'Paris'\nO'Brien\n\"\"''\n",
                              {"New York;Paris", "OBrien", ""}}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(RemoveQuotesTest, DropsDoubleQuotesAndApostrophes) {
  std::string scratch;
  EXPECT_EQ(RemoveQuotes("\"New York\";'Paris'", scratch), "New York;Paris");
  EXPECT_EQ(RemoveQuotes("\"a;b\";c", scratch), "a;b;c");
  EXPECT_EQ(RemoveQuotes("O'Brien", scratch), "OBrien");
  EXPECT_EQ(RemoveQuotes("\"\"''", scratch), "");
  const std::string_view plain = "plain";
  EXPECT_EQ(RemoveQuotes(plain, scratch).data(), plain.data());
}

TEST(TableReaderTest, BlankRowsAreSaidSoAndStillSplit) {
  MemorySource source("a;b\n \t\n\"\"\n;\n");
  TableReader::Layout layout;
  layout.separator = ";";
  TableReader reader(source, layout);
  Fields fields;
  EXPECT_EQ(reader.Next(fields), TableReader::Row::kFields);
  EXPECT_EQ(reader.Next(fields), TableReader::Row::kBlank);
  EXPECT_EQ(fields.count(), 1);
  EXPECT_EQ(fields[1], " \t");
  // Quotes are no blanks, though nothing is left of them.
  EXPECT_EQ(reader.Next(fields), TableReader::Row::kFields);
  EXPECT_EQ(fields.count(), 0);
  EXPECT_EQ(reader.Next(fields), TableReader::Row::kFields);
  EXPECT_EQ(reader.Next(fields), TableReader::Row::kEnd);
}

TEST(TableReaderTest, SkipReadsRowsWithoutSplittingThem) {
  MemorySource source("h1,h2\r\n\nx,y\n");
  TableReader::Layout layout;
  layout.separator = ",";
  TableReader reader(source, layout);
  reader.Skip(2);
  Fields fields;
  ASSERT_EQ(reader.Next(fields), TableReader::Row::kFields);
  EXPECT_EQ(fields[1], "x");
  reader.Skip(5);
  EXPECT_EQ(reader.Next(fields), TableReader::Row::kEnd);
}

// A CSV row as the reader delivers it: its fields and the line where it began.
struct CsvRow {
  int64_t line;
  Strings fields;
  bool operator==(const CsvRow&) const = default;
};

void PrintTo(const CsvRow& row, std::ostream* os) {
  *os << "line " << row.line << ":";
  for (const std::string& field : row.fields) *os << " [" << field << "]";
}

std::vector<CsvRow> ReadCsv(const std::string& data, size_t step, size_t block,
                            std::string separator = ",", int64_t max_fields = Fields::kMaxFields) {
  MemorySource source(data, step);
  TableReader::Layout layout;
  layout.separator = std::move(separator);
  layout.quotes = QuoteRule::kCsv;
  layout.max_fields = max_fields;
  TableReader reader(source, layout, block);
  Fields fields;
  std::vector<CsvRow> rows;
  while (reader.Next(fields) != TableReader::Row::kEnd) {
    CsvRow row{reader.line(), {}};
    for (int64_t k = 1; k <= fields.count(); ++k) {
      row.fields.emplace_back(fields[k]);
      // A row said to be clean must be: the row pass then leaves its cells as they are.
      if (reader.RowIsClean()) {
        EXPECT_EQ(fields[k].find_first_of("\"\r\n"), std::string_view::npos);
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

struct CsvCase {
  std::string name;
  std::string data;
  std::vector<CsvRow> rows;
};

void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }

class TableReaderCsv : public ::testing::TestWithParam<CsvCase> {};

// Each case is read in pieces of 1, 2, 3 and 7 bytes and whole, with blocks of 4 bytes and of
// 1 MB, so that quotes, separators and line ends fall on every boundary, and quote-free rows take
// the plain-row path as well as the CSV one.
TEST_P(TableReaderCsv, ReadsFieldsAndLines) {
  const CsvCase& c = GetParam();
  for (size_t block : {size_t{4}, TableReader::kBlockSize}) {
    for (size_t step : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{1} << 20}) {
      SCOPED_TRACE("block " + std::to_string(block) + " step " + std::to_string(step));
      EXPECT_EQ(ReadCsv(c.data, step, block), c.rows);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Csv, TableReaderCsv,
    ::testing::Values(
        CsvCase{"PlainRows", "a,b\nc,d\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        CsvCase{"QuotedSeparator", "\"Lee, Ann\",Bob,3\n", {{1, {"Lee, Ann", "Bob", "3"}}}},
        CsvCase{"DoubledQuote", "\"say \"\"hi\"\"\",x\n", {{1, {"say \"hi\"", "x"}}}},
        CsvCase{"EmptyQuoted", "\"\",x\n", {{1, {"", "x"}}}},
        CsvCase{"ApostrophesArePlain", "O'Brien,'x'\n", {{1, {"O'Brien", "'x'"}}}},
        CsvCase{"QuoteInsideUnquotedFieldIsPlain", "a\"b,c\n", {{1, {"a\"b", "c"}}}},
        CsvCase{"LineBreaksInQuotesCountLines",
                "\"two\nlines\",x\n\"three\r\n\nlines\",y\nz,w\n",
                {{1, {"two\nlines", "x"}}, {3, {"three\r\n\nlines", "y"}}, {6, {"z", "w"}}}},
        CsvCase{"BlanksBeforeTheQuoteAreDropped", "a,  \"b,c\"\n", {{1, {"a", "b,c"}}}},
        CsvCase{"BlanksAfterTheClosingQuoteStay", "\"x\" ,y\n\"z\"\t\r\n", {{1, {"x ", "y"}}, {2, {"z\t"}}}},
        CsvCase{"CrOutsideQuotesIsDropped", "a,b\r\nc\r,d\r\n", {{1, {"a", "b"}}, {2, {"c", "d"}}}},
        CsvCase{"TrailingSeparatorGivesAnEmptyField",
                "a,b,\n\"q\",\n,\n",
                {{1, {"a", "b", ""}}, {2, {"q", ""}}, {3, {"", ""}}}},
        CsvCase{"BlankAndEmptyRows", "\n \n\"\"\n", {{1, {}}, {2, {" "}}, {3, {""}}}},
        CsvCase{"NoFinalLineEnd", "a,\"b\"", {{1, {"a", "b"}}}},
        CsvCase{"EndOfDataOutsideQuotes", "a,b\x1a tail\nc,d\n", {{1, {"a", "b"}}}},
        CsvCase{"EndOfDataInsideQuotesIsKept", "\"a\x1a\",b\n", {{1, {"a\x1a", "b"}}}}));

TEST(TableReaderCsvTest, MultiByteSeparatorsAndTheFieldLimit) {
  EXPECT_EQ(ReadCsv("\"a::b\"::c::d\n", 1, 4, "::"),
            (std::vector<CsvRow>{{1, {"a::b", "c", "d"}}}));
  EXPECT_EQ(ReadCsv("\"a,b\",c,d\n", 1, 4, ",", 2), (std::vector<CsvRow>{{1, {"a,b", "c"}}}));
}

TEST(TableReaderCsvTest, AnUnclosedQuoteNamesTheLineWhereItOpened) {
  for (size_t block : {size_t{4}, TableReader::kBlockSize}) {
    try {
      ReadCsv("a,b\nc,\"open\nstill\nopen\n", 1, block);
      ADD_FAILURE() << "no error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kUnclosedQuote);
      EXPECT_EQ(error.line(), 2);
    }
  }
}

// Text after a closing quote is a quote meant as text: the row stops the reading at the line of
// that text, whatever the blocks.
TEST(TableReaderCsvTest, TextAfterAClosingQuoteIsARowError) {
  for (const auto& [table, line] : std::vector<std::pair<std::string, int64_t>>{
           {"a,b\nx,\"5\" screen\"\n", 2}, {"a,\"abc\"d\n", 1}, {"a,b\n\"x\ny\"z,q\n", 3}}) {
    for (size_t block : {size_t{4}, TableReader::kBlockSize}) {
      SCOPED_TRACE(table);
      try {
        ReadCsv(table, 1, block);
        ADD_FAILURE() << "no error";
      } catch (const RunError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::kBadRow);
        EXPECT_EQ(error.line(), line);
      }
    }
  }
}

TEST(TableReaderCsvTest, BlankSeparatorsEndFieldsBeforeQuotes) {
  using Rows = std::vector<CsvRow>;
  EXPECT_EQ(ReadCsv("a\t\t\"b\"\n", 1, 4, "\t"), (Rows{{1, {"a", "", "b"}}}));
  EXPECT_EQ(ReadCsv("a\t \"b\tc\"\n", 1, 4, "\t"), (Rows{{1, {"a", "b\tc"}}}));
  EXPECT_EQ(ReadCsv("a \"b c\"  \"d\"\n", 1, 4, " "), (Rows{{1, {"a", "b c", "", "d"}}}));
}

// The CSV rule restated plainly over a whole string: the rows' fields and lines, or the line of an
// unclosed quote.
struct CsvReference {
  std::vector<CsvRow> rows;
  int64_t unclosed_at = 0;
  int64_t text_after_quote_at = 0;  // the line of text after a closing quote, which stops reading
};

CsvReference ReferenceCsv(const std::string& data, char separator) {
  CsvReference result;
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  const auto without_cr = [](std::string_view text) {
    std::string out;
    for (const char c : text) {
      if (c != '\r') out += c;
    }
    return out;
  };
  int64_t line = 1;
  size_t i = 0;
  while (i < data.size() && data[i] != '\x1a') {
    // The row's end: an LF or a byte 26 outside quoted text.
    int64_t inner = 0;
    size_t end = i;
    bool at_field_start = true;
    bool in_quotes = false;
    int64_t quote_line = 0;
    for (; end < data.size(); ++end) {
      const char c = data[end];
      if (in_quotes) {
        if (c == '\n') ++inner;
        if (c == '"') {
          if (end + 1 < data.size() && data[end + 1] == '"') {
            ++end;
          } else {
            in_quotes = false;
          }
        }
        continue;
      }
      if (c == '\n' || c == '\x1a') break;
      if (c == separator) {
        at_field_start = true;
      } else if (at_field_start && c == '"') {
        in_quotes = true;
        at_field_start = false;
        quote_line = line + inner;
      } else if (!blank(c)) {
        at_field_start = false;
      }
    }
    if (in_quotes) {
      result.unclosed_at = quote_line;
      return result;
    }
    const std::string_view row(data.data() + i, end - i);
    CsvRow out{line, {}};
    if (row.find('"') == std::string_view::npos) {
      const std::string plain = without_cr(row);
      size_t start = 0;
      for (size_t k = 0; !plain.empty() && k <= plain.size(); ++k) {
        if (k == plain.size() || plain[k] == separator) {
          out.fields.push_back(plain.substr(start, k - start));
          start = k + 1;
        }
      }
    } else {
      for (size_t f = 0;;) {
        size_t j = f;
        while (j < row.size() && blank(row[j]) && row[j] != separator) ++j;
        std::string field;
        size_t k = f;
        if (j < row.size() && row[j] == '"') {
          for (k = j + 1; k < row.size(); ++k) {
            if (row[k] != '"') {
              field += row[k];
            } else if (k + 1 < row.size() && row[k + 1] == '"') {
              field += '"';
              ++k;
            } else {
              ++k;
              break;
            }
          }
        }
        const size_t stop = std::min(row.find(separator, k), row.size());
        if (j < row.size() && row[j] == '"') {
          for (size_t t = k; t < stop; ++t) {
            if (!blank(row[t]) && row[t] != '\r') {
              result.text_after_quote_at =
                  line + std::count(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(t), '\n');
              return result;
            }
          }
        }
        field += without_cr(row.substr(k, stop - k));
        out.fields.push_back(field);
        if (stop == row.size()) break;
        f = stop + 1;
      }
    }
    result.rows.push_back(std::move(out));
    line += 1 + inner;
    if (end == data.size() || data[end] == '\x1a') break;
    i = end + 1;
  }
  return result;
}

// Random tables of quotes, separators, blanks, CRs, LFs and bytes 26, read in every block size,
// against the plain restatement: the refills inside quoted text and the span-wise scan must not
// change a field or a line.
TEST(TableReaderCsvTest, MatchesThePlainRuleWhateverTheBlocks) {
  std::mt19937_64 random(11);
  const char* const pieces[] = {"ann", "B",  ",",    "\t",  " ",    "\"", "\"\"",         "\r",
                                "\n",  "\n", "\r\n", "x y", "\x1a", "12", "a longer name"};
  for (int round = 0; round < 300; ++round) {
    std::string table;
    const size_t length = random() % 60;
    for (size_t i = 0; i < length; ++i) table += pieces[random() % std::size(pieces)];
    if (round % 3 != 0) table.erase(std::remove(table.begin(), table.end(), '\x1a'), table.end());
    for (const char separator : {',', '\t', ' '}) {
      const CsvReference want = ReferenceCsv(table, separator);
      for (size_t block : {size_t{1}, size_t{3}, size_t{16}, size_t{4097}}) {
        SCOPED_TRACE("round " + std::to_string(round) + " separator " +
                     std::to_string(int{separator}) + " block " + std::to_string(block));
        try {
          const std::vector<CsvRow> rows = ReadCsv(table, block, block, std::string(1, separator));
          EXPECT_EQ(want.unclosed_at, 0);
          EXPECT_EQ(want.text_after_quote_at, 0);
          EXPECT_EQ(rows, want.rows);
        } catch (const RunError& error) {
          EXPECT_EQ(error.line(), error.kind() == ErrorKind::kBadRow ? want.text_after_quote_at
                                                                      : want.unclosed_at);
        }
      }
    }
  }
}

TEST(TableReaderCsvTest, SkipCountsLinesAndQuotesArePlainWithTheNoQuoteRule) {
  MemorySource source("h\n\n\"a,b\",c\n");
  TableReader::Layout layout;
  layout.separator = ",";
  layout.quotes = QuoteRule::kNone;
  TableReader reader(source, layout, 4);
  reader.Skip(2);
  Fields fields;
  ASSERT_EQ(reader.Next(fields), TableReader::Row::kFields);
  EXPECT_EQ(reader.line(), 3);
  ASSERT_EQ(fields.count(), 3);
  EXPECT_EQ(fields[1], "\"a");
  EXPECT_EQ(fields[2], "b\"");
}

// Random tables with every separator, block size and field limit, against the plain reference:
// the fields of each row, and the lifetime that the row pass's lookup batch relies on (fields that
// view the buffer hold their text until the reader calls its hook).
TEST(TableReaderTest, MatchesTheReferenceWhateverTheBlocks) {
  std::mt19937_64 random(5);
  const char* const pieces[] = {"ann", "B",  ",", ";", "::", "\"q\"", "'",  "\r",
                                "\n",  "\n", " ", "",  "\t", "\x1a",  "12", "longer name here"};
  for (int round = 0; round < 40; ++round) {
    std::string table;
    const size_t length = random() % 300;
    for (size_t i = 0; i < length; ++i) table += pieces[random() % std::size(pieces)];
    if (round % 4 == 0) table.erase(std::remove(table.begin(), table.end(), '\x1a'), table.end());
    const Strings rows = reference::Rows(table);
    for (const std::string separator : {",", "::", ""}) {
      for (size_t block : {size_t{1}, size_t{7}, size_t{16}, size_t{32}, size_t{4097}}) {
        for (int64_t limit : {int64_t{0}, int64_t{1}, int64_t{3}, Fields::kMaxFields}) {
          SCOPED_TRACE("round " + std::to_string(round) + " separator '" + separator + "' block " +
                       std::to_string(block) + " limit " + std::to_string(limit));
          MemorySource source(table, block);
          TableReader::Layout layout;
          layout.separator = separator;
          layout.max_fields = limit;
          TableReader reader(source, layout, block);
          std::vector<std::pair<std::string_view, std::string>> kept;  // views and their text
          reader.OnBufferMove([&kept] { kept.clear(); });
          Fields fields;
          size_t row = 0;
          for (TableReader::Row kind; (kind = reader.Next(fields)) != TableReader::Row::kEnd;
               ++row) {
            ASSERT_LT(row, rows.size());
            EXPECT_EQ(kind == TableReader::Row::kBlank, reference::Trim(rows[row]).empty());
            const Strings want = reference::Split(reference::RemoveQuotes(rows[row]), separator,
                                                  static_cast<size_t>(limit));
            ASSERT_EQ(fields.count(), static_cast<int64_t>(want.size())) << rows[row];
            for (int64_t k = 1; k <= fields.count(); ++k) {
              ASSERT_EQ(fields[k], want[static_cast<size_t>(k - 1)]);
              if (reader.FieldsInBuffer()) kept.emplace_back(fields[k], fields[k]);
            }
            for (const auto& [view, text] : kept) ASSERT_EQ(view, text);
          }
          EXPECT_EQ(row, rows.size());
        }
      }
    }
  }
}

}  // namespace
}  // namespace tabulink

namespace tabulink {
namespace {

// Rows with their lines, one cell list per row, as a reader from `start` reads `data`.
struct LinedRows {
  std::vector<int64_t> lines;
  std::vector<Strings> cells;
  uint64_t offset_after_first = 0;
};
LinedRows ReadFrom(std::string_view data, ReaderStart start, size_t block) {
  MemorySource source(data, 3);
  TableReader::Layout layout;
  layout.separator = ",";
  layout.quotes = QuoteRule::kCsv;
  TableReader reader(source, layout, block, start);
  LinedRows rows;
  Fields fields;
  while (reader.Next(fields) != RowKind::kEnd) {
    rows.lines.push_back(reader.line());
    Strings& cells = rows.cells.emplace_back();
    for (int64_t k = 1; k <= fields.count(); ++k) cells.emplace_back(fields[k]);
    if (rows.lines.size() == 1) rows.offset_after_first = reader.offset();
  }
  return rows;
}

// A reader of a byte range starts from the state it is given: the line of its first byte, and
// whether that byte lies in quoted text; offset() places what it read in the whole input.
TEST(TableReaderStart, ReadsARangeFromTheStateItIsGiven) {
  const std::string table = "a,b\n\"x\ny\",z\nc,\"d\"\"\"\n";
  for (const size_t block : {size_t{2}, size_t{64}}) {
    SCOPED_TRACE("block " + std::to_string(block));
    const LinedRows whole = ReadFrom(table, {}, block);
    EXPECT_EQ(whole.lines, (std::vector<int64_t>{1, 2, 4}));
    EXPECT_EQ(whole.offset_after_first, 4U);

    // From the second row: its line and place given.
    const LinedRows second = ReadFrom(std::string_view(table).substr(4), {4, 2, false}, block);
    EXPECT_EQ(second.lines, (std::vector<int64_t>{2, 4}));
    EXPECT_EQ(second.cells, (std::vector<Strings>{{"x\ny", "z"}, {"c", "d\""}}));
    EXPECT_EQ(second.offset_after_first, 12U);

    // From inside the quoted text of the second row's first field.
    const LinedRows inside = ReadFrom(std::string_view(table).substr(7), {7, 3, true}, block);
    EXPECT_EQ(inside.lines, (std::vector<int64_t>{3, 4}));
    EXPECT_EQ(inside.cells, (std::vector<Strings>{{"y", "z"}, {"c", "d\""}}));

    // Quoted text that never closes is told at the line it was open from.
    MemorySource open("x,y\n");
    TableReader::Layout layout;
    layout.separator = ",";
    layout.quotes = QuoteRule::kCsv;
    TableReader reader(open, layout, block, {0, 9, true});
    Fields fields;
    try {
      reader.Next(fields);
      FAIL() << "no error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.kind(), ErrorKind::kUnclosedQuote);
      EXPECT_EQ(error.line(), 9);
    }
  }
}

// A positional source hands each reader its own range of one file.
TEST(TableReaderStart, RangeSourceReadsOnlyItsRange) {
  class Bytes : public PositionalSource {
   public:
    size_t ReadAt(uint64_t offset, char* buffer, size_t size) override {
      const std::string_view data = "0123456789";
      if (offset >= data.size()) return 0;
      const size_t n = std::min<size_t>(size, std::min<size_t>(3, data.size() - offset));
      data.copy(buffer, n, offset);
      return n;
    }
  } file;
  RangeSource range(file, 2, 8);
  std::string got(16, '\0');
  size_t size = 0;
  while (const size_t n = range.Read(got.data() + size, got.size() - size)) size += n;
  EXPECT_EQ(got.substr(0, size), "234567");
}

}  // namespace
}  // namespace tabulink
