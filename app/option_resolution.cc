// SPDX-License-Identifier: MIT
#include "app/option_resolution.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <utility>

#include "engine/ascii_case.h"
#include "engine/messages.h"
#include "engine/number_text.h"
#include "engine/row_rules.h"
#include "engine/run_error.h"
#include "engine/side_files.h"
#include "engine/workbook/sheet_source.h"

namespace tabulink {

namespace {

// Drops blanks, tabs and no-break spaces (U+00A0 in UTF-8) at both ends.
std::string_view TrimName(std::string_view text) {
  for (;;) {
    if (text.starts_with(' ') || text.starts_with('\t')) {
      text.remove_prefix(1);
    } else if (text.starts_with("\xC2\xA0")) {
      text.remove_prefix(2);
    } else if (text.ends_with(' ') || text.ends_with('\t')) {
      text.remove_suffix(1);
    } else if (text.ends_with("\xC2\xA0")) {
      text.remove_suffix(2);
    } else {
      return text;
    }
  }
}

std::string ColumnList(const TableColumns& columns) {
  return messages::ColumnList(columns.header, columns.have_header, columns.width);
}

// The columns whose header name is `name`: those equal to it, else those equal regardless of the
// case of a to z.
std::vector<int64_t> ColumnsNamed(std::string_view name, const TableColumns& columns) {
  std::vector<int64_t> found;
  if (!columns.have_header) return found;
  for (const bool folded : {false, true}) {
    for (size_t k = 0; k < columns.header.size(); ++k) {
      const std::string_view cell = TrimName(columns.header[k]);
      if (folded ? EqualFoldedAscii(cell, name) : cell == name) {
        found.push_back(static_cast<int64_t>(k + 1));
      }
    }
    if (!found.empty()) break;
  }
  return found;
}

}  // namespace

int64_t ResolveColumn(std::string_view value, std::string_view option, const TableColumns& columns,
                      bool names) {
  const std::string_view name = TrimName(value);
  const std::vector<int64_t> named = names ? ColumnsNamed(name, columns) : std::vector<int64_t>();
  if (named.size() > 1) {
    throw UsageError{messages::ColumnNamedTwice(value, option, named) + ColumnList(columns)};
  }
  const bool digits = !name.empty() && std::all_of(name.begin(), name.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
  if (!digits) {
    if (!columns.have_header) {
      throw UsageError{messages::ColumnNameWithoutHeader(value, option) + ColumnList(columns)};
    }
    if (named.empty()) {
      throw UsageError{messages::UnknownColumn(value, option, false) +
                       (columns.title_lines.empty() ? "" : "; " + columns.title_lines) +
                       ColumnList(columns)};
    }
    return named.front();
  }
  int64_t n = 0;
  const auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
  const bool in_range = ec == std::errc() && n >= 1 && n <= Fields::kMaxFields;
  const bool within = in_range && (columns.width == 0 || n <= columns.width);
  if (!named.empty()) {
    // A number that is also a column's name: the name when the number can be no column.
    if (!within || named.front() == n) return named.front();
    throw UsageError{messages::NumberAndName(value, option, n, named.front()) +
                     ColumnList(columns)};
  }
  if (!in_range) {
    throw UsageError{messages::InvalidColumn(value, option) + ColumnList(columns)};
  }
  // A sheet of one column, unless title lines above its table are the likelier reason.
  if (!within && columns.sheet != nullptr && columns.width == 1 && columns.title_lines.empty()) {
    std::vector<messages::SheetSizeText> sheets;
    for (const SheetListing& listing : ListSheets(*columns.sheet->file)) {
      sheets.push_back({listing.name, listing.size.rows, listing.size.columns, listing.hidden});
    }
    throw UsageError{messages::PastOneColumnSheet(value, option, columns.sheet->name,
                                                  columns.sheet_option, sheets)};
  }
  if (!within) {
    throw UsageError{messages::PastLastColumn(value, option, columns.width, columns.whole_row,
                                              columns.separator, columns.title_lines,
                                              columns.separator_given) +
                     ColumnList(columns)};
  }
  return n;
}

// The pieces of an --append template.
namespace {

std::vector<TemplatePiece> ParseTemplate(std::string_view text, const TableColumns& columns,
                                         std::string_view option = "--append") {
  std::vector<TemplatePiece> pieces;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) throw UsageError{messages::TemplateControlText(text, option)};
  }
  std::string literal;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      literal += c;
      ++i;
      continue;
    }
    if (c == '}') throw UsageError{messages::UnmatchedBrace('}', text, option)};
    if (c != '{') {
      literal += c;
      continue;
    }
    const size_t close = text.find('}', i + 1);
    if (close == std::string_view::npos) {
      throw UsageError{messages::UnmatchedBrace('{', text, option)};
    }
    if (!literal.empty()) pieces.push_back({std::move(literal), 0});
    literal.clear();
    pieces.push_back({{}, ResolveColumn(text.substr(i + 1, close - i - 1), option, columns)});
    i = close;
  }
  if (!literal.empty()) pieces.push_back({std::move(literal), 0});
  return pieces;
}

// A value COL or COL,COL2 (a header name holding a comma is one column): the two parts.
std::pair<std::string_view, std::string_view> ColumnPair(std::string_view value,
                                                         std::string_view option,
                                                         const TableColumns& columns) {
  const std::vector<std::string>& header = columns.header;
  const bool whole_name =
      columns.have_header && std::find(header.begin(), header.end(), value) != header.end();
  const size_t comma = value.find(',');
  std::string_view first = value;
  std::string_view second;
  if (!whole_name && comma != std::string_view::npos) {
    second = first.substr(comma + 1);
    first = first.substr(0, comma);
    if (second.empty() || second.find(',') != std::string_view::npos) first = {};
  }
  if (first.empty()) throw UsageError{messages::InvalidColumnPair(value, option)};
  return {first, second};
}

// The partitions and vectors asked for, with their columns resolved against `columns` (COL2
// against `second`, which is null when the second columns have no table: --vertices without
// --vertices2), and their names: the header name of the first column, or its number without a
// header (or with an empty header cell).
SideOptions ResolveSide(const NamedOptions& o, const TableColumns& columns,
                        const TableColumns* second_columns) {
  const std::vector<std::string>& header = columns.header;
  SideOptions side;
  side.decimal_mark = Mark(o);
  for (const SideArgument& given : o.side) {
    SideRequest request;
    request.kind = given.kind;
    if (given.kind != SideKind::kModePartition) {
      const auto [first, second] = ColumnPair(given.columns, given.option, columns);
      request.column = ResolveColumn(first, given.option, columns);
      if (!second.empty()) {
        if (second_columns == nullptr) {
          throw UsageError{messages::Quoted(given.option) +
                           std::string(messages::kSecondColumnNeedsVertices2)};
        }
        request.second_column = ResolveColumn(second, given.option, *second_columns);
      }
      const auto index = static_cast<size_t>(request.column - 1);
      request.name = columns.have_header && index < header.size() && !header[index].empty()
                         ? header[index]
                         : std::to_string(request.column);
    }
    if (o.missing && given.kind == SideKind::kPartition) {
      request.missing_class = *ParseDecimalInteger(*o.missing);
    }
    if (o.missing && given.kind == SideKind::kVector) {
      request.missing_number = *NormalizeNumber(*o.missing, side.decimal_mark);
    }
    side.requests.push_back(std::move(request));
  }
  if (o.project) {
    if (o.project_path) {
      side.project_path = *o.project_path;
    } else {
      // OUT.net gives OUT.paj; a name without ".net" gets ".paj" added.
      side.project_path = std::string(WithoutNetExtension(o.output)) + ".paj";
    }
  }
  if (o.legend) side.legend_path = *o.legend;
  return side;
}

// The columns that options name in `table`: its header (when it has one) and its width.
TableColumns ColumnsOf(const OpenedTable& table, bool have_header,
                       std::string_view sheet_option) {
  const std::vector<std::string>& header = table.header();
  TableColumns columns;
  columns.header = header;
  columns.have_header = have_header;
  columns.width = static_cast<int64_t>(header.size());
  if (!have_header && !table.rows_ahead().empty()) {
    columns.width = static_cast<int64_t>(table.rows_ahead().front().cells.size());
  }
  columns.sheet = table.sheet();
  columns.sheet_option = sheet_option;
  if (columns.width == 1 && table.sheet() == nullptr) {
    columns.whole_row = table.rows_ahead().front().cells.front();
    columns.separator = table.layout().separator;
    columns.separator_given = !table.separator_detected() && !table.sep_line();
  }
  if (const TitleLines title = FindTitleLines(table.rows_ahead());
      title.skip > 0) {
    columns.title_lines = messages::TitleLinesText(title);
  }
  return columns;
}

// A header of numbers only above rows whose name cells are numbers too reads as well as data: the
// run does not guess which it is.
void CheckNumericHeader(const OpenedTable& table, int64_t first, int64_t second, DecimalMark mark) {
  const std::vector<PreviewRow>& rows = table.rows_ahead();
  if (rows.size() < 2) return;
  const std::vector<std::string>& header = rows.front().cells;
  const auto number = [mark](std::string_view cell) {
    return !Trim(cell).empty() && NormalizeNumber(cell, mark).has_value();
  };
  if (header.empty() || !std::all_of(header.begin(), header.end(), number)) return;
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& cells = rows[r].cells;
    for (const int64_t column : {first, second}) {
      const auto index = static_cast<size_t>(column - 1);
      if (index >= cells.size() || !number(cells[index])) return;
    }
  }
  std::string row;
  const std::string separator = table.sheet() != nullptr ? "," : table.layout().separator;
  for (size_t k = 0; k < header.size(); ++k) row += (k == 0 ? "" : separator) + header[k];
  throw RunError(ErrorKind::kBadTable, 0, table.name(),
                 messages::NumericHeaderText(row, rows.front().line))
      .AtLine(rows.front().line);
}

// A name column without a header cell whose cells are empty in every row read ahead (a
// spreadsheet's empty first column) holds no names: the advice is -s and -t, not --empty.
void CheckEmptyNameColumns(const OpenedTable& table, const TableColumns& columns, int64_t first,
                           int64_t second, bool header) {
  const std::vector<PreviewRow>& rows = table.rows_ahead();
  const size_t data = header ? 1 : 0;
  if (rows.size() <= data) return;
  const auto empty = [&rows](size_t from, int64_t column) {
    const auto index = static_cast<size_t>(column - 1);
    for (size_t r = from; r < rows.size(); ++r) {
      if (index < rows[r].cells.size() && !Trim(rows[r].cells[index]).empty()) return false;
    }
    return true;
  };
  for (const int64_t column : {first, second}) {
    if (!empty(0, column)) continue;
    std::vector<int64_t> names;
    for (int64_t k = 1; k <= columns.width && names.size() < 2; ++k) {
      if (!empty(data, k)) names.push_back(k);
    }
    throw UsageError{messages::EmptyNameColumnText(column, header, rows.size() - data, names) +
                     ColumnList(columns)};
  }
}

// A weight column given by number whose header cell reads as a number, as the weights below it do:
// the first row may as well be the first edge of a table without a header. Named by its header
// cell, the column confirms the header.
// Whether -w CELL would name the column by its header cell: a cell that is no column number.
bool NamesAColumn(std::string_view cell, size_t width) {
  if (cell.empty() || cell.size() > 9 ||
      !std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return true;
  }
  const auto number = static_cast<size_t>(std::stoul(std::string(cell)));
  return number == 0 || number > width;
}

void CheckNumericWeightHeader(const OpenedTable& table, std::string_view given, int64_t column,
                              DecimalMark mark) {
  const std::vector<PreviewRow>& rows = table.rows_ahead();
  if (rows.size() < 2 || given.empty() ||
      !std::all_of(given.begin(), given.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return;
  }
  const auto index = static_cast<size_t>(column - 1);
  const auto number = [mark](std::string_view cell) {
    return !Trim(cell).empty() && NormalizeNumber(cell, mark).has_value();
  };
  const std::vector<std::string>& header = rows.front().cells;
  if (index >= header.size() || Trim(header[index]) == given || !number(header[index])) return;
  for (size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& cells = rows[r].cells;
    if (index < cells.size() && !Trim(cells[index]).empty() && !number(cells[index])) return;
  }
  throw RunError(ErrorKind::kBadTable, 0, table.name(),
                 messages::NumericWeightHeaderText(column, Trim(header[index]),
                                                   NamesAColumn(Trim(header[index]), header.size())))
      .AtLine(rows.front().line);
}

// The columns of vertex table `set` (0: --vertices, 1: --vertices2).
VertexColumns ResolveVertexColumns(const NamedOptions& o, const TableColumns& columns, int set) {
  VertexColumns vertex;
  vertex.name = set == 0 ? *o.vertices : *o.vertices2;
  // COL for both tables, or COL,COL2 for each its own.
  const auto column = [&](const std::optional<std::string>& value, std::string_view option) {
    if (!value) return int64_t{0};
    const auto [first, second] = ColumnPair(*value, option, columns);
    try {
      return ResolveColumn(set == 1 && !second.empty() ? second : first, option, columns);
    } catch (UsageError& error) {
      // COL alone names a column of both tables: say which one lacks it.
      if (set == 1) error.message += messages::InSecondVertexTable(vertex.name, second.empty());
      throw;
    }
  };
  vertex.key = o.key ? column(o.key, "--key") : 1;
  vertex.label = column(o.label, "--label");
  vertex.x = column(o.x, "--x");
  vertex.y = column(o.y, "--y");
  vertex.z = column(o.z, "--z");
  if (o.vertex_append) vertex.append = ParseTemplate(*o.vertex_append, columns, "--vertex-append");
  if (!o.ragged) vertex.row_width = columns.width;
  return vertex;
}

}  // namespace

RunOptions ResolveOptions(const NamedOptions& o, const OpenedTable& table,
                          const std::string& output, const OpenedTable* const vertex_tables[2]) {
  const std::vector<std::string>& header = table.header();
  const TableColumns columns = ColumnsOf(table, o.header, "--sheet");
  RunOptions options;
  options.mode = RunMode::kCommandLine;
  options.output_name = output;
  options.top_lines = o.skip;
  options.two_mode = o.two_mode;
  options.undirected = !o.directed;
  options.first_column = ResolveColumn(o.source, "--source", columns, o.columns_given);
  options.second_column = ResolveColumn(o.target, "--target", columns, o.columns_given);
  if (options.first_column == options.second_column) {
    throw UsageError{
        messages::SameSourceAndTarget(messages::ColumnText(options.first_column, header)) +
        ColumnList(columns)};
  }
  if (table.sheet() == nullptr) {
    CheckEmptyNameColumns(table, columns, options.first_column, options.second_column, o.header);
  }
  if (o.header) {
    CheckNumericHeader(table, options.first_column, options.second_column, Mark(o));
  }
  if (o.weight) {
    options.format.value = ValueKind::kField;
    options.format.value_column = ResolveColumn(*o.weight, "--weight", columns);
    if (o.header) {
      CheckNumericWeightHeader(table, *o.weight, options.format.value_column, Mark(o));
    }
  }
  RowRules& rules = options.rules;
  rules.active = true;
  rules.header = o.header;
  rules.trim = o.trim;
  rules.fold = o.fold;
  rules.sanitize = true;
  rules.empty = o.empty;
  rules.loops = o.loops;
  rules.duplicates = o.duplicates;
  rules.weights = o.weights_text    ? WeightRule::kText
                  : o.decimal_comma ? WeightRule::kDecimalComma
                                    : WeightRule::kNumber;
  if (o.append) rules.append = ParseTemplate(*o.append, columns);
  rules.column_names = header;
  rules.title_lines = columns.title_lines;
  int64_t needed =
      std::max({options.first_column, options.second_column, options.format.value_column});
  for (const TemplatePiece& piece : rules.append) needed = std::max(needed, piece.column);
  if (o.relation) {
    options.relations.column = ResolveColumn(*o.relation, "--relation", columns);
    options.relations.split = o.split_relations;
    needed = std::max(needed, options.relations.column);
  }
  options.layout = table.layout();
  options.layout.max_fields = needed;
  // A text table's row longer than its header is a cell with the delimiter in it; a sheet's rows
  // have the cells they have.
  const bool text = table.sheet() == nullptr;
  rules.delimited = text;
  rules.delimiter_given = o.delimiter.has_value();
  if (text && columns.width > 0) {
    // Every field is split, so that a longer row shows as one.
    rules.row_width = columns.width;
    rules.ragged = o.ragged;
    options.layout.max_fields = Fields::kMaxFields;
    rules.header_blank_led = BlankLedCells(
        o.header || table.rows_ahead().empty() ? header : table.rows_ahead().front().cells);
  }
  if (vertex_tables == nullptr || vertex_tables[0] == nullptr) {
    options.side = ResolveSide(o, columns, &columns);
    options.threads.count = o.threads;
    return options;
  }
  // With vertex tables the side columns are theirs.
  VertexOptions& vertices = options.vertices;
  std::optional<TableColumns> vertex_columns[2];
  for (int set = 0; set < 2; ++set) {
    if (vertex_tables[set] == nullptr) continue;
    vertex_columns[set] = ColumnsOf(*vertex_tables[set], true, "--vertex-sheet");
    vertices.active[set] = true;
    vertices.tables[set] = ResolveVertexColumns(o, *vertex_columns[set], set);
    // A workbook's sheet is named in messages with its workbook: "book.xlsx:Nodes:7".
    if (const OpenedSheet* sheet = vertex_tables[set]->sheet()) {
      vertices.tables[set].name += ":" + sheet->name;
    }
  }
  vertices.unknown = o.unknown.value_or(UnknownPolicy::kError);
  vertices.scale = o.scale;
  vertices.missing_xy = o.missing_xy.value_or(MissingCoordinates::kError);
  options.side =
      ResolveSide(o, *vertex_columns[0], vertex_columns[1] ? &*vertex_columns[1] : nullptr);
  options.threads.count = o.threads;
  return options;
}

}  // namespace tabulink
