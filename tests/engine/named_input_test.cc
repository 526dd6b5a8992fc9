// SPDX-License-Identifier: MIT
// The pieces that read real-world tables for the named-option command line: weight numbers, text
// encodings, and the separator detection.
#include <gtest/gtest.h>

#include <string>

#include "engine/run_error.h"
#include "engine/table_preview.h"
#include "engine/text_sources.h"
#include "engine/weight.h"
#include "tests/support/memory_source.h"

namespace tabulink {
namespace {

TEST(WeightTest, ChecksNumbersAndWritesThemWithAPoint) {
  const struct {
    const char* text;
    bool decimal_comma;
    const char* written;  // nullptr: not a number
    bool out_of_range = false;
  } cases[] = {
      {"3", false, "3"},
      {"-0.5", false, "-0.5"},
      {"+2", false, "+2"},
      // A point with no digit on one side is written as every Pajek reader reads it.
      {".5", false, "0.5"},
      {"5.", false, "5"},
      {"-.5e3", false, "-0.5e3"},
      {"+5.E2", false, "+5E2"},
      {",5", true, "0.5"},
      {"-5,", true, "-5"},
      {"1.000,e1", true, "1000e1"},
      {"1e-3", false, "1e-3"},
      {"2.5E+10", false, "2.5E+10"},
      {"0,5", false, nullptr},
      {"N/A", false, nullptr},
      {"", false, nullptr},
      {"1.2.3", false, nullptr},
      {"1e", false, nullptr},
      {".", false, nullptr},
      {"3 ", false, nullptr},
      {"0x10", false, nullptr},
      {"0,5", true, "0.5"},
      {"1.000,5", true, "1000.5"},
      {"1.000", true, "1000"},
      {"12.345.678", true, "12345678"},
      {"-1,5e3", true, "-1.5e3"},
      {"1.5", true, nullptr},
      {"1000.000", true, nullptr},
      {"1.00", true, nullptr},
      {",", true, nullptr},
      {"1,2,3", true, nullptr},
      // Beyond the range of a double: no sum or maximum could hold it. Nor, when the number is
      // not zero, below the normal doubles, where it would read as 0 or lose its digits.
      {"1e400", false, nullptr, true},
      {"-1e400", false, nullptr, true},
      {"0.01e311", false, nullptr, true},
      {"1,5e400", true, nullptr, true},
      {"1e308", false, "1e308"},
      {"0.001e310", false, "0.001e310"},
      {"1e-400", false, nullptr, true},
      {"-1e-400", false, nullptr, true},
      {"1e-310", false, nullptr, true},
      {"0,00001e-305", true, nullptr, true},
      {"2.3e-308", false, "2.3e-308"},
      {"0e5", false, "0e5"},
      {"0.000", false, "0.000"},
      {"-0e-400", false, "-0e-400"},
      {"0e99999999999999999999", false, "0e99999999999999999999"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.decimal_comma ? " (decimal comma)" : ""));
    std::string written;
    const bool ok = CheckWeight(c.text, c.decimal_comma, written);
    EXPECT_EQ(ok, c.written != nullptr);
    EXPECT_EQ(WeightOutOfRange(c.text, c.decimal_comma), c.out_of_range);
    if (ok && c.written != nullptr) {
      EXPECT_EQ(written, c.written);
    }
  }
}

TEST(WeightTest, SumsStayExactForIntegersAndFollowDoublesOtherwise) {
  const auto sum = [](std::initializer_list<const char*> texts) {
    Weight total = WeightValue(*texts.begin());
    for (auto it = texts.begin() + 1; it != texts.end(); ++it) {
      total = AddWeights(total, WeightValue(*it));
    }
    return FormatWeight(total);
  };
  EXPECT_EQ(sum({"0.1", "0.2"}), "0.30000000000000004");
  EXPECT_EQ(sum({"9007199254740993", "1"}), "9007199254740994");  // beyond a double's precision
  EXPECT_EQ(sum({"9223372036854775807", "1"}), "9223372036854775808");  // overflow: doubles
  EXPECT_EQ(sum({"2", "1e1"}), "12");
  EXPECT_EQ(FormatWeight(MaxWeight(WeightValue("2"), WeightValue("1.5"))), "2");
  EXPECT_EQ(FormatWeight(MaxWeight(WeightValue("-3"), WeightValue("-2.5"))), "-2.5");
  // Whole numbers as they are written: signs, leading zeros, the longest ones that fit.
  const struct {
    const char* text;
    bool integer;
    const char* value;
  } values[] = {
      {"+5", true, "5"},
      {"-0", true, "0"},
      {"007", true, "7"},
      {"-123456789012345678", true, "-123456789012345678"},
      {"9223372036854775807", true, "9223372036854775807"},
      {"-9223372036854775808", true, "-9223372036854775808"},
      {"9223372036854775808", false, "9223372036854775808"},  // a double: 2^63
      {"12e1", false, "120"},
      {"-1.50", false, "-1.5"},
  };
  for (const auto& v : values) {
    SCOPED_TRACE(v.text);
    const Weight weight = WeightValue(v.text);
    EXPECT_EQ(weight.integer, v.integer);
    EXPECT_EQ(FormatWeight(weight), v.value);
  }
}

TEST(SeparatorDetectionTest, TakesTheOnlyCandidateThatSplitsEveryRowAlike) {
  const struct {
    const char* table;
    const char* separator;  // "" when none is found
    size_t qualified;
  } cases[] = {
      {"Ann;Bob;0,5\nBob;Cy;1,5\n", "", 2},  // ',' splits each row in two as well
      {"a;b;w\nAnn;Bob;0,5\nBob;Cy;1,5\n", ";", 1},  // but not the header
      {"a,b\n\"Lee, Ann\",Bob\n", ",", 1},    // quoting respected
      {"a\tb\tc\nd\te\tf\n", "\t", 1},
      {"a|b\nc|d\n", "|", 1},
      {"a,b;c\nd,e;f\n", "", 2},  // a tie
      // A German export with unquoted commas in its names: no guess between 3 and 2 fields.
      {"Name, Vorname;Partner, Vorname\nM\xC3\xBCller, Hans;Schmidt, Eva\nRoe, Dan;Lee, Ann\n", "", 2},
      {"a,b,c;d\ne,f,g;h\n", "", 2},
      {"name\nAnn\n", "", 0},  // one field is no table
      {"a,b\nc,d,e\n", "", 0},
      {"", "", 0},
      {"a,b\n\n\nc,d\n", ",", 1},  // blank rows do not count
      // Quoted text whose last line is its closing quote: other separators see a quote opened
      // there and never closed, which rules them out.
      {"a,b\nA,\"y\n\"\n", ",", 1},
      {"a;b\nA;\"y\n\"\nC;D\n", ";", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const SeparatorDetection d = DetectSeparator(c.table, true, QuoteRule::kCsv, 0);
    EXPECT_FALSE(d.needs_more);
    EXPECT_EQ(d.separator, c.separator);
    EXPECT_EQ(d.qualified.size(), c.qualified);
  }
}

TEST(SeparatorDetectionTest, AnUnclosedQuoteStandsWhenNoCandidateFits) {
  try {
    DetectSeparator("a,b\nc,\"d\n", true, QuoteRule::kCsv, 0);
    FAIL() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kUnclosedQuote);
    EXPECT_EQ(error.line(), 2);
  }
}

TEST(SeparatorDetectionTest, LooksOnlyAtTheFirstRowsAfterTheSkippedLines) {
  std::string table = "title line without separators\n";
  for (int i = 0; i < 50; ++i) table += "a;b\n";
  table += "a;b;c;d\n";  // row 51 is not looked at
  EXPECT_EQ(DetectSeparator(table, true, QuoteRule::kCsv, 1).separator, ";");
  EXPECT_EQ(DetectSeparator(table, true, QuoteRule::kCsv, 0).separator, "");
  // Only the start of the input: the 50th row is not known to be complete yet.
  const std::string start = table.substr(0, table.size() - 12);
  EXPECT_TRUE(DetectSeparator(start, false, QuoteRule::kCsv, 1).needs_more);
}

TEST(TablePreviewTest, AnOpenQuoteAtTheEndOfAPartialInputAsksForMore) {
  TableLayout layout;
  layout.separator = ",";
  layout.quotes = QuoteRule::kCsv;
  const TablePreview partial = PreviewRows("a,b\n\"Lee,\nAnn", false, layout, 0, 2);
  EXPECT_FALSE(partial.complete);
  EXPECT_THROW(PreviewRows("a,b\n\"Lee,\nAnn", true, layout, 0, 2), RunError);
  const TablePreview whole = PreviewRows("a,b\n\n\"Lee,\nAnn\",Bob\n", true, layout, 0, 5);
  ASSERT_EQ(whole.rows.size(), 2u);
  EXPECT_EQ(whole.rows[1].line, 3);
  EXPECT_EQ(whole.rows[1].cells[0], "Lee,\nAnn");
}

}  // namespace
}  // namespace tabulink
