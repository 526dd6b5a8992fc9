// SPDX-License-Identifier: MIT
#include "app/option_resolution.h"

#include <algorithm>
#include <charconv>

#include "engine/ascii_case.h"
#include "engine/messages.h"
#include "engine/number_text.h"
#include "engine/side_files.h"

namespace tabulink {

int64_t ResolveColumn(std::string_view value, std::string_view option,
                      const std::vector<std::string>& header, bool have_header) {
  const auto header_list = [&] { return messages::ColumnList(header, have_header); };
  if (!value.empty() &&
      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int64_t n = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec == std::errc() && n >= 1 && n <= Fields::kMaxFields) return n;
    throw UsageError{messages::InvalidColumn(value, option) + header_list()};
  }
  if (!have_header) {
    throw UsageError{messages::ColumnNameWithoutHeader(value, option) + header_list()};
  }
  for (size_t k = 0; k < header.size(); ++k) {
    if (header[k] == value) return static_cast<int64_t>(k + 1);
  }
  int64_t match = 0;
  int matches = 0;
  for (size_t k = 0; k < header.size(); ++k) {
    if (EqualFoldedAscii(header[k], value)) {
      match = static_cast<int64_t>(k + 1);
      ++matches;
    }
  }
  if (matches == 1) return match;
  throw UsageError{messages::UnknownColumn(value, option, matches > 0) + header_list()};
}

// The pieces of an --append template.
namespace {

std::vector<TemplatePiece> ParseTemplate(std::string_view text,
                                         const std::vector<std::string>& header, bool have_header,
                                         std::string_view option = "--append") {
  std::vector<TemplatePiece> pieces;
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
    pieces.push_back(
        {{}, ResolveColumn(text.substr(i + 1, close - i - 1), option, header, have_header)});
    i = close;
  }
  if (!literal.empty()) pieces.push_back({std::move(literal), 0});
  return pieces;
}

// A value COL or COL,COL2 (a header name holding a comma is one column): the two parts.
std::pair<std::string_view, std::string_view> ColumnPair(std::string_view value,
                                                         std::string_view option,
                                                         const std::vector<std::string>& header,
                                                         bool have_header) {
  const bool whole_name =
      have_header && std::find(header.begin(), header.end(), value) != header.end();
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

// The headers that side columns resolve against: the edge table's, or with --vertices the vertex
// tables' (COL in the first, COL2 in the second).
struct SideHeaders {
  const std::vector<std::string>* first;
  const std::vector<std::string>* second;  // null: no table for COL2
  bool have_header;
};

// The partitions and vectors asked for, with their columns resolved and their names: the header
// name of the first column, or its number without a header (or with an empty header cell).
SideOptions ResolveSide(const NamedOptions& o, const SideHeaders& headers) {
  const std::vector<std::string>& header = *headers.first;
  SideOptions side;
  side.decimal_mark = Mark(o);
  for (const SideArgument& given : o.side) {
    SideRequest request;
    request.kind = given.kind;
    if (given.kind != SideKind::kModePartition) {
      const auto [first, second] =
          ColumnPair(given.columns, given.option, header, headers.have_header);
      request.column = ResolveColumn(first, given.option, header, headers.have_header);
      if (!second.empty()) {
        if (headers.second == nullptr) {
          throw UsageError{messages::Quoted(given.option) +
                           std::string(messages::kSecondColumnNeedsVertices2)};
        }
        request.second_column =
            ResolveColumn(second, given.option, *headers.second, headers.have_header);
      }
      const auto index = static_cast<size_t>(request.column - 1);
      request.name = headers.have_header && index < header.size() && !header[index].empty()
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

// The columns of vertex table `set` (0: --vertices, 1: --vertices2).
VertexColumns ResolveVertexColumns(const NamedOptions& o, const OpenedTable& table, int set) {
  const std::vector<std::string>& header = table.header();
  VertexColumns columns;
  columns.name = set == 0 ? *o.vertices : *o.vertices2;
  // COL for both tables, or COL,COL2 for each its own.
  const auto column = [&](const std::optional<std::string>& value, std::string_view option) {
    if (!value) return int64_t{0};
    const auto [first, second] = ColumnPair(*value, option, header, true);
    return ResolveColumn(set == 1 && !second.empty() ? second : first, option, header, true);
  };
  columns.key = o.key ? column(o.key, "--key") : 1;
  columns.label = column(o.label, "--label");
  columns.x = column(o.x, "--x");
  columns.y = column(o.y, "--y");
  columns.z = column(o.z, "--z");
  if (o.vertex_append) {
    columns.append = ParseTemplate(*o.vertex_append, header, true, "--vertex-append");
  }
  return columns;
}

}  // namespace

RunOptions ResolveOptions(const NamedOptions& o, const OpenedTable& table,
                          const std::string& output, const OpenedTable* const vertex_tables[2]) {
  const std::vector<std::string>& header = table.header();
  RunOptions options;
  options.mode = RunMode::kCommandLine;
  options.output_name = output;
  options.top_lines = o.skip;
  options.two_mode = o.two_mode;
  options.undirected = !o.directed;
  options.first_column = ResolveColumn(o.source, "--source", header, o.header);
  options.second_column = ResolveColumn(o.target, "--target", header, o.header);
  if (o.weight) {
    options.format.value = ValueKind::kField;
    options.format.value_column = ResolveColumn(*o.weight, "--weight", header, o.header);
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
  if (o.append) rules.append = ParseTemplate(*o.append, header, o.header);
  rules.column_names = header;
  int64_t needed =
      std::max({options.first_column, options.second_column, options.format.value_column});
  for (const TemplatePiece& piece : rules.append) needed = std::max(needed, piece.column);
  if (o.relation) {
    options.relations.column = ResolveColumn(*o.relation, "--relation", header, o.header);
    options.relations.split = o.split_relations;
    needed = std::max(needed, options.relations.column);
  }
  options.layout = table.layout();
  options.layout.max_fields = needed;
  const bool keyed = vertex_tables != nullptr && vertex_tables[0] != nullptr;
  if (keyed) {
    VertexOptions& vertices = options.vertices;
    for (int set = 0; set < 2; ++set) {
      if (vertex_tables[set] == nullptr) continue;
      vertices.active[set] = true;
      vertices.tables[set] = ResolveVertexColumns(o, *vertex_tables[set], set);
    }
    vertices.unknown = o.unknown.value_or(UnknownPolicy::kError);
    vertices.scale = o.scale;
    vertices.missing_xy = o.missing_xy.value_or(MissingCoordinates::kError);
    options.side = ResolveSide(
        o, {&vertex_tables[0]->header(),
            vertex_tables[1] != nullptr ? &vertex_tables[1]->header() : nullptr, true});
  } else {
    options.side = ResolveSide(o, {&header, &header, o.header});
  }
  return options;
}

}  // namespace tabulink
