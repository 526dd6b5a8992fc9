#include "engine/vertex_dictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tabulink {
namespace {

std::vector<std::string> Labels(const VertexDictionary& names) {
  std::vector<std::string> labels;
  names.ForEachVertex([&](uint32_t number, std::string_view label) {
    EXPECT_EQ(number, labels.size() + 1);
    labels.emplace_back(label);
  });
  return labels;
}

TEST(VertexDictionaryTest, FoldsOnlyTheLettersAToZ) {
  VertexDictionary names;
  EXPECT_EQ(names.FindOrAdd("Anna"), 1u);
  EXPECT_EQ(names.FindOrAdd("ANNA"), 1u);
  EXPECT_EQ(names.FindOrAdd("anna"), 1u);
  EXPECT_EQ(names.FindOrAdd("\xE9mile"), 2u);  // accented letters keep their case
  EXPECT_EQ(names.FindOrAdd("\xC9MILE"), 3u);
  EXPECT_EQ(names.FindOrAdd("\xE9MILE"), 2u);
  EXPECT_EQ(names.FindOrAdd("[x]"), 4u);  // '[' and '{' are not letters
  EXPECT_EQ(names.FindOrAdd("{x}"), 5u);
  EXPECT_EQ(names.FindOrAdd("@`"), 6u);
  EXPECT_EQ(names.FindOrAdd(" anna"), 7u);
  EXPECT_EQ(names.FindOrAdd(std::string("a\0b", 3)), 8u);
  EXPECT_EQ(names.FindOrAdd(std::string("A\0B", 3)), 8u);
  EXPECT_EQ(names.FindOrAdd(std::string("a\0c", 3)), 9u);
  EXPECT_EQ(names.size(), 9u);
  EXPECT_EQ(Labels(names)[0], "Anna");
}

TEST(VertexDictionaryTest, NumbersInOrderOfFirstAppearanceThroughGrowth) {
  VertexDictionary names;
  constexpr uint32_t kCount = 200000;
  for (uint32_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(names.FindOrAdd("name-" + std::to_string(i) + "-of-the-table"), i + 1);
  }
  for (uint32_t i = 0; i < kCount; i += 997) {
    ASSERT_EQ(names.FindOrAdd("NAME-" + std::to_string(i) + "-OF-THE-TABLE"), i + 1);
  }
  const std::vector<std::string> labels = Labels(names);
  ASSERT_EQ(labels.size(), kCount);
  EXPECT_EQ(labels[12345], "name-12345-of-the-table");
}

TEST(VertexDictionaryTest, LongNamesAndPrefixesAreDistinct) {
  VertexDictionary names;
  const std::string long_name(1 << 20, 'q');
  EXPECT_EQ(names.FindOrAdd(long_name), 1u);
  EXPECT_EQ(names.FindOrAdd(long_name.substr(0, long_name.size() - 1)), 2u);
  EXPECT_EQ(names.FindOrAdd(std::string(1 << 20, 'Q')), 1u);
  for (size_t length = 1; length <= 20; ++length) {
    EXPECT_EQ(names.FindOrAdd(std::string(length, 'z')), length + 2);
  }
}

}  // namespace
}  // namespace tabulink
