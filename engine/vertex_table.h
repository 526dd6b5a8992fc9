// SPDX-License-Identifier: MIT
// A vertex table: a second table whose rows are vertices, keyed by one column and joined to the
// edge table's names. Its rows number the vertices first (1 .. k, in row order); its columns give
// the vertex lines their labels, coordinates and further text, and the side files their values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/label_clashes.h"
#include "engine/number_text.h"
#include "engine/run_options.h"
#include "engine/vertex_dictionary.h"

namespace tabulink {

class OpenedTable;
class VertexObserver;

class VertexTable {
 public:
  // Reads every row of `table` (opened with a header, not read from since), keeping the cells of
  // the columns `columns` names and of `side_columns`. Cells are trimmed and sanitized by
  // `rules` as the edge table's names are. An empty key throws a kBadTable error at its line.
  VertexTable(OpenedTable& table, const VertexColumns& columns,
              const std::vector<int64_t>& side_columns, const RowRules& rules);

  // The rows, in table order.
  size_t size() const { return lines_.size(); }
  // The physical line where row `row` (from 0) began.
  int64_t line(size_t row) const { return lines_[row]; }
  // The cell of `column` in row `row`: empty beyond the row's fields and for a column not kept.
  std::string_view Cell(size_t row, int64_t column) const;
  const VertexColumns& columns() const { return columns_; }
  // Labels and appended cells that sanitizing changed.
  int64_t changed() const { return changed_; }

  // Gives the keys the numbers 1 .. size() in `dictionary` (empty). A key given twice throws a
  // kBadTable error naming both lines.
  void Seed(VertexDictionary& dictionary) const;
  // Tells `clashes` of the keys as set `set`'s first names, for the edges' names that labels
  // would write alike with them.
  void TellKeys(LabelClashes& clashes, int set) const;

 private:
  VertexColumns columns_;
  std::vector<int64_t> kept_;  // the columns kept, in the order of each row's cells
  std::vector<int64_t> lines_;
  std::vector<size_t> cells_;  // for row r and kept column c: the start of the cell in text_,
                               // at (r * kept_.size() + c) * 2, its size after it
  std::string text_;
  int64_t changed_ = 0;
  // The keys that sanitizing changed, by row, as the table spells them.
  std::vector<std::pair<size_t, std::string>> quoted_keys_;
};

// The vertex lines' labels and the text after them (the coordinates and the appended template)
// for a network whose first `table_rows[set]` vertices of each set come from the vertex tables.
// `first_lines[set]` holds, for each vertex after them, the edge table's line where its name
// first appears. Numbers count both sets together: the second set after the first.
struct VertexLines {
  std::vector<std::string> labels;   // empty: the dictionary's label
  std::vector<std::string> further;  // starts with a blank when not empty
};

// Builds the vertex lines from the tables (tables[set] may be null: no table for that set).
// Coordinates that are no number, a vertex with some of them, and one without any while others
// have them (under MissingCoordinates::kError) throw at the vertex table's line, or at the edge
// table's (a kBadRow error) for a vertex that has no row.
VertexLines BuildVertexLines(const VertexOptions& options, const VertexTable* const tables[2],
                             const uint32_t counts[2], const std::vector<int64_t> first_lines[2],
                             const VertexDictionary* const dictionaries[2], DecimalMark mark);

// The first vertex, by number, whose label on its line an earlier vertex of its set has; labels
// are compared byte for byte, as written.
std::optional<LabelTwice> FindLabelTwice(const VertexLines& lines,
                                         const VertexTable* const tables[2],
                                         const uint32_t counts[2],
                                         const std::vector<int64_t> first_lines[2],
                                         const VertexDictionary* const dictionaries[2]);

// Tells `observer` (the side records) of every vertex in number order, with the values of its
// vertex-table row (none for a vertex without one): a vertex of the second set of a 2-mode network
// as created by a second cell, so that it takes the requests' second columns. A value that is no
// number is told as a kBadTable error at the vertex table's line.
void TellVertexRows(VertexObserver& observer, const VertexTable* const tables[2],
                    const uint32_t counts[2], bool two_mode, DecimalMark mark);

}  // namespace tabulink
