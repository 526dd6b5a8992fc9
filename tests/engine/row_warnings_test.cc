// SPDX-License-Identifier: MIT
#include "engine/row_warnings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/table_reader.h"

namespace tabulink {
namespace {

// The report lines of one row, read as the window's run reads it (quotes removed, then split).
std::vector<std::string> WarningsOf(std::string_view row, std::string_view separator,
                                    int64_t value_column = 0) {
  EdgeFormat format;
  // Columns count from 1, so the default of 0 leaves the format as constructed; the quote cases
  // rely on that to see no warnings about values.
  if (value_column > 0) {
    format.value = ValueKind::kField;
    format.value_column = value_column;
  }
  RowWarnings warnings(separator, format);
  // Declared out here because the unquoted view may point into it, and the fields are split from
  // that view; it has to outlive the check.
  std::string scratch;
  const std::string_view unquoted = RemoveQuotes(row, scratch);
  Fields fields;
  SplitLine(unquoted, separator, fields);
  // The same data pointer means that no quote was removed, and an empty view stands for the
  // original row; otherwise the row goes in with its quotes. The 7 is the row number the expected
  // texts repeat.
  warnings.Check(7, unquoted.data() == row.data() ? std::string_view() : row, fields);
  struct Lines : RunFeedback {
    void AppendReportLine(std::string_view line) override { lines.emplace_back(line); }
    void SetStatusText(std::string_view) override {}
    void SetProgress(int) override {}
    void MessageBox(std::string_view) override {}
    void ErrorBox(std::string_view) override {}
    std::vector<std::string> lines;
  } report;
  warnings.Report(report);
  std::vector<std::string> found;
  for (const std::string& line : report.lines) {
    // Other report lines are dropped; 9 is the length of the prefix.
    if (line.starts_with("Warning: ")) found.push_back(line.substr(9));
  }
  return found;
}

TEST(RowWarnings, QuotesThatSpanFields) {
  const std::string quoted = "Separator inside quotes! (row number 7: ";
  struct Case {
    const char* row;
    const char* separator;
    std::vector<std::string> expected;
  };
  // The expected text runs from the opening quote to the closing one, without the blanks before
  // it. A quote across three fields, as in "a;b;c", still gives one warning.
  const std::vector<Case> cases = {
      {"\"Lee; Ann\";Bob", ";", {quoted + "\"Lee; Ann\")"}},
      {"Bob; \"Lee; Ann\"", ";", {quoted + "\"Lee; Ann\")"}},  // blanks before the quote
      {"\"Lee::Ann\"::Bob", "::", {quoted + "\"Lee::Ann\")"}},
      {"Bob;\"a;b;c\";d", ";", {quoted + "\"a;b;c\")"}},
      {"\"Lee\";\"Ann\"", ";", {}},           // each quote closes in its field
      {"\"Lee;Ann", ";", {}},                 // never closed
      {"Lee\";Ann\"", ";", {}},               // no field begins with the quote
      {"\"He said \"\"hi\"\"\";x", ";", {}},  // doubled quotes inside one field
      {"\"Lee, Ann\"\tBob", "\t", {}},        // the separator is not inside
  };
  for (const Case& c : cases) EXPECT_EQ(WarningsOf(c.row, c.separator), c.expected) << c.row;
}

TEST(RowWarnings, ValuesThatAreNoNumbers) {
  const std::string value = "Line value is not a number! (row number 7: ";
  // Blanks around a number and an empty value give no warning.
  for (const char* number : {"5", "-2", "0.5", "+3.25", "1e3", "2E-4", " 7 ", ""}) {
    EXPECT_EQ(WarningsOf(std::string("a;b;") + number, ";", 3), std::vector<std::string>{})
        << number;
  }
  // Several of these would pass a looser parser: strtod takes inf and 0x10 whole.
  for (const char* text : {"N/A", "0,5", "n.a.", "1.000,5", "5 6", "inf", "0x10", "."}) {
    EXPECT_EQ(WarningsOf(std::string("a;b;") + text, ";", 3),
              std::vector<std::string>{value + text + ")"})
        << text;
  }
  // A long value is shown shortened.
  const std::string long_value(100, 'x');
  // Of the 100 characters the first 60 remain, followed by three dots.
  EXPECT_EQ(WarningsOf("a;b;" + long_value, ";", 3),
            std::vector<std::string>{value + std::string(60, 'x') + "...)"});
}

}  // namespace
}  // namespace tabulink
