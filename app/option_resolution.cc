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
                                         const std::vector<std::string>& header, bool have_header) {
  std::vector<TemplatePiece> pieces;
  std::string literal;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      literal += c;
      ++i;
      continue;
    }
    if (c == '}') throw UsageError{messages::UnmatchedBrace('}', text)};
    if (c != '{') {
      literal += c;
      continue;
    }
    const size_t close = text.find('}', i + 1);
    if (close == std::string_view::npos) {
      throw UsageError{messages::UnmatchedBrace('{', text)};
    }
    if (!literal.empty()) pieces.push_back({std::move(literal), 0});
    literal.clear();
    pieces.push_back(
        {{}, ResolveColumn(text.substr(i + 1, close - i - 1), "--append", header, have_header)});
    i = close;
  }
  if (!literal.empty()) pieces.push_back({std::move(literal), 0});
  return pieces;
}

// The partitions and vectors asked for, with their columns resolved and their names: the header
// name of the first column, or its number without a header (or with an empty header cell).
SideOptions ResolveSide(const NamedOptions& o, const std::vector<std::string>& header) {
  SideOptions side;
  side.decimal_mark = Mark(o);
  for (const SideArgument& given : o.side) {
    SideRequest request;
    request.kind = given.kind;
    if (given.kind != SideKind::kModePartition) {
      // A header name that holds a comma is one column; otherwise a comma separates two.
      std::string_view first = given.columns;
      std::string_view second;
      const bool whole_name =
          o.header && std::find(header.begin(), header.end(), first) != header.end();
      const size_t comma = first.find(',');
      if (!whole_name && comma != std::string_view::npos) {
        second = first.substr(comma + 1);
        first = first.substr(0, comma);
        if (first.empty() || second.empty() || second.find(',') != std::string_view::npos) {
          throw UsageError{messages::InvalidColumnPair(given.columns, given.option)};
        }
      }
      if (first.empty()) {
        throw UsageError{messages::InvalidColumnPair(given.columns, given.option)};
      }
      request.column = ResolveColumn(first, given.option, header, o.header);
      if (!second.empty())
        request.second_column = ResolveColumn(second, given.option, header, o.header);
      const auto index = static_cast<size_t>(request.column - 1);
      request.name = o.header && index < header.size() && !header[index].empty()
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

}  // namespace

RunOptions ResolveOptions(const NamedOptions& o, const OpenedTable& table,
                          const std::string& output) {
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
  options.layout = table.layout();
  options.layout.max_fields = needed;
  options.side = ResolveSide(o, header);
  return options;
}

}  // namespace tabulink
