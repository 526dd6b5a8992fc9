// SPDX-License-Identifier: MIT
#include "engine/vertex_table.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>

#include "engine/float_text.h"
#include "engine/messages.h"
#include "engine/numbering.h"
#include "engine/row_rules.h"
#include "engine/run_error.h"
#include "engine/table_opening.h"

namespace tabulink {
namespace {

// Loads a vertex table into one text buffer, then turns its rows into vertex numbers, labels,
// coordinates, appended text and observer values. The link between the steps is position: row r of
// a table is vertex r + 1 of its set, which Seed enforces, and vertices added by the edge table
// follow the rows. The functions that take both sets index them in one run, the second set
// starting at counts[0]. Errors found in a table's row go through TableError, so that they carry
// the table's name and line.
RunError TableError(const VertexColumns& columns, int64_t line, std::string text) {
  return RunError(ErrorKind::kBadTable, 0, columns.name, std::move(text)).AtLine(line);
}

// A coordinate as written when it is not scaled: the number as NormalizeNumber gives it.
struct Coordinate {
  double value = 0;
  std::string text;
};

// "0.1250": a value in [0, 1] with four decimals, the precision Pajek draws with.
std::string FourDecimals(double value) {
  // Works in ten-thousandths: 0.005 gives 50 steps, whose fraction "50" is padded with two zeros
  // to "0.0050". The upper bound gives "1.0000", as 10000 steps leave a fraction of "0" that is
  // padded with three more.
  const long steps = std::clamp(std::lround(value * 10000), 0L, 10000L);
  std::string text = std::to_string(steps / 10000) + ".";
  const std::string fraction = std::to_string(steps % 10000);
  text.append(4 - fraction.size(), '0');
  return text + fraction;
}

// Where `value` lies between `low` and `high`, from 0 to 1; 0.5 when they are equal. A range wider
// than the largest number (-1.7e308 to 1.7e308) is measured in halves, which cannot overflow.
double Share(double value, double low, double high) {
  const double span = high - low;
  // Written as a negation so that a span that is not a number also takes the middle. An infinite
  // span passes this test and is caught by the next one.
  if (!(span > 0)) return 0.5;
  if (std::isfinite(span)) return (value - low) / span;
  return (value / 2 - low / 2) / (high / 2 - low / 2);
}

}  // namespace

VertexTable::VertexTable(OpenedTable& table, const VertexColumns& columns,
                         const std::vector<int64_t>& side_columns, const RowRules& rules)
    : columns_(columns) {
  columns_.header = table.header();
  // Column 0 means that none was asked for. A column with two uses, such as key and label, is
  // stored once, and the order in which columns are first kept fixes the layout that Cell relies
  // on.
  const auto keep = [this](int64_t column) {
    if (column > 0 && std::find(kept_.begin(), kept_.end(), column) == kept_.end()) {
      kept_.push_back(column);
    }
  };
  keep(columns.key);
  keep(columns.label);
  keep(columns.x);
  keep(columns.y);
  keep(columns.z);
  for (const TemplatePiece& piece : columns.append) keep(piece.column);
  for (const int64_t column : side_columns) keep(column);
  // The key column must be above 0: it is what makes sure that kept_ is not empty when the maximum
  // is dereferenced.
  const int64_t widest = *std::max_element(kept_.begin(), kept_.end());

  // A row longer than the header shows only when every field is split.
  const std::unique_ptr<RowSource> rows =
      table.Rows(columns.row_width > 0 ? Fields::kMaxFields : widest);
  Fields fields;
  bool header_pending = true;
  std::string scratch;
  // A row that cannot be read is told at the vertex table's line, not the edge table's.
  const auto next = [&] {
    try {
      return rows->Next(fields);
    } catch (const RunError& error) {
      // An error without a line, or one that already names its file, passes through unchanged; the
      // others are reworded for the vertex table.
      if (error.line() == 0 || !error.file().empty()) throw;
      throw TableError(columns, error.line(), messages::ForVertexTable(messages::ErrorText(error)));
    }
  };
  for (RowKind row; (row = next()) != RowKind::kEnd;) {
    if (row == RowKind::kBlank) continue;
    // The first row that is not blank is the header, already taken from the opened table, so it
    // must not become a vertex. Blank rows before it leave the flag set.
    if (header_pending) {
      header_pending = false;
      continue;
    }
    if (columns.row_width > 0 && fields.count() > columns.row_width) {
      throw TableError(columns, rows->line(),
                       messages::RaggedRowText(fields.count(), columns.row_width, true));
    }
    // Unless empty cells are to be replaced, a template column must have text in each row. Pieces
    // with column 0 are literal text and have no cell to check; with trimming on, a cell of blanks
    // counts as empty.
    if (rules.empty != EmptyPolicy::kReplace) {
      for (const TemplatePiece& piece : columns.append) {
        if (piece.column == 0) continue;
        const std::string_view cell = fields[piece.column];
        if (!(rules.trim ? TrimBlanks(cell) : cell).empty()) continue;
        throw TableError(columns_, rows->line(),
                         messages::EmptyAppendedText(
                             messages::ColumnText(piece.column, columns_.header),
                             rows->ErrorValue(piece.column), "--vertex-append"));
      }
    }
    // The line is pushed before the cells are read, so lines_.size() - 1 is the current row's
    // index when a changed key is recorded below.
    lines_.push_back(rows->line());
    for (const int64_t column : kept_) {
      std::string_view cell = fields[column];
      if (rules.trim) cell = TrimBlanks(cell);
      bool changed = false;
      const std::string_view raw = cell;
      if (rules.sanitize) cell = Sanitize(cell, scratch, changed);
      if (changed && column == columns.key) quoted_keys_.emplace_back(lines_.size() - 1, raw);
      // The key's change shows in the label only when the label is the key's.
      if (changed && (column != columns.key || columns.label == 0)) ++changed_;
      // Tested after trimming and sanitizing, so it is the key as stored that must not be empty.
      if (column == columns.key && cell.empty()) {
        throw TableError(columns_, rows->line(),
                         messages::EmptyKeyText(messages::ColumnText(column, columns_.header)));
      }
      // Cells are kept as offsets, since text_ may move as it grows and views into it would
      // dangle. With two kept columns holding "ab" and "xyz", the first row adds 0, 2, 2, 3 and
      // the next row starts at index 4.
      cells_.push_back(text_.size());
      cells_.push_back(cell.size());
      text_ += cell;
    }
  }
  table.Close();
}

// The view points into text_ and lives as long as the table. `row` is not checked and must be
// below size(); an empty result does not tell an empty cell from a column that was not kept.
std::string_view VertexTable::Cell(size_t row, int64_t column) const {
  const auto at = std::find(kept_.begin(), kept_.end(), column);
  if (column < 1 || at == kept_.end()) return {};
  const size_t index = (row * kept_.size() + static_cast<size_t>(at - kept_.begin())) * 2;
  return std::string_view(text_.data() + cells_[index], cells_[index + 1]);
}

void VertexTable::Seed(VertexDictionary& dictionary) const {
  for (size_t row = 0; row < size(); ++row) {
    const std::string_view key = Cell(row, columns_.key);
    const uint32_t number = dictionary.FindOrAdd(key);
    if (number != row + 1) {
      throw TableError(columns_, lines_[row],
                       messages::KeyTwiceText(key, lines_[number - 1], lines_[row]));
    }
  }
}

void VertexTable::TellKeys(LabelClashes& clashes, int set) const {
  auto quoted = quoted_keys_.begin();
  for (size_t row = 0; row < size(); ++row) {
    const std::string* name = nullptr;
    // quoted_keys_ is in row order with at most one entry a row, so a single iterator keeps pace
    // with the loop. A null name means that sanitizing left the key as it was.
    if (quoted != quoted_keys_.end() && quoted->first == row) name = &(quoted++)->second;
    clashes.TableKey(set, static_cast<uint32_t>(row + 1), Cell(row, columns_.key), name,
                     lines_[row], columns_.name);
  }
}

VertexLines BuildVertexLines(const VertexOptions& options, const VertexTable* const tables[2],
                             const uint32_t counts[2], const std::vector<int64_t> first_lines[2],
                             const VertexDictionary* const dictionaries[2], DecimalMark mark) {
  const size_t total = size_t{counts[0]} + counts[1];
  VertexLines lines;
  lines.labels.resize(total);
  lines.further.resize(total);
  // Each vertex's coordinates, read first: scaling needs every axis's range.
  std::vector<std::optional<Coordinate>> xyz[3];
  if (options.coordinates()) {
    for (auto& axis : xyz) axis.resize(total);
  }
  bool any_coordinates = false;
  bool has_z = false;
  size_t at = 0;
  for (int set = 0; set < 2; ++set) {
    const VertexTable* const table = tables[set];
    const size_t rows = table != nullptr ? table->size() : 0;
    for (size_t row = 0; row < rows; ++row) {
      const VertexColumns& columns = table->columns();
      const size_t v = at + row;
      if (columns.label > 0) lines.labels[v] = std::string(table->Cell(row, columns.label));
      const int64_t axes[3] = {columns.x, columns.y, columns.z};
      // These hold the first filled and the first empty axis column of the row, for the message
      // below. A row with all axes empty passes here and is left to the missing_xy policy.
      int64_t given = 0;
      int64_t empty = 0;
      for (int a = 0; a < 3; ++a) {
        if (axes[a] == 0) continue;
        if (a == 2) has_z = true;
        const std::string_view cell = table->Cell(row, axes[a]);
        if (cell.empty()) {
          if (empty == 0) empty = axes[a];
          continue;
        }
        if (given == 0) given = axes[a];
        std::optional<std::string> number = NormalizeNumber(cell, mark);
        double value = 0;
        if (!number || !ReadDouble(*number, value)) {
          throw TableError(
              columns, table->line(row),
              messages::BadCoordinateText(cell, messages::ColumnText(axes[a], columns.header),
                                          mark == DecimalMark::kComma));
        }
        xyz[a][v] = Coordinate{value, std::move(*number)};
      }
      if (given != 0 && empty != 0) {
        throw TableError(
            columns, table->line(row),
            messages::PartialCoordinatesText(messages::ColumnText(given, columns.header),
                                             messages::ColumnText(empty, columns.header)));
      }
      any_coordinates |= given != 0;
    }
    // Steps by the set's vertex count, not by its rows, since vertices from the edge table lie
    // between the last row and the next set.
    at += counts[set];
  }

  // A vertex without coordinates: none for anyone when nobody has them, else an error or the
  // centre.
  if (any_coordinates && options.missing_xy == MissingCoordinates::kError) {
    at = 0;
    for (int set = 0; set < 2; ++set) {
      for (uint32_t i = 0; i < counts[set]; ++i) {
        // Looking at x is enough for a table that names it: a row with only some axes filled has
        // already thrown.
        if (xyz[0][at + i]) continue;
        std::string label;
        dictionaries[set]->ForEachVertex([&](uint32_t number, std::string_view name) {
          if (number == i + 1) label = name;
        });
        const VertexTable* const table = tables[set];
        if (table != nullptr && i < table->size()) {
          throw TableError(table->columns(), table->line(i),
                           messages::NoCoordinatesText(label, true));
        }
        // first_lines starts after the table's rows: with 3 rows, the vertex at i = 4 is the
        // second added one and its line is at index 1.
        const size_t added = i - (table != nullptr ? table->size() : 0);
        throw BadRowError(first_lines[set][added], messages::NoCoordinatesText(label, false));
      }
      at += counts[set];
    }
  }

  double low[3] = {0, 0, 0};
  double high[3] = {0, 0, 0};
  // Each axis has its own range, taken over both sets together, so the two sets share one scale.
  // An axis without values keeps 0 and 0, which are not used, as its vertices get the fixed middle
  // below.
  for (int a = 0; a < 3; ++a) {
    bool first = true;
    for (const auto& c : xyz[a]) {
      if (!c) continue;
      low[a] = first ? c->value : std::min(low[a], c->value);
      high[a] = first ? c->value : std::max(high[a], c->value);
      first = false;
    }
  }
  at = 0;
  for (int set = 0; set < 2; ++set) {
    const VertexTable* const table = tables[set];
    for (uint32_t i = 0; i < counts[set]; ++i) {
      const size_t v = at + i;
      std::string& further = lines.further[v];
      if (any_coordinates) {
        // Scaled output has three values even without a z column. Unscaled output has two unless
        // some table names z, and then vertices of a table without z get the middle for it.
        const int axes = has_z || options.scale ? 3 : 2;
        for (int a = 0; a < axes; ++a) {
          further += ' ';
          if (!xyz[a][v]) {
            // A vertex without coordinates (--missing-xy center), or the plane's z.
            further += "0.5000";
            continue;
          }
          if (!options.scale) {
            further += xyz[a][v]->text;
            continue;
          }
          further += FourDecimals(Share(xyz[a][v]->value, low[a], high[a]));
        }
      }
      // Only a vertex with a table row gets the template. Pieces are joined with nothing between
      // them: the text "ic " and a cell "Red" give " ic Red" with the leading blank.
      if (table != nullptr && i < table->size() && !table->columns().append.empty()) {
        further += ' ';
        for (const TemplatePiece& piece : table->columns().append) {
          further +=
              piece.column == 0 ? std::string_view(piece.text) : table->Cell(i, piece.column);
        }
      }
    }
    at += counts[set];
  }
  return lines;
}

std::optional<LabelTwice> FindLabelTwice(const VertexLines& lines,
                                         const VertexTable* const tables[2],
                                         const uint32_t counts[2],
                                         const std::vector<int64_t> first_lines[2],
                                         const VertexDictionary* const dictionaries[2]) {
  std::optional<LabelTwice> found;
  size_t at = 0;
  for (int set = 0; set < 2; ++set) {
    if (counts[set] == 0) continue;
    const VertexTable* const table = tables[set];
    const size_t rows = table != nullptr ? table->size() : 0;
    // Fills one end of the clash, so `found` must hold a value before it is called. A vertex
    // beyond the rows leaves its file unset and takes its line from the edge table.
    const auto place = [&](uint32_t number, int end) {
      found->vertices[end] = at + number;
      if (number <= rows) {
        found->files[end] = table->columns().name;
        found->lines[end] = table->line(number - 1);
      } else {
        found->lines[end] = first_lines[set][number - 1 - rows];
      }
    };
    // Made anew for each set, so a label shared between the two sets is no clash.
    std::unordered_map<std::string_view, uint32_t> seen;  // the first vertex of each label
    seen.reserve(counts[set]);
    dictionaries[set]->ForEachVertex([&](uint32_t number, std::string_view name) {
      const std::string& own = lines.labels[at + number - 1];
      const std::string_view label = own.empty() ? name : std::string_view(own);
      const auto [first, added] = seen.try_emplace(label, number);
      if (added) return;
      // Only the first clash is described; later ones, in either set, are just counted. Labels a,
      // b, a, a in the first set give vertices 1 and 3 with `more` raised by one.
      if (found) {
        ++found->more;
        return;
      }
      found.emplace();
      found->label = label;
      place(first->second, 0);
      place(number, 1);
    });
    at += counts[set];
  }
  return found;
}

void TellVertexRows(VertexObserver& observer, const VertexTable* const tables[2],
                    const uint32_t counts[2], bool two_mode, DecimalMark mark) {
  const std::vector<int64_t>& columns = observer.Columns();
  std::vector<std::string_view> values(columns.size());
  for (int set = 0; set < (two_mode ? 2 : 1); ++set) {
    const VertexTable* const table = tables[set];
    for (uint32_t i = 0; i < counts[set]; ++i) {
      const bool has_row = table != nullptr && i < table->size();
      for (size_t c = 0; c < columns.size(); ++c) {
        values[c] = has_row ? table->Cell(i, columns[c]) : std::string_view();
      }
      try {
        observer.NewVertex(set == 1, i + 1, set == 1, values.data(), has_row ? table->line(i) : 0);
      } catch (const RunError& error) {
        // Only a value that is no number, from a vertex with a row, is reworded with the table's
        // header and line; other errors go on unchanged.
        if (error.kind() != ErrorKind::kNotANumber || !has_row) throw;
        throw TableError(
            table->columns(), error.line(),
            messages::BadVectorText(error.text(),
                                    messages::ColumnText(error.column(), table->columns().header),
                                    mark == DecimalMark::kComma));
      }
    }
  }
}

}  // namespace tabulink
