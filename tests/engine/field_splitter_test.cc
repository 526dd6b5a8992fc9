// SPDX-License-Identifier: MIT
#include "engine/field_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulink {
namespace {

// Checks how a row is cut into fields, how a separator is chosen from a command-line word or a
// window choice, and what trimming removes. The cutting cases go through this helper, which copies
// the fields into plain strings; they are numbered from 1 to the count SplitLine returns. The
// other splitting tests use Fields directly, to see what it reads outside the row and at the
// limit.
std::vector<std::string> Split(std::string_view row, std::string_view separator) {
  Fields fields;
  const int64_t count = SplitLine(row, separator, fields);
  std::vector<std::string> out;
  for (int64_t k = 1; k <= count; ++k) out.emplace_back(fields[k]);
  return out;
}

using Strings = std::vector<std::string>;

// A separator ends a field rather than opening the next, so "a;b;" has two fields and "a;b;;"
// three. Longer separators match from the left: "a:::b" cut at "::" leaves ":b".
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
  // Reuses the Fields of a longer row on purpose: fields 3 and 5 held "c" and "e" and must no
  // longer show.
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
  // A lower limit drops the rest of the row, so field 3 is "3" and not "3,4,5" and so on.
  EXPECT_EQ(SplitLine(row, ",", fields, 3), 3);
  EXPECT_EQ(fields[3], "3");
}

TEST(SeparatorTest, CommandLineWordsAreExact) {
  EXPECT_EQ(SeparatorFromWord("comma"), ",");
  EXPECT_EQ(SeparatorFromWord("semicolon"), ";");
  EXPECT_EQ(SeparatorFromWord("blank"), " ");
  // Unknown words, and known ones in another case, fall back to the tab instead of failing.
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

TEST(TrimTest, RemovesControlCharactersAndBlanksOnly) {
  // The explicit length of 10 is needed because the text contains a NUL, which would otherwise end
  // it early.
  EXPECT_EQ(Trim(std::string(" \t\r\n\0a b\x01 ", 10)), "a b");
  // Bytes from 0x80 up are negative where char is signed, so a signed comparison with the blank
  // would cut them off.
  EXPECT_EQ(Trim("\xA0x\xFF"), "\xA0x\xFF");
  EXPECT_EQ(Trim(" \t "), "");
}

}  // namespace
}  // namespace tabulink
