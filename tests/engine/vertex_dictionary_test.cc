// SPDX-License-Identifier: MIT
#include "engine/vertex_dictionary.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <tuple>
#include <vector>

#include "engine/edge_spool.h"

namespace tabulink {
namespace {

// Returns the labels in the order of their vertices, so the label of number n is at index n - 1.
// Each label is copied out of the view that the callback gets.
std::vector<std::string> Labels(const VertexDictionary& names) {
  std::vector<std::string> labels;
  names.ForEachVertex([&](uint32_t number, std::string_view label) {
    // Also checks the order of the visit: the numbers must come as 1, 2, 3 without a gap,
    // whichever test calls this.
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
  // E9 and C9 differ by 0x20, just as 'a' and 'A' do, so a folding that changed that bit in every
  // byte would wrongly join this name with the next one.
  EXPECT_EQ(names.FindOrAdd("\xE9mile"), 2u);  // accented letters keep their case
  EXPECT_EQ(names.FindOrAdd("\xC9MILE"), 3u);
  EXPECT_EQ(names.FindOrAdd("\xE9MILE"), 2u);
  // '[' (5B) and '{' (7B) are also 0x20 apart, and so are '@' (40) and '`' (60): these names sit
  // right beside the letter ranges and catch a range that is one too wide.
  EXPECT_EQ(names.FindOrAdd("[x]"), 4u);  // '[' and '{' are not letters
  EXPECT_EQ(names.FindOrAdd("{x}"), 5u);
  EXPECT_EQ(names.FindOrAdd("@`"), 6u);
  EXPECT_EQ(names.FindOrAdd(" anna"), 7u);
  // The length is given explicitly, as the constructor from a plain literal would stop at the zero
  // byte. The three names show that the bytes after the zero are folded and compared too.
  EXPECT_EQ(names.FindOrAdd(std::string("a\0b", 3)), 8u);
  EXPECT_EQ(names.FindOrAdd(std::string("A\0B", 3)), 8u);
  EXPECT_EQ(names.FindOrAdd(std::string("a\0c", 3)), 9u);
  EXPECT_EQ(names.size(), 9u);
  // Folding serves the comparison only: the label keeps the spelling that came first.
  EXPECT_EQ(Labels(names)[0], "Anna");
}

TEST(VertexDictionaryTest, NumbersInOrderOfFirstAppearanceThroughGrowth) {
  VertexDictionary names;
  constexpr uint32_t kCount = 200000;
  for (uint32_t i = 0; i < kCount; ++i) {
    // ASSERT stops at the first wrong number; otherwise one fault could print up to 200000
    // failures.
    ASSERT_EQ(names.FindOrAdd("name-" + std::to_string(i) + "-of-the-table"), i + 1);
  }
  // Capitals must lead back to the numbers given before the table grew. Had a name been lost on
  // the way, it would be added again and get a number above 200000.
  for (uint32_t i = 0; i < kCount; i += 997) {
    ASSERT_EQ(names.FindOrAdd("NAME-" + std::to_string(i) + "-OF-THE-TABLE"), i + 1);
  }
  const std::vector<std::string> labels = Labels(names);
  ASSERT_EQ(labels.size(), kCount);
  // Index 12345 is vertex 12346, whose name was made with i = 12345.
  EXPECT_EQ(labels[12345], "name-12345-of-the-table");
}

TEST(VertexDictionaryTest, LongNamesAndPrefixesAreDistinct) {
  VertexDictionary names;
  const std::string long_name(1 << 20, 'q');
  EXPECT_EQ(names.FindOrAdd(long_name), 1u);
  // One byte shorter than the name before it and otherwise equal, so the length must take part in
  // the comparison.
  EXPECT_EQ(names.FindOrAdd(long_name.substr(0, long_name.size() - 1)), 2u);
  EXPECT_EQ(names.FindOrAdd(std::string(1 << 20, 'Q')), 1u);
  for (size_t length = 1; length <= 20; ++length) {
    // Numbers 1 and 2 are taken by the long names, so the name of length 1 gets 3 and that of
    // length 20 gets 22.
    EXPECT_EQ(names.FindOrAdd(std::string(length, 'z')), length + 2);
  }
}

// Names up to kInlineBytes live folded in their slot, longer ones beside it; both kinds must match
// by folding, differ in their last byte and their length, and survive the table's growth.
TEST(VertexDictionaryTest, NamesAroundTheInlineLimit) {
  constexpr size_t kLimit = VertexDictionary::kInlineBytes;
  VertexDictionary names;
  // The name at index i has the number i + 1; the later loops rely on that.
  std::vector<std::string> added;
  // The lengths lie around multiples of 8 and around the inline limit. They must all differ: if a
  // change of kInlineBytes made one of its four lengths equal to one of the fixed ones, the
  // repeated name would find its old number and the assertion below would fail.
  for (size_t length : std::initializer_list<size_t>{7, 8, 9, 15, 16, 17, 23, 24, 25, kLimit - 1,
                                                     kLimit, kLimit + 1, kLimit + 9}) {
    // A letter that folds, a zero byte that could be taken for padding, and a byte outside ASCII.
    // With 13 lengths this makes 39 names.
    for (char last : {'x', '\0', '\xFF'}) {
      std::string name(length - 1, 'n');
      name += last;
      added.push_back(name);
      ASSERT_EQ(names.FindOrAdd(name), added.size()) << length;
    }
  }
  EXPECT_EQ(names.FindOrAdd("nn"), added.size() + 1);  // a shorter name padded with zeros
  EXPECT_EQ(names.FindOrAdd(std::string("nn\0", 3)), added.size() + 2);
  // Enough further names to grow the table several times, then every name again in capitals.
  for (uint32_t i = 0; i < 50000; ++i) {
    // The lengths run from 7 to 40 bytes, as up to 29 letters follow the number.
    const std::string name = "grown-" + std::to_string(i) + std::string(i % 30, 'g');
    // 39 names and the two short ones come before these, so the name for i = 0 gets number 42.
    ASSERT_EQ(names.FindOrAdd(name), added.size() + 3 + i);
  }
  for (size_t i = 0; i < added.size(); ++i) {
    std::string upper = added[i];
    // Only n and x occur as letters in these names; the zero byte and FF must stay as they are for
    // the name to match.
    for (char& c : upper) c = c == 'n' || c == 'x' ? static_cast<char>(c - 32) : c;
    EXPECT_EQ(names.FindOrAdd(upper), i + 1) << upper.size();
    // Names that fold alike must hash alike, or a lookup could start in another place and miss the
    // entry.
    EXPECT_EQ(VertexDictionary::Hash(upper), VertexDictionary::Hash(added[i]));
  }
  for (uint32_t i = 0; i < 50000; i += 7) {
    std::string name = "GROWN-" + std::to_string(i) + std::string(i % 30, 'G');
    ASSERT_EQ(names.FindOrAdd(name), added.size() + 3 + i);
  }
  // The limit serves here merely as an index near the middle, and has to stay below the 39 names
  // in the list.
  EXPECT_EQ(Labels(names)[kLimit], added[kLimit]);
}

// The same names under both ways of comparing, looked up one at a time and in one batch: folding
// joins spellings that differ in the case of a to z only; without folding every spelling is its
// own vertex, labelled with itself. Bytes outside a to z never fold.
TEST(VertexDictionaryTest, FoldingAndExactNamesOneAtATimeAndBatched) {
  const std::string long_lower = "a name longer than twenty-seven bytes";
  std::string long_upper = long_lower;
  for (char& c : long_upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
  const std::string at_limit(VertexDictionary::kInlineBytes, 'k');
  const std::string at_limit_upper(VertexDictionary::kInlineBytes, 'K');
  // Each name has its expected number at the same index in both lists. "Anna", "ANNA", "anna",
  // "Anna" is a single vertex with folding; without it the three spellings get 1, 2 and 3, and the
  // fourth name finds 1 again.
  const struct {
    std::vector<std::string> names;
    std::vector<uint32_t> folding;
    std::vector<uint32_t> exact;
  } cases[] = {
      {{"Anna", "ANNA", "anna", "Anna"}, {1, 1, 1, 1}, {1, 2, 3, 1}},
      {{"\xE9mile", "\xC9MILE", "\xE9MILE", "\xC3\xA9mile", "\xC3\x89mile"},
       {1, 2, 1, 3, 4},
       {1, 2, 3, 4, 5}},
      {{"[x]", "{x}", "@`", "{X}", "[X]"}, {1, 2, 3, 2, 1}, {1, 2, 3, 4, 5}},
      {{long_lower, long_upper, long_lower, long_upper}, {1, 1, 1, 1}, {1, 2, 1, 2}},
      {{at_limit, at_limit_upper, at_limit + "k", at_limit_upper + "K", at_limit_upper},
       {1, 1, 2, 2, 1},
       {1, 2, 3, 4, 2}},
      {{std::string("a\0b", 3), std::string("A\0B", 3), "ab", "AB"}, {1, 1, 2, 2}, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.names));
    for (const NameFolding folding : {NameFolding::kAscii, NameFolding::kNone}) {
      const std::vector<uint32_t>& expected = folding == NameFolding::kAscii ? c.folding : c.exact;
      // A new dictionary for each way of looking up, so that both start numbering at 1 and can be
      // held against the same list.
      VertexDictionary one(folding);
      std::vector<uint32_t> numbers;
      for (const std::string& name : c.names) numbers.push_back(one.FindOrAdd(name));
      EXPECT_EQ(numbers, expected);
      VertexDictionary batched(folding);
      const std::vector<std::string_view> views(c.names.begin(), c.names.end());
      // The batch writes one number for each name through a bare pointer, so the room must be
      // there before the call.
      std::vector<uint32_t> batch_numbers(views.size());
      batched.FindOrAddAll(views.data(), views.size(), batch_numbers.data());
      EXPECT_EQ(batch_numbers, expected);
      // Each vertex is labelled with the spelling that made it.
      std::vector<std::string> first_spellings;
      for (size_t i = 0; i < expected.size(); ++i) {
        // Numbers are given without gaps, so a number above the count of spellings so far marks a
        // new vertex. For 1, 2, 3, 2, 1 the names at indexes 0, 1 and 2 are taken and the last two
        // are not.
        if (expected[i] > first_spellings.size()) first_spellings.push_back(c.names[i]);
      }
      EXPECT_EQ(Labels(one), first_spellings);
      EXPECT_EQ(Labels(batched), first_spellings);
    }
  }
}

// Without folding, names that fold alike still find their own vertex after the table has grown.
TEST(VertexDictionaryTest, ExactNamesThroughGrowth) {
  VertexDictionary names(NameFolding::kNone);
  constexpr uint32_t kCount = 60000;
  for (uint32_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(names.FindOrAdd("name-" + std::to_string(i) + std::string(i % 40, 'x')), i + 1);
  }
  for (uint32_t i = 0; i < kCount; i += 13) {
    // Each capital spelling is new here and continues after the 60000 lower-case ones: i = 26 is
    // the third, with number 60003.
    ASSERT_EQ(names.FindOrAdd("NAME-" + std::to_string(i) + std::string(i % 40, 'X')),
              kCount + 1 + i / 13);
  }
  // The lower-case names must keep their numbers after the capitals were added among them.
  for (uint32_t i = 0; i < kCount; i += 7) {
    ASSERT_EQ(names.FindOrAdd("name-" + std::to_string(i) + std::string(i % 40, 'x')), i + 1);
  }
}

TEST(VertexDictionaryFindTest, FindsWithoutAdding) {
  for (const NameFolding folding : {NameFolding::kAscii, NameFolding::kNone}) {
    SCOPED_TRACE(folding == NameFolding::kAscii ? "folding" : "exact");
    VertexDictionary dictionary(folding);
    const std::string long_name(40, 'n');
    // 0 stands for not found, which is unambiguous as vertices count from 1. This first lookup is
    // made on an empty dictionary.
    EXPECT_EQ(dictionary.Find("ann"), 0u);
    dictionary.FindOrAdd("Ann");
    dictionary.FindOrAdd(long_name);
    EXPECT_EQ(dictionary.Find("Ann"), 1u);
    EXPECT_EQ(dictionary.Find("ANN"), folding == NameFolding::kAscii ? 1u : 0u);
    EXPECT_EQ(dictionary.Find(long_name), 2u);
    EXPECT_EQ(dictionary.Find(std::string(40, 'N')), folding == NameFolding::kAscii ? 2u : 0u);
    EXPECT_EQ(dictionary.Find(std::string(41, 'n')), 0u);
    // Still the two names added above: none of the lookups that failed left an entry behind.
    EXPECT_EQ(dictionary.size(), 2u);
  }
}

}  // namespace
}  // namespace tabulink

namespace tabulink {
namespace {

// Parts of one input numbered apart and merged in input order give the numbers, the labels and
// the edge records of one pass over the whole.
TEST(VertexDictionaryMerge, PartsMergedInOrderNumberAsOnePass) {
  std::vector<std::string> names;
  for (int i = 0; i < 3000; ++i) {
    std::string name(1, i % 7 == 0 ? 'n' : 'N');
    // The remainder by 1013 makes numbers recur across the 3000 names, and the changing first
    // letter makes them recur in another case. Which spelling becomes the label therefore depends
    // on which came first.
    name += std::to_string((i * 7919) % 1013);
    names.push_back(std::move(name));
  }
  VertexDictionary whole;
  EdgeSpool whole_edges;
  for (size_t i = 0; i + 1 < names.size(); i += 2) {
    const uint32_t from = whole.FindOrAdd(names[i]);
    const uint32_t to = whole.FindOrAdd(names[i + 1]);
    whole_edges.Append({from, to, true, names[i], " info"});
  }
  VertexDictionary merged;
  EdgeSpool merged_edges;
  for (const size_t cut : {size_t{0}, size_t{900}, size_t{2400}}) {
    // The parts are [0, 900), [900, 2400) and [2400, 3000). All bounds are even, so no pair of
    // names that forms an edge is split between two parts.
    const size_t end = cut == 0 ? 900 : cut == 900 ? 2400 : names.size();
    VertexDictionary part;
    EdgeSpool part_edges;
    for (size_t i = cut; i + 1 < end; i += 2) {
      const uint32_t from = part.FindOrAdd(names[i]);
      const uint32_t to = part.FindOrAdd(names[i + 1]);
      part_edges.Append({from, to, true, names[i], " info"});
    }
    // Each part numbers its vertices from 1, so its numbers mean nothing outside it. The map has
    // one entry for each vertex of the part and must exist before the edges are appended, which
    // translate their ends through it.
    const std::vector<uint32_t> map = merged.AddAll(part);
    ASSERT_EQ(map.size(), part.size());
    merged_edges.AppendAll(part_edges, map, nullptr);
  }
  std::vector<std::string> labels;
  whole.ForEachVertex([&](uint32_t, std::string_view label) { labels.emplace_back(label); });
  std::vector<std::string> merged_labels;
  merged.ForEachVertex(
      [&](uint32_t, std::string_view label) { merged_labels.emplace_back(label); });
  EXPECT_EQ(merged_labels, labels);
  EXPECT_EQ(merged_edges.count(), whole_edges.count());
  EdgeSpool::Reader a = whole_edges.ReadBack();
  EdgeSpool::Reader b = merged_edges.ReadBack();
  EdgeRecord x;
  EdgeRecord y;
  while (a.Next(x)) {
    ASSERT_TRUE(b.Next(y));
    // The ends are compared as merged numbers, so a wrong entry in a map shows here even when the
    // labels agree.
    EXPECT_EQ(std::tie(x.from, x.to, x.has_value, x.value, x.info),
              std::tie(y.from, y.to, y.has_value, y.value, y.info));
  }
  // The loop ends with the first spool; this makes sure that the second has no further record.
  EXPECT_FALSE(b.Next(y));
}

}  // namespace
}  // namespace tabulink
