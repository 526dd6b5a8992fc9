// SPDX-License-Identifier: MIT
// The row pass: every row of the table becomes an edge record, and every new name a vertex. It
// drives the stages row by row: the row rules (row_rules.h, under the named options), numbering
// (numbering.h) and the sink (the spool, or the merger of duplicates, edge_merger.h); the window's
// report lines and questions are asked here, in row order.
#pragma once

#include <cstdint>

#include "engine/network_parts.h"
#include "engine/numbering.h"
#include "engine/row_source.h"
#include "engine/row_warnings.h"
#include "engine/run_feedback.h"
#include "engine/run_options.h"
#include "engine/run_settings.h"

namespace tabulink {

// Reads the rows that `table` has left (the top lines are skipped already) into `parts`. In window
// mode it reports empty cells and loops, asks `settings` whether they are allowed, and shows the
// progress up to 50 of `line_count`. Returns false when an empty cell or a loop ended the run; the
// window has then been told, and nothing is to be written. An `observer` hears of every new vertex
// (the table's layout must deliver its columns); without one, the pass does nothing more.
// Under active row rules (command-line mode) a row that breaks one throws a RunError at its line,
// and `feedback` hears of the rows read (RunFeedback::RowsRead). `warnings`, in window mode, looks
// at every row that becomes an edge.
// What a range of a table read apart (RowRules::range) cannot judge alone: a name with a double
// quote, which may clash with another spelling anywhere in the table (label_clashes.h). Thrown at
// the row, so that the whole table is read again on one thread.
struct NeedsOnePass {};

bool ReadEdges(RowSource& table, const RunOptions& options, RunSettings& settings,
               RunFeedback& feedback, int64_t line_count, NetworkParts& parts,
               VertexObserver* observer = nullptr, RowWarnings* warnings = nullptr);

}  // namespace tabulink
