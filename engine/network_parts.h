// SPDX-License-Identifier: MIT
// What the row pass gathers for the network file: the vertex dictionaries, the edge records and
// the counts of the row rules.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/edge_spool.h"
#include "engine/label_clashes.h"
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
  // The names that labels would write alike, told of the vertex tables' keys (the row pass makes
  // its own without tables).
  std::unique_ptr<LabelClashes> label_clashes;
  // With `note_changed_labels`, the numbers of the vertices whose labels sanitizing changed, of the
  // first set and of the second (besides counts.labels_changed): for parts of a table read in
  // pieces, whose vertices are counted once when the pieces are merged.
  // Under the row rules: a name with an invisible character beside one without it.
  std::optional<LookAlike> look_alike;
  bool note_changed_labels = false;
  std::vector<uint32_t> changed_labels[2];
};

}  // namespace tabulink
