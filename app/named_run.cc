// SPDX-License-Identifier: MIT
#include "app/named_run.h"

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

#include "app/option_resolution.h"
#include "app/progress_bar.h"
#include "engine/conversion_run.h"
#include "engine/messages.h"
#include "engine/number_text.h"
#include "engine/platform/file.h"
#include "engine/platform/path_identity.h"
#include "engine/row_rules.h"
#include "engine/run_error.h"
#include "engine/side_files.h"
#include "engine/table_opening.h"
#include "engine/workbook/sheet_source.h"

namespace tabulink {

// The file part of a message: INPUT as given.
std::string Located(std::string_view file, int64_t line) {
  std::string text(messages::kProgram);
  text += file;
  if (line > 0) {
    text += ':';
    text += std::to_string(line);
  }
  return text + ": ";
}

namespace {

// --inspect shows three rows and judges the columns' kinds from up to 50.
constexpr size_t kShownRows = 3;
constexpr size_t kJudgedRows = 50;

// What a column's first cells look like: "integer" (every one a whole number, so a partition keeps
// them), "number" (every one a number by the weights' rule), "text", or "empty".
std::string_view CellKind(const std::vector<PreviewRow>& rows, size_t first_row, size_t column,
                          DecimalMark mark) {
  bool any = false;
  bool integers = true;
  bool numbers = true;
  for (size_t r = first_row; r < rows.size(); ++r) {
    if (column >= rows[r].cells.size() || Trim(rows[r].cells[column]).empty()) continue;
    const std::string& cell = rows[r].cells[column];
    any = true;
    if (integers && !ParseDecimalInteger(cell)) integers = false;
    if (numbers && !NormalizeNumber(cell, mark)) numbers = false;
  }
  if (!any) return "empty";
  if (integers) return "integer";
  return numbers ? "number" : "text";
}

std::string_view QuoteRuleName(QuoteRule rule) {
  switch (rule) {
    case QuoteRule::kCsv:
      return "csv";
    case QuoteRule::kStrip:
      return "strip";
    case QuoteRule::kNone:
      return "none";
  }
  return "";
}

// Whether the delimiter is the one that the table's sep= line named.
bool FromSepLine(const OpenedTable& table) {
  return !table.separator_detected() && table.sep_line() &&
         *table.sep_line() == table.layout().separator;
}

std::string Summary(const RunTotals& totals, bool two_mode, bool directed, bool split,
                    const SideSummary& side, const OpenedTable& table) {
  messages::JoinSummary join;
  join.without_edges = totals.without_edges;
  join.relations = totals.relations;
  join.split = split;
  // A workbook's sheet has no delimiter; it tells of the empty rows it skipped.
  const OpenedSheet* sheet = table.sheet();
  return std::string(messages::kProgram) +
         messages::SummaryText(totals.first_count, totals.second_count, two_mode, directed,
                               totals.edges, totals.counts, side,
                               sheet != nullptr
                                   ? std::string()
                                   : messages::SummaryDelimiterText(table.layout().separator,
                                                                    table.separator_detected(),
                                                                    FromSepLine(table)),
                               sheet != nullptr ? *sheet->empty_rows : 0, join);
}

// The option that names each of `count` outputs (as RunOutputNames lists them for `o`), the one
// that gives it another name, and whether it holds the network: the project file or the networks,
// each side file in the order given, the legend.
struct OutputRole {
  std::string option;
  std::string rename;
  bool network = false;
};
std::vector<OutputRole> OutputRoles(const NamedOptions& o, size_t count) {
  std::vector<OutputRole> roles;
  const size_t legend = o.legend ? 1 : 0;
  if (o.project) {
    roles.push_back({"--project", o.project_path ? "--project" : "-o", true});
  } else {
    const size_t networks = count - std::min(count, o.side.size() + legend);
    for (size_t k = 0; k < networks; ++k) {
      roles.push_back({o.split_relations ? "--split-relations" : "-o", "-o", true});
    }
    for (const SideArgument& given : o.side) {
      roles.push_back({given.kind == SideKind::kModePartition ? given.option
                                                               : given.option + " " + given.columns,
                       "-o"});
    }
  }
  if (legend != 0) roles.push_back({"--legend", "--legend"});
  roles.resize(count, {"-o", "-o", true});
  return roles;
}

// The folder that `file` names its file in, as given ("" for the current folder).
std::string FolderOf(const std::string& file) {
  std::string folder = file.substr(0, FileNameStart(file));
  // Without the separators at its end, unless that leaves nothing ("/") or a drive ("C:\").
  while (folder.size() > 1 && FileNameStart(folder) == folder.size() && folder.back() != ':' &&
         folder[folder.size() - 2] != ':') {
    folder.pop_back();
  }
  return folder;
}

// A side file that is one of the tables: the error every output that is an input gets, then
// which option named it and what it is.
std::string SideFileIsTable(std::string_view error, const std::string& file, const OutputRole& role,
                            const std::string& table) {
  return std::string(error) + '\n' + std::string(messages::kProgram) +
         messages::OutputIsTable(file, role.option, table, role.rename);
}

// Every file a run writes (`files`, as RunOutputNames lists them) must be distinct, none of them
// the input, the file on standard input or a vertex table, and none a name that the system keeps
// for a device. Names are compared as the system resolves them, so that "n.net" and "./n.net" (and
// on Windows "N.NET") are one file. Then each must be a file in a folder that exists, so that a run
// does not read a whole table to find that it cannot write.
void CheckOutputs(const NamedOptions& o, std::vector<std::string> files) {
  std::vector<OutputRole> roles = OutputRoles(o, files.size());
  // Standard output is no file of the run's.
  for (size_t i = files.size(); i-- > 0;) {
    if (files[i] != "-") continue;
    files.erase(files.begin() + static_cast<std::ptrdiff_t>(i));
    roles.erase(roles.begin() + static_cast<std::ptrdiff_t>(i));
  }
  const bool from_stdin = o.input == kStandardInputName;
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].empty()) throw UsageError{messages::BlankOutputName(roles[i].rename)};
    if (IsReservedDeviceName(files[i])) throw IoError(ENAMETOOLONG, files[i]);
    if (from_stdin ? IsStandardInputFile(files[i]) : SameOutputPath(o.input, files[i])) {
      // The network itself is told as the nine parameters tell it; a side file as well, then
      // with the two names on a line of their own.
      if (roles[i].network) throw OutputIsInput{};
      throw Refusal{SideFileIsTable(
          messages::kOutputIsInput, files[i], roles[i],
          from_stdin ? "the table on standard input" : "the input table " + messages::Quoted(o.input))};
    }
    for (const auto* table : {&o.vertices, &o.vertices2}) {
      if (!*table || !SameOutputPath(**table, files[i])) continue;
      if (roles[i].network) throw OutputIsInput{**table};
      throw Refusal{SideFileIsTable(messages::kOutputIsVertexTable, files[i], roles[i],
                                    "the vertex table " + messages::Quoted(**table))};
    }
    for (size_t k = 0; k < i; ++k) {
      if (SameOutputPath(files[k], files[i])) {
        throw UsageError{
            messages::OutputsClash(files[k], roles[k].option, files[i], roles[i].option)};
      }
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (KindOfPath(files[i]) == PathKind::kFolder) {
      throw Refusal{files[i] + ": " + messages::OutputIsFolder(roles[i].rename)};
    }
    const std::string given_folder = FolderOf(files[i]);
    const std::string folder = given_folder.empty() ? "." : given_folder;
    switch (KindOfPath(folder)) {
      case PathKind::kNothing:
        throw Refusal{files[i] + ": " + messages::FolderMissing(folder)};
      case PathKind::kOther:
        throw Refusal{files[i] + ": " + messages::NotAFolder(folder)};
      case PathKind::kFolder:
        // A new output is made in its folder. (One that exists may be a link to a file
        // elsewhere, which is replaced there; opening it tells.)
        if (KindOfPath(files[i]) == PathKind::kNothing && FolderRefusesNewFiles(folder)) {
          throw Refusal{files[i] + ": " + messages::FolderRefusesFiles(folder)};
        }
        break;
      case PathKind::kUnknown:
        break;
    }
  }
}

// A table (the input, standard input or a vertex table) that is a folder: said so, by its name.
void RefuseFolder(const RunError& error) {
  if (error.kind() == ErrorKind::kFile && error.code() == EISDIR) {
    throw Refusal{error.file() + ": " + std::string(messages::kFolderNotTable)};
  }
}

// How `o` opens its table.
TableRequest RequestOf(const NamedOptions& o) {
  TableRequest request;
  request.path = o.input;
  request.standard_input = o.input == kStandardInputName;
  request.decode = true;
  request.encoding = o.encoding;
  // By the CSV and the plain rule a lone CR ends a row too; the nine parameters' rule drops it.
  request.lone_cr_ends_lines = o.quotes != QuoteRule::kStrip;
  request.separator = o.delimiter;
  request.quotes = o.quotes;
  request.top_lines = o.skip;
  request.sep_line = true;
  request.header = o.header;
  // Without a header the first row gives the table's width.
  // The first rows give the table's width without a header, and tell title lines above it.
  request.rows_ahead = o.inspect ? kJudgedRows : kTitleLookRows;
  request.workbooks = true;
  request.sheet = o.sheet.value_or(std::string());
  request.threads = o.threads;
  return request;
}

// How `o` opens the vertex table `path`: as the edge table is, with its own delimiter and
// encoding, always with a header, and without the edge table's top lines.
TableRequest VertexRequestOf(const NamedOptions& o, const std::string& path) {
  TableRequest request;
  request.path = path;
  request.decode = true;
  request.encoding = o.vertex_encoding;
  request.lone_cr_ends_lines = o.quotes != QuoteRule::kStrip;
  request.separator = o.vertex_delimiter;
  request.quotes = o.quotes;
  request.header = true;
  request.one_column = true;
  request.rows_ahead = o.inspect ? kJudgedRows : 0;
  // A workbook's sheet may be a vertex table too.
  request.workbooks = true;
  request.sheet = o.vertex_sheet.value_or(std::string());
  request.threads = o.threads;
  return request;
}

// The options that only one kind of table has a use for.
void CheckKindOptions(const NamedOptions& o, const OpenedTable& table) {
  if (table.sheet() == nullptr) {
    if (o.sheet) throw UsageError{messages::SheetOfTextTable("--sheet", o.input)};
    if (o.delimiter && table.sep_line() && *table.sep_line() != *o.delimiter) {
      throw UsageError{messages::SepLineClash(*table.sep_line(), *o.delimiter)};
    }
    return;
  }
  if (o.delimiter) throw UsageError{messages::OptionForTextTables("-d", o.input, "delimiter")};
  if (o.quotes_given) {
    throw UsageError{messages::OptionForTextTables("--quotes", o.input, "quoting")};
  }
  if (o.encoding != Encoding::kAuto) {
    throw UsageError{messages::OptionForTextTables("--encoding", o.input, "encoding")};
  }
}

// The workbook's sheets with their sizes, for --inspect.
void WriteSheetList(WorkbookFile& file, std::ostream& out) {
  out << "sheets:\n";
  const std::vector<SheetListing> sheets = ListSheets(file);
  for (size_t k = 0; k < sheets.size(); ++k) {
    const SheetSize& size = sheets[k].size;
    out << messages::InspectSheet(k + 1, sheets[k].name, size.rows, size.last_row, size.columns,
                                  sheets[k].hidden)
        << '\n';
  }
}

// The workbook's sheets, and the sheet read, for --inspect.
void WriteSheets(const OpenedSheet& sheet, std::ostream& out) {
  WriteSheetList(*sheet.file, out);
  out << messages::InspectChosenSheet(sheet.name) << '\n';
}

// A choice of sheet by `option` that picks none, as a usage error; `out`, when given, receives
// the workbook's sheets first (--inspect), to choose from.
[[noreturn]] void RefuseSheetChoice(const SheetChoiceError& error, std::string_view option,
                                    std::string_view file, std::ostream* out) {
  if (out != nullptr && error.workbook != nullptr) {
    WriteSheetList(*error.workbook, *out);
    *out << std::flush;
  }
  std::vector<messages::SheetNameText> sheets;
  for (const SheetInfo& info : error.sheets) sheets.push_back({info.name, info.hidden});
  switch (error.reason) {
    case SheetChoiceError::Reason::kFirstHidden:
      throw UsageError{messages::FirstSheetHiddenText(file, option, sheets)};
    case SheetChoiceError::Reason::kAmbiguous: {
      size_t number = 0;
      for (const char c : error.wanted) number = number * 10 + static_cast<size_t>(c - '0');
      throw UsageError{messages::AmbiguousSheetText(error.wanted, option, number,
                                                    sheets[number - 1].name, error.named)};
    }
    case SheetChoiceError::Reason::kUnknown:
      break;
  }
  throw UsageError{messages::UnknownSheetText(error.wanted, file, sheets)};
}

// What --inspect shows: the delimiter, the quote rule and every column with its first cells.
void WriteInspection(const NamedOptions& o, const OpenedTable& table, bool has_header,
                     std::ostream& out) {
  const std::vector<std::string>& header = table.header();
  const std::vector<PreviewRow>& rows = table.rows_ahead();
  if (table.sheet() != nullptr) {
    WriteSheets(*table.sheet(), out);
  } else {
    out << messages::InspectDelimiter(table.layout().separator, table.separator_detected(),
                                      FromSepLine(table))
        << '\n';
    if (table.separator_detected()) {
      out << messages::InspectWhy(messages::DetectedText(table.detection())) << '\n';
    }
    out << messages::InspectQuotes(QuoteRuleName(o.quotes)) << '\n';
  }
  const size_t first_data = has_header ? 1 : 0;
  // The columns that the run takes: the header's, or the first row's.
  const size_t columns = has_header ? header.size() : rows.empty() ? 0 : rows.front().cells.size();
  out << messages::InspectColumns(columns, has_header) << '\n';
  const size_t shown = std::min(rows.size(), first_data + kShownRows);
  for (size_t k = 0; k < columns; ++k) {
    out << "  " << k + 1;
    if (has_header) out << "  " << (k < header.size() ? header[k] : std::string());
    out << "  " << CellKind(rows, first_data, k, Mark(o)) << "  |";
    for (size_t r = first_data; r < shown; ++r) {
      const auto& cells = rows[r].cells;
      out << " " << (k < cells.size() ? cells[k] : std::string()) << " |";
    }
    out << "\n";
  }
  // What the run would refuse or cut: title lines above the table, or a longer row.
  if (const TitleLines title = FindTitleLines(rows); title.skip > 0) {
    out << messages::InspectNote(messages::TitleLinesText(title)) << '\n';
  } else if (table.sheet() == nullptr && !rows.empty()) {
    const int64_t blank_led = BlankLedCells(rows.front().cells);
    for (size_t r = 1; r < rows.size(); ++r) {
      const std::vector<std::string>& cells = rows[r].cells;
      if (cells.size() <= columns) continue;
      const auto width = static_cast<int64_t>(columns);
      const auto count = static_cast<int64_t>(cells.size());
      const std::string name = DelimiterInName(
          count,
          [&cells](int64_t k) { return std::string_view(cells[static_cast<size_t>(k - 1)]); },
          width, blank_led, table.layout().separator);
      out << messages::InspectNote("line " + std::to_string(rows[r].line) + ": " +
                                   messages::RaggedRowText(
                                       count, width, has_header, name, {},
                                       std::all_of(cells.begin() + width, cells.end(),
                                                   [](const std::string& c) { return c.empty(); })))
          << '\n';
      break;
    }
  }
  out << std::flush;
}

// What --inspect shows of the join: how many of the vertex tables' keys the edges reach, and the
// first few keys without edges and edge names the tables lack.
void WriteJoin(const JoinReport& join, std::ostream& out) {
  out << "join: " << join.matched << " of " << join.table_vertices << messages::kJoinKeysWithEdges
      << '\n'
      << messages::kJoinKeysWithoutEdges << join.without_edges_count;
  for (size_t i = 0; i < join.without_edges.size(); ++i) {
    out << (i == 0 ? ": " : ", ") << join.without_edges[i];
  }
  if (join.without_edges_count > join.without_edges.size()) out << ", ...";
  out << '\n' << messages::kJoinNamesMissing << join.missing_count;
  for (size_t i = 0; i < join.missing.size(); ++i) {
    out << (i == 0 ? ": " : ", ") << join.missing[i].first << " (line " << join.missing[i].second
        << ")";
  }
  if (join.missing_count > join.missing.size()) out << ", ...";
  out << '\n' << std::flush;
}

}  // namespace

int RunConversion(const NamedOptions& o, std::ostream& out, std::ostream& err, int progress_columns,
                  std::string& shown_input) {
  const bool from_stdin = o.input == kStandardInputName;
  // "-" and an empty -o both write to standard output.
  const std::string output = o.output.empty() ? std::string(1, '-') : o.output;
  if (!from_stdin && output != "-" && SameFile(o.input, output)) throw OutputIsInput{};
  std::unique_ptr<OpenedTable> opened;
  try {
    opened = OpenedTable::Open(RequestOf(o));
  } catch (const SheetChoiceError& error) {
    RefuseSheetChoice(error, "--sheet", o.input, o.inspect ? &out : nullptr);
  } catch (const RunError& error) {
    RefuseFolder(error);
    throw;
  }
  OpenedTable& table = *opened;
  CheckKindOptions(o, table);
  if (table.sheet() != nullptr) shown_input = o.input + ":" + table.sheet()->name;
  std::unique_ptr<OpenedTable> vertex_tables[2];
  const std::optional<std::string>* const vertex_paths[2] = {&o.vertices, &o.vertices2};
  for (int set = 0; set < 2; ++set) {
    if (!*vertex_paths[set]) continue;
    const std::string& path = **vertex_paths[set];
    try {
      vertex_tables[set] = OpenedTable::Open(VertexRequestOf(o, path));
    } catch (const SheetChoiceError& error) {
      RefuseSheetChoice(error, "--vertex-sheet", path, nullptr);
    } catch (const RunError& error) {
      RefuseFolder(error);
      // What the rows read ahead (detection, decoding) met is told at the vertex table's line.
      const bool table_error =
          error.kind() == ErrorKind::kBadTable || (error.line() > 0 && error.file().empty());
      if (!table_error) throw;
      throw RunError(ErrorKind::kBadTable, 0, path,
                     messages::ForVertexTable(messages::ErrorText(error)))
          .AtLine(error.line());
    }
    if (vertex_tables[set]->header().empty()) {
      throw RunError(ErrorKind::kBadTable, 0, path, std::string(messages::kEmptyVertexTable));
    }
    const bool sheet = vertex_tables[set]->sheet() != nullptr;
    if (!sheet && o.vertex_sheet) {
      throw UsageError{messages::SheetOfTextTable("--vertex-sheet", path)};
    }
    if (sheet && o.vertex_delimiter) {
      throw UsageError{messages::OptionForTextTables("--vertex-delimiter", path, "delimiter")};
    }
    if (sheet && o.vertex_encoding_given) {
      throw UsageError{messages::OptionForTextTables("--vertex-encoding", path, "encoding")};
    }
  }
  const OpenedTable* const vertex_opened[2] = {vertex_tables[0].get(), vertex_tables[1].get()};
  VertexSources sources;
  sources.tables[0] = vertex_tables[0].get();
  sources.tables[1] = vertex_tables[1].get();
  std::unique_ptr<ProgressBar> progress;
  if (progress_columns > 0 && !o.quiet && !o.inspect) {
    // A workbook's sheet is no text whose bytes could be counted: its bar counts rows.
    const std::optional<uint64_t> total = table.sheet() != nullptr ? std::nullopt
                                          : from_stdin             ? StandardInputSize()
                                                                   : table.size();
    progress = std::make_unique<ProgressBar>(err, table.raw_bytes(), total, progress_columns,
                                             output == "-");
  }
  // --inspect shows the table as it is, also when the columns asked for do not fit it.
  if (o.inspect) {
    WriteInspection(o, table, o.header, out);
    for (int set = 0; set < 2; ++set) {
      if (vertex_tables[set] == nullptr) continue;
      out << '\n' << messages::kVertexTableHead << **vertex_paths[set] << ":\n";
      WriteInspection(o, *vertex_tables[set], true, out);
    }
    if (o.vertices) {
      out << "\n";
      WriteJoin(InspectJoin(table, ResolveOptions(o, table, output, vertex_opened), sources, 5),
                out);
    }
    return 0;
  }
  const RunOptions options = ResolveOptions(o, table, output, o.vertices ? vertex_opened : nullptr);

  // The outputs known before the table is read are checked before it is; split relations are
  // named after the rows, and checked then.
  if (!o.split_relations) {
    CheckOutputs(o, RunOutputNames(options.output_name, options.side, /*trim=*/true));
  }
  SideSummary side;
  RunTotals totals;
  try {
    totals = ConvertTable(table, options, &side, progress.get(), sources,
                          [&o](const std::vector<std::string>& files) { CheckOutputs(o, files); });
  } catch (const RunError& error) {
    if (error.kind() != ErrorKind::kNotANumber) throw;
    // Told as the weights are: the column with its header name, and the hint for commas.
    throw BadRowError(
        error.line(),
        messages::BadVectorText(error.text(), messages::ColumnText(error.column(), table.header()),
                                o.decimal_comma));
  }
  if (progress) progress->Clear();
  // A warning is no summary: -q keeps it.
  if (const std::optional<LabelTwice>& twice = totals.label_twice) {
    const std::string& input = shown_input.empty() ? o.input : shown_input;
    const auto file = [&](int end) -> const std::string& {
      return twice->files[end].empty() ? input : twice->files[end];
    };
    err << messages::kProgram
        << messages::LabelTwiceWarning(twice->label, twice->vertices[0], file(0), twice->lines[0],
                                       twice->vertices[1], file(1), twice->lines[1], twice->more)
        << '\n';
  }
  if (const std::optional<LookAlike>& pair = totals.look_alike) {
    err << messages::kProgram
        << messages::LookAlikeWarning(shown_input.empty() ? o.input : shown_input, *pair) << '\n';
  }
  const bool split = o.split_relations && !o.project;
  if (!o.quiet) err << Summary(totals, o.two_mode, o.directed, split, side, table) << std::flush;
  return 0;
}

}  // namespace tabulink
