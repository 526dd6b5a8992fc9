// SPDX-License-Identifier: MIT
// What the row pass gathers for the network file: the vertex dictionaries, the edge records and
// the counts of the row rules.
#pragma once

#include <memory>

#include "engine/edge_spool.h"
#include "engine/run_options.h"
#include "engine/vertex_dictionary.h"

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
};

}  // namespace tabulink
