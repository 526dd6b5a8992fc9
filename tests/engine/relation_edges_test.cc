// SPDX-License-Identifier: MIT
// The relations' edges against a plain list for each: buffers small enough that they go to the
// temporary file many times over, relations of very different sizes, texts long and short, and
// every relation read back (twice) in the order appended.
#include "engine/relation_edges.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/support/run_folder.h"

namespace tabulink {
namespace {

class RelationEdgesTest : public testing::RunFolderTest {
 protected:
  RelationEdgesTest() : RunFolderTest("tabulink-relations-") {}
};

using Edge = std::tuple<uint32_t, uint32_t, bool, std::string, std::string>;

TEST_F(RelationEdgesTest, ReadsBackWhatWasAppendedOneRelationAtATime) {
  for (const size_t memory : {size_t{1} << 20, size_t{300}}) {
    SCOPED_TRACE(memory);
    RelationEdges relations(/*fold=*/true, memory);
    std::vector<std::vector<Edge>> expected;
    const char* const names[] = {"cites", "Replies", "quotes", "REPLIES", "likes"};
    for (uint32_t row = 0; row < 20000; ++row) {
      // Most rows cite; a long value now and then, information on some rows.
      const char* const name = names[row % 7 == 0 ? row % 5 : 0];
      const uint32_t relation = relations.Of(name);
      if (relation == expected.size()) expected.emplace_back();
      Edge edge{row + 1, row * 31 + 7, row % 3 != 0, row % 101 == 0 ? std::string(200, 'w') : "2",
                row % 4 == 0 ? " l \"x" + std::to_string(row) + "\"" : ""};
      if (!std::get<2>(edge)) std::get<3>(edge).clear();
      relations.Append(relation, {std::get<0>(edge), std::get<1>(edge), std::get<2>(edge),
                                  std::get<3>(edge), std::get<4>(edge)});
      expected[relation].push_back(edge);
    }
    ASSERT_EQ(relations.size(), 4U);          // Replies and REPLIES are one
    EXPECT_EQ(relations.name(3), "Replies");  // first met at row 21, before REPLIES
    EXPECT_EQ(relations.edges(), 20000);
    for (int pass = 0; pass < 2; ++pass) {
      for (uint32_t r = 0; r < relations.size(); ++r) {
        std::vector<Edge> got;
        relations.ForEachEdge(r, [&](const EdgeRecord& e) {
          got.emplace_back(e.from, e.to, e.has_value, std::string(e.value), std::string(e.info));
        });
        EXPECT_TRUE(got == expected[r]) << "relation " << r;
      }
    }
  }
}

}  // namespace
}  // namespace tabulink
