// SPDX-License-Identifier: MIT
// What the row pass gathers for the network file: the vertex dictionaries, the edge records and
// the counts of the row rules.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/edge_spool.h"
#include "engine/relation_edges.h"
#include "engine/run_options.h"
#include "engine/vertex_dictionary.h"
#include "engine/vertex_table.h"

namespace tabulink {

struct NetworkParts {
  explicit NetworkParts(bool two_mode_network, NameFolding folding = NameFolding::kAscii)
      : two_mode(two_mode_network),
        first(folding),
        second(two_mode_network ? std::make_unique<VertexDictionary>(folding) : nullptr) {}

  bool two_mode;
  VertexDictionary first;
  std::unique_ptr<VertexDictionary> second;  // 2-mode only
  EdgeSpool edges;
  RowCounts counts;  // under the named-option row rules
  // With --relation: the edges by relation, in place of `edges`.
  std::unique_ptr<RelationEdges> relations;
  // With vertex tables: for each set, the edge table's line where every vertex after the table's
  // rows first appears; and the vertex lines' labels and further text, once built.
  std::vector<int64_t> added_lines[2];
  std::unique_ptr<VertexLines> vertex_lines;
};

}  // namespace tabulink
