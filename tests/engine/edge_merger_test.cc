// SPDX-License-Identifier: MIT
// The duplicate merger against a plain restatement: enough pairs that its table grows several
// times, pairs in both orders, sums, maxima and counts, and the first row's texts kept.
#include "engine/edge_merger.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_folder.h"

namespace tabulink {
namespace {

// Runs the same 60000 generated rows through EdgeMerger under three duplicate policies, with
// ordered and unordered pairs, while a map and a vector build the expected result beside it. Rows
// go in through Take in batches, WriteTo puts the merged pairs into a spool, and the spool's
// reader hands them back. The comparison follows the order of first appearance, so the output
// order is checked along with the values.
class EdgeMergerTest : public testing::RunFolderTest {
 protected:
  EdgeMergerTest() : RunFolderTest("tabulink-merger-") {}
};

TEST_F(EdgeMergerTest, MergesAsAPlainMapWould) {
  for (const DuplicatePolicy policy :
       {DuplicatePolicy::kSum, DuplicatePolicy::kMax, DuplicatePolicy::kCount}) {
    for (const bool unordered : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(policy)) + (unordered ? " unordered" : ""));
      EdgeMerger merger(policy, unordered);
      // The reference: pairs in order of first appearance, with their rows' values.
      std::map<std::pair<uint32_t, uint32_t>, size_t> index;
      std::vector<std::pair<std::pair<uint32_t, uint32_t>, std::vector<std::string>>> pairs;
      std::vector<EdgeRecord> batch;
      std::vector<std::string> texts;
      // Room for every row up front means push_back never moves the strings, so a view of
      // texts.back() held in batch stays valid.
      texts.reserve(60000);
      for (uint32_t row = 0; row < 60000; ++row) {
        const uint32_t from = 1 + (row * 7919) % 9000;
        // The 32-bit product wraps from row 41011 on, and ordered pairs repeat only because of
        // that: rows 0 and 54000 both give (1, 1). In 64 bits the first repeat would come after
        // 63000 rows, more than this loop makes.
        const uint32_t to = 1 + (row * 104729) % 7;
        texts.push_back(row % 3 == 0 ? std::to_string(row % 11) + ".5" : std::to_string(row % 13));
        EdgeRecord record;
        record.from = from;
        record.to = to;
        record.has_value = true;
        record.value = texts.back();
        record.info = row % 2 ? " l \"a\"" : "";
        batch.push_back(record);
        auto key = std::make_pair(unordered ? std::min(from, to) : from,
                                  unordered ? std::max(from, to) : to);
        const auto [it, added] = index.try_emplace(key, pairs.size());
        // Keeps the pair as its first row had it, not the sorted key, since the merged edge is
        // expected in that direction.
        if (added) pairs.push_back({{from, to}, {}});
        pairs[it->second].second.push_back(texts.back() + "|" + std::string(record.info));
      }
      for (size_t start = 0; start < batch.size(); start += 128) {
        merger.Take(batch.data() + start, std::min<size_t>(128, batch.size() - start));
      }
      EXPECT_EQ(merger.pairs(), pairs.size());
      EXPECT_EQ(merger.merged(), static_cast<int64_t>(batch.size() - pairs.size()));
      EdgeSpool spool;
      merger.WriteTo(spool);
      EdgeSpool::Reader reader = spool.ReadBack();
      EdgeRecord edge;
      for (const auto& [pair, rows] : pairs) {
        ASSERT_TRUE(reader.Next(edge));
        EXPECT_EQ(edge.from, pair.first);
        EXPECT_EQ(edge.to, pair.second);
        const std::string first = rows.front().substr(0, rows.front().find('|'));
        EXPECT_EQ(std::string(edge.info), rows.front().substr(rows.front().find('|') + 1));
        Weight value = WeightValue(first);
        for (size_t k = 1; k < rows.size(); ++k) {
          const Weight next = WeightValue(rows[k].substr(0, rows[k].find('|')));
          value =
              policy == DuplicatePolicy::kSum ? AddWeights(value, next) : MaxWeight(value, next);
        }
        // A lone row must keep its value exactly as written, but still becomes 1 under kCount.
        // Rows 0 and 54000 hold 0.5 and 1.5, so (1, 1) gives 2 as a sum, 1.5 as a maximum and 2 as
        // a count.
        const std::string expected = policy == DuplicatePolicy::kCount ? std::to_string(rows.size())
                                     : rows.size() == 1                ? first
                                                                       : FormatWeight(value);
        EXPECT_EQ(std::string(edge.value), expected);
      }
      EXPECT_FALSE(reader.Next(edge));
    }
  }
}

}  // namespace
}  // namespace tabulink
