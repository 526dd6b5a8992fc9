#include "engine/field_splitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tabulink {
namespace {

// Hands out a string in pieces of at most `step` bytes, so rows cross block boundaries.
class StringSource : public ByteSource {
 public:
  StringSource(std::string data, size_t step) : data_(std::move(data)), step_(step) {}
  size_t Read(char* buffer, size_t size) override {
    const size_t n = std::min({size, step_, data_.size() - at_});
    data_.copy(buffer, n, at_);
    at_ += n;
    return n;
  }

 private:
  std::string data_;
  size_t step_;
  size_t at_ = 0;
};

std::vector<std::string> Split(std::string_view row, std::string_view separator) {
  Fields fields;
  const int64_t count = SplitLine(row, separator, fields);
  std::vector<std::string> out;
  for (int64_t k = 1; k <= count; ++k) out.emplace_back(fields[k]);
  return out;
}

using Strings = std::vector<std::string>;

TEST(SplitLineTest, CutsAtEverySeparator) {
  const struct {
    std::string row;
    std::string separator;
    Strings fields;
  } cases[] = {
      {"a;b;;c", ";", {"a", "b", "", "c"}},
      {"a;b;", ";", {"a", "b"}},
      {"a;b;;", ";", {"a", "b", ""}},
      {";a", ";", {"", "a"}},
      {";", ";", {""}},
      {";;", ";", {"", ""}},
      {"abc", ";", {"abc"}},
      {"", ";", {}},
      {" a ; b ", ";", {" a ", " b "}},
      {"x::y:z", "::", {"x", "y:z"}},
      {"a:::b", "::", {"a", ":b"}},
      {"a  b", " ", {"a", "", "b"}},
      {"a;b", "", {"a;b"}},
      {std::string("a\0b;c", 5), ";", {std::string("a\0b", 3), "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("row '" + c.row + "' separator '" + c.separator + "'");
    EXPECT_EQ(Split(c.row, c.separator), c.fields);
  }
}

TEST(SplitLineTest, FieldsOutsideTheRowReadEmpty) {
  Fields fields;
  SplitLine("a;b;c;d;e", ";", fields);
  SplitLine("x;y", ";", fields);
  EXPECT_EQ(fields.count(), 2);
  for (int64_t k : {-5, 0, 3, 5, 101, 10000, 10001}) EXPECT_EQ(fields[k], "") << k;
}

TEST(SplitLineTest, StopsAfterTheFieldLimit) {
  std::string row;
  for (int i = 1; i <= 10005; ++i) row += std::to_string(i) + ",";
  Fields fields;
  EXPECT_EQ(SplitLine(row, ",", fields), 10000);
  EXPECT_EQ(fields[10000], "10000");
  EXPECT_EQ(SplitLine(row, ",", fields, 3), 3);
  EXPECT_EQ(fields[3], "3");
}

TEST(SeparatorTest, CommandLineWordsAreExact) {
  EXPECT_EQ(SeparatorFromWord("comma"), ",");
  EXPECT_EQ(SeparatorFromWord("semicolon"), ";");
  EXPECT_EQ(SeparatorFromWord("blank"), " ");
  for (const char* word : {"Semicolon", "tab", "TAB", "x", ""}) {
    EXPECT_EQ(SeparatorFromWord(word), "\t") << word;
  }
}

TEST(SeparatorTest, WindowChoiceTrimsTheOtherText) {
  EXPECT_EQ(SeparatorFromChoice(SeparatorChoice::kTab, "|"), "\t");
  EXPECT_EQ(SeparatorFromChoice(SeparatorChoice::kNone, "|"), "\t");
  EXPECT_EQ(SeparatorFromChoice(SeparatorChoice::kComma, "|"), ",");
  EXPECT_EQ(SeparatorFromChoice(SeparatorChoice::kSemicolon, ""), ";");
  EXPECT_EQ(SeparatorFromChoice(SeparatorChoice::kBlank, ""), " ");
  EXPECT_EQ(SeparatorFromChoice(SeparatorChoice::kOther, " | "), "|");
  EXPECT_EQ(SeparatorFromChoice(SeparatorChoice::kOther, " \t "), "");
}

TEST(RemoveQuotesTest, DropsDoubleQuotesAndApostrophes) {
  std::string scratch;
  EXPECT_EQ(RemoveQuotes("\"New York\";'Paris'", scratch), "New York;Paris");
  EXPECT_EQ(RemoveQuotes("\"a;b\";c", scratch), "a;b;c");
  EXPECT_EQ(RemoveQuotes("O'Brien", scratch), "OBrien");
  EXPECT_EQ(RemoveQuotes("\"\"''", scratch), "");
  EXPECT_EQ(RemoveQuotes("plain", scratch), "plain");
}

TEST(TrimTest, RemovesControlCharactersAndBlanksOnly) {
  EXPECT_EQ(Trim(std::string(" \t\r\n\0a b\x01 ", 10)), "a b");
  EXPECT_EQ(Trim("\xA0x\xFF"), "\xA0x\xFF");
  EXPECT_EQ(Trim(" \t "), "");
}

struct RowCase {
  std::string name;
  std::string data;
  Strings rows;
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class RowReaderTest : public ::testing::TestWithParam<RowCase> {};

// Every case is read in pieces of 1, 2, 3, 7 and many bytes, with a tiny block size, so that line
// ends, CR LF pairs and bytes 26 fall on every boundary.
TEST_P(RowReaderTest, ReadsRowsAndCountsThem) {
  const RowCase& c = GetParam();
  for (size_t step : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{1} << 20}) {
    SCOPED_TRACE("step " + std::to_string(step));
    StringSource source(c.data, step);
    RowReader reader(source, 4);
    Strings rows;
    while (!reader.AtEnd()) rows.emplace_back(reader.ReadRow());
    EXPECT_EQ(rows, c.rows);
    EXPECT_EQ(reader.ReadRow(), "");
    EXPECT_TRUE(reader.AtEnd());

    StringSource again(c.data, step);
    EXPECT_EQ(CountRows(again, 4), static_cast<int64_t>(c.rows.size()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RowReaderTest,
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
                      RowCase{"BlankLines", "\n\n \n", {"", "", " "}}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(RowReaderTest, ReportsWhetherQuotesMayBePresent) {
  StringSource plain("a,b\nc,d\n", 100);
  RowReader reader(plain);
  reader.ReadRow();
  EXPECT_FALSE(reader.RowMayHoldQuotes());

  StringSource quoted("a,b\n'c',d\n", 100);
  RowReader quoted_reader(quoted);
  quoted_reader.ReadRow();
  quoted_reader.ReadRow();
  EXPECT_TRUE(quoted_reader.RowMayHoldQuotes());
}

// The one-scan path must give the rows and fields of ReadRow and SplitLine, whatever block
// boundaries, field limits and fallbacks (CR, quotes, the last bytes of a block) come its way.
TEST(RowReaderTest, OneScanSplitMatchesReadRowAndSplitLine) {
  std::string plain;
  for (int i = 0; i < 60; ++i) {
    plain += std::string(static_cast<size_t>(i % 23), 'a' + i % 26) + ",b" + std::to_string(i) +
             (i % 5 == 0 ? ",," : ",7") + (i % 7 == 0 ? "," : "") + "\n";
    if (i % 11 == 0) plain += "\n , \n";
  }
  const std::string tables[] = {plain, plain + "x,y", plain + "a,\"q\"\n" + plain,
                                plain + "c,d\r\n" + plain};
  for (const std::string& table : tables) {
    for (size_t block : {size_t{16}, size_t{40}, size_t{1} << 20}) {
      for (int64_t limit : {int64_t{0}, int64_t{1}, int64_t{3}, Fields::kMaxFields}) {
        SCOPED_TRACE("block " + std::to_string(block) + " limit " + std::to_string(limit));
        StringSource expected_source(table, block);
        RowReader expected_reader(expected_source, block);
        StringSource source(table, block);
        RowReader reader(source, block);
        Fields expected_fields;
        Fields fields;
        std::string unquoted;
        std::string expected_unquoted;
        for (;;) {
          std::string_view row;
          if (!reader.ReadAndSplitPlainRow(',', fields, limit, row)) {
            if (reader.AtEnd()) break;
            row = reader.ReadRow();
            SplitLine(RemoveQuotes(row, unquoted), ",", fields, limit);
          }
          ASSERT_FALSE(expected_reader.AtEnd());
          const std::string_view expected_row = expected_reader.ReadRow();
          ASSERT_EQ(row, expected_row);
          SplitLine(RemoveQuotes(expected_row, expected_unquoted), ",", expected_fields, limit);
          ASSERT_EQ(fields.count(), expected_fields.count()) << expected_row;
          for (int64_t k = 1; k <= fields.count(); ++k) {
            ASSERT_EQ(fields[k], expected_fields[k]) << expected_row;
          }
        }
        EXPECT_TRUE(expected_reader.AtEnd());
      }
    }
  }
}

}  // namespace
}  // namespace tabulink
