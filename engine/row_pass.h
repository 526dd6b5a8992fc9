// SPDX-License-Identifier: MIT
// The row pass: every row of the table becomes an edge record, and every new name a vertex.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/edge_spool.h"
#include "engine/relation_edges.h"
#include "engine/row_source.h"
#include "engine/run_feedback.h"
#include "engine/run_options.h"
#include "engine/run_settings.h"
#include "engine/vertex_dictionary.h"
#include "engine/vertex_table.h"

namespace tabulink {

// What the row pass gathers for the network file.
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

// Watches the vertices that the row pass creates, with the row that created each: for the side
// files, which take a column's value for every new vertex.
class VertexObserver {
 public:
  virtual ~VertexObserver() = default;
  // The fields whose texts NewVertex receives, in this order; asked once, before the first row.
  virtual const std::vector<int64_t>& Columns() const = 0;
  // Called once for every new vertex, in the order the rows meet them (a row's first cell before
  // its second): vertex `number`, counted within its dictionary (`second_set`: the second set of a
  // 2-mode network), was created by the row's second cell when `by_second_cell`, else by its
  // first. values[i] is that row's field Columns()[i]; `line` is the line of the input where the
  // row began. The texts last until the call returns. May throw RunError, which ends the run.
  virtual void NewVertex(bool second_set, uint32_t number, bool by_second_cell,
                         const std::string_view* values, int64_t line) = 0;
};

// The named options' cell rules, which the vertex tables share with the edge table. Drops blanks
// and tabs at both ends.
std::string_view TrimBlanks(std::string_view text);
// A double quote becomes an apostrophe, and a line break (CR LF, LF or CR) one blank. Returns
// `text` itself when nothing changes, else the changed text in `scratch`.
std::string_view Sanitize(std::string_view text, std::string& scratch, bool& changed);

// Reads the rows that `table` has left (the top lines are skipped already) into `parts`. In window
// mode it reports empty cells and loops, asks `settings` whether they are allowed, and shows the
// progress up to 50 of `line_count`. Returns false when an empty cell or a loop ended the run; the
// window has then been told, and nothing is to be written. An `observer` hears of every new vertex
// (the table's layout must deliver its columns); without one, the pass does nothing more.
// Under active row rules (command-line mode) a row that breaks one throws a RunError at its line,
// and `feedback` hears of the rows read (RunFeedback::RowsRead).
bool ReadEdges(RowSource& table, const RunOptions& options, RunSettings& settings,
               RunFeedback& feedback, int64_t line_count, NetworkParts& parts,
               VertexObserver* observer = nullptr);

}  // namespace tabulink
