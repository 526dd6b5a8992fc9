// SPDX-License-Identifier: MIT
// The row pass: every row of the table becomes an edge record, and every new name a vertex.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/edge_spool.h"
#include "engine/run_feedback.h"
#include "engine/run_options.h"
#include "engine/run_settings.h"
#include "engine/table_reader.h"
#include "engine/vertex_dictionary.h"

namespace tabulink {

// What the row pass gathers for the network file.
struct NetworkParts {
  explicit NetworkParts(bool two_mode_network)
      : two_mode(two_mode_network),
        second(two_mode_network ? std::make_unique<VertexDictionary>() : nullptr) {}

  bool two_mode;
  VertexDictionary first;
  std::unique_ptr<VertexDictionary> second;  // 2-mode only
  EdgeSpool edges;
  RowCounts counts;  // under the named-option row rules
};

// Reads the rows that `table` has left (the top lines are skipped already) into `parts`. In window
// mode it reports empty cells and loops, asks `settings` whether they are allowed, and shows the
// progress up to 50 of `line_count`. Returns false when an empty cell or a loop ended the run; the
// window has then been told, and nothing is to be written. Under active row rules (command-line
// mode) a row that breaks one throws a RunError at its line.
bool ReadEdges(TableReader& table, const RunOptions& options, RunSettings& settings,
               RunFeedback& feedback, int64_t line_count, NetworkParts& parts);

}  // namespace tabulink
