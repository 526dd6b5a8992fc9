// SPDX-License-Identifier: MIT
#include "app/named_options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>

#include "app/progress_bar.h"
#include "engine/ascii_case.h"
#include "engine/conversion_run.h"
#include "engine/file_io.h"
#include "engine/messages.h"
#include "engine/number_text.h"
#include "engine/platform/file.h"
#include "engine/platform/path_identity.h"
#include "engine/run_error.h"
#include "engine/run_settings.h"
#include "engine/side_files.h"
#include "engine/side_options.h"
#include "engine/table_preview.h"
#include "engine/text_encoding.h"
#include "engine/text_sources.h"
#include "engine/version.h"

namespace tabulink {

// Every text of this front end that the user reads.
const char* const kHelpText =
    "Usage: tabulink INPUT OUTPUT SEPARATOR FIRST SECOND VALUE IGNORE MODE DIRECTION\n"
    "  or:  tabulink [OPTIONS] INPUT [-o OUTPUT]\n"
    "  or:  tabulink                 (no parameters: opens the main window)\n"
    "\n"
    "Converts a delimited text table into a Pajek network file (.net).\n"
    "\n"
    "Named options (used as soon as any parameter starts with - and a letter, or --):\n"
    "  INPUT                  the table; - reads standard input\n"
    "  -o, --output FILE      the network file (default, or -: standard output); an\n"
    "                         existing file is replaced only once the network is complete\n"
    "  -d, --delimiter SEP    one character, or tab, comma, semicolon, space, pipe, \\t;\n"
    "                         default: detected from the first 50 rows (, ; tab |)\n"
    "      --encoding ENC     the table's text encoding: auto (default: a byte order\n"
    "                         mark decides, else UTF-8), utf-8, utf-16le, utf-16be,\n"
    "                         cp1252 (Windows \"ANSI\", Excel's CSV), latin1, cp850,\n"
    "                         macroman; the network is always UTF-8\n"
    "      --quotes RULE      csv (default: \"...\" may hold separators, line breaks and\n"
    "                         \"\"), strip (remove all quotes and apostrophes), none\n"
    "      --skip N           lines to skip before the header (default 0)\n"
    "      --no-header        the first row is data; columns only by number\n"
    "  -s, --source COL       column of the first vertex (default 1)\n"
    "  -t, --target COL       column of the second vertex (default 2)\n"
    "  -w, --weight COL       column of the edge weight (default: no weight)\n"
    "                         COL: a number from 1, or a header name (any letter case)\n"
    "      --two-mode         sources and targets are separate vertex sets\n"
    "      --directed         *Arcs instead of *Edges\n"
    "      --empty POLICY     an empty name or weight cell: error (default), drop the\n"
    "                         row, keep (***UNKNOWN*** vertices, weight 0)\n"
    "      --loops POLICY     a row naming one vertex twice: keep (default), drop, error\n"
    "      --duplicates HOW   rows with the same pair: keep (default), sum, count, max\n"
    "      --trim, --no-trim  drop blanks and tabs around cells (default: --trim)\n"
    "      --fold RULE        ascii (default: names match regardless of the case of\n"
    "                         a to z), none (names match only byte for byte)\n"
    "      --decimal-comma    weights like 0,5 and 1.000,5 (written 0.5 and 1000.5)\n"
    "      --weights RULE     number (default: checked) or text (copied unchecked)\n"
    "      --append TEMPLATE  text after the weight on every edge line; {COL} is that\n"
    "                         column's cell, {{ and }} are braces\n"
    "      --inspect          show the delimiter, quoting and columns (and whether\n"
    "                         they hold integers, numbers or text); write nothing\n"
    "  -q, --quiet            no summary line, no progress bar (a bar is shown on a\n"
    "                         terminal when a run lasts more than a second)\n"
    "  -h, --help             this text\n"
    "      --version          the version\n"
    "Side files (named after -o OUT.net, so they need -o FILE or --project FILE):\n"
    "      --partition COL[,COL2]  OUT.NAME.clu, NAME the column's: a class for every\n"
    "                         vertex from the row where it first appears (COL for a\n"
    "                         first cell, COL2 for a second); whole numbers stay,\n"
    "                         texts become 1, 2, ... (the summary lists them);\n"
    "                         repeatable\n"
    "      --vector COL[,COL2]     OUT.NAME.vec: a number for every vertex, read as\n"
    "                         weights are (--decimal-comma too); repeatable\n"
    "      --mode-partition   OUT.modes.clu: 1 for the first set, 2 for the second\n"
    "                         (needs --two-mode)\n"
    "      --missing N        the value of a vertex without one (default 0)\n"
    "      --legend FILE      the classes of text partitions as a table in FILE\n"
    "      --project[=FILE]   one Pajek project OUT.paj (or FILE; a next argument\n"
    "                         ending in .paj is taken as FILE) holding the network\n"
    "                         and every partition and vector, in place of the\n"
    "                         separate files\n"
    "\n"
    "Nine parameters (the form scripts use; kept as it always was):\n"
    "  INPUT      the text table to read\n"
    "  OUTPUT     the network file to write; - writes to standard output\n"
    "  SEPARATOR  comma, semicolon or blank; any other word means a tab\n"
    "  FIRST      column of the first name, counted from 1\n"
    "  SECOND     column of the second name, counted from 1\n"
    "  VALUE      column of the edge value; 0 for the value 1 on every edge, -1 for no value\n"
    "  IGNORE     number of lines at the top of the table to skip (a header: 1)\n"
    "  MODE       2 for a 2-mode network, 1 for a 1-mode network\n"
    "  DIRECTION  1 for undirected edges (*Edges), 0 for directed arcs (*Arcs)\n"
    "Numbers may also be written in hexadecimal ($1F, 0x1F). Quotes are removed, never\n"
    "group text; empty cells become ***UNKNOWN*** (***UNKNOWN1***, ***UNKNOWN2***).\n"
    "\n"
    "Exit status: 0 written; 1 conversion failed (nothing written); 2 usage error\n"
    "(named options; the nine-parameter form exits with 0 or 1).\n"
    "\n"
    "Example: who wrote with whom, a spreadsheet CSV with a header, weights in column 3:\n"
    "  tabulink papers.csv -o papers.net -w 3\n"
    "  tabulink papers.csv papers.net comma 1 2 3 1 1 1      (the same, nine parameters)\n"
    "And a partition of the authors by department (papers.dept.clu):\n"
    "  tabulink papers.csv -o papers.net -w 3 --partition dept,codept\n";

namespace {

constexpr std::string_view kProgram = "tabulink: ";
constexpr std::string_view kTryHelp = "Try 'tabulink --help' for more information.\n";
constexpr std::string_view kStandardInputName = "-";

// A usage error: the message, then the hint; exit 2.
struct UsageError {
  std::string message;
};

// An output that names the input file: exit 1, nothing written.
struct OutputIsInput {};

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A --partition, --vector or --mode-partition as given, in the order given.
struct SideArgument {
  SideKind kind;
  std::string columns;  // COL or COL,COL2
  std::string option;   // "--partition", "--vector"
};

struct NamedOptions {
  std::string input;
  bool have_input = false;
  std::string output = "-";
  std::optional<std::string> delimiter;
  QuoteRule quotes = QuoteRule::kCsv;
  Encoding encoding = Encoding::kAuto;
  int64_t skip = 0;
  bool header = true;
  std::string source = "1";
  std::string target = "2";
  std::optional<std::string> weight;
  bool two_mode = false;
  bool directed = false;
  EmptyPolicy empty = EmptyPolicy::kError;
  LoopPolicy loops = LoopPolicy::kKeep;
  DuplicatePolicy duplicates = DuplicatePolicy::kKeep;
  bool trim = true;
  bool fold = true;
  bool decimal_comma = false;
  bool weights_text = false;
  std::optional<std::string> append;
  bool inspect = false;
  std::vector<SideArgument> side;
  std::optional<std::string> missing;
  std::optional<std::string> legend;
  bool project = false;
  std::optional<std::string> project_path;
  bool output_given = false;
  bool quiet = false;
  bool help = false;
  bool version = false;
};

// The separator of a -d value.
std::string DelimiterFromValue(std::string_view value) {
  static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
      {"tab", "\t"},  {"comma", ","}, {"semicolon", ";"},
      {"space", " "}, {"pipe", "|"},  {"\\t", "\t"}};
  for (const auto& [name, separator] : kNames) {
    if (value == name) return std::string(separator);
  }
  // One character: one byte, or one UTF-8 sequence.
  if (!value.empty()) {
    const auto lead = static_cast<unsigned char>(value[0]);
    const size_t length = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 0;
    bool sequence = length == value.size();
    for (size_t i = 1; sequence && i < value.size(); ++i) {
      sequence = (static_cast<unsigned char>(value[i]) & 0xC0) == 0x80;
    }
    if (sequence && value != "\n" && value != "\r" && value != "\"") return std::string(value);
  }
  throw UsageError{"invalid delimiter " + Quoted(value) +
                   "\nA delimiter is one character, or one of: tab, comma, semicolon, space, "
                   "pipe, \\t"};
}

int64_t CountFromValue(std::string_view value, std::string_view option) {
  int64_t n = -1;
  const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  if (ec != std::errc() || ptr != value.data() + value.size() || n < 0) {
    throw UsageError{"invalid number " + Quoted(value) + " for " + Quoted(option)};
  }
  return n;
}

template <class Enum>
Enum Choice(std::string_view value, std::string_view option,
            std::initializer_list<std::pair<std::string_view, Enum>> choices) {
  for (const auto& [name, choice] : choices) {
    if (value == name) return choice;
  }
  std::string text =
      "invalid argument " + Quoted(value) + " for " + Quoted(option) + "\nValid arguments are:";
  bool first = true;
  for (const auto& [name, choice] : choices) {
    text += first ? " " : ", ";
    text += Quoted(name);
    first = false;
  }
  throw UsageError{text};
}

Encoding EncodingFromValue(std::string_view value, std::string_view option) {
  for (const EncodingChoice& choice : kEncodingChoices) {
    if (value == choice.name) return choice.encoding;
  }
  std::string text =
      "invalid argument " + Quoted(value) + " for " + Quoted(option) + "\nValid arguments are:";
  for (const EncodingChoice& choice : kEncodingChoices) {
    text += (choice.encoding == Encoding::kAuto ? " " : ", ") + Quoted(choice.name);
  }
  throw UsageError{text};
}

bool Asks(const NamedOptions& o, SideKind kind) {
  return std::any_of(o.side.begin(), o.side.end(),
                     [kind](const SideArgument& given) { return given.kind == kind; });
}

DecimalMark Mark(const NamedOptions& o) {
  return o.decimal_comma ? DecimalMark::kComma : DecimalMark::kPoint;
}

// The side-file options that can be checked before the header is read.
void CheckSideOptions(const NamedOptions& o) {
  const bool partitions = Asks(o, SideKind::kPartition);
  const bool vectors = Asks(o, SideKind::kVector);
  if (Asks(o, SideKind::kModePartition) && !o.two_mode) {
    throw UsageError{"--mode-partition needs --two-mode (a 1-mode network has one vertex set)"};
  }
  if (o.missing) {
    if (!partitions && !vectors) throw UsageError{"--missing needs --partition or --vector"};
    if (partitions && !ParseDecimalInteger(*o.missing)) {
      throw UsageError{"invalid number " + Quoted(*o.missing) +
                       " for '--missing'; partition classes are whole numbers"};
    }
    if (vectors && !NormalizeNumber(*o.missing, Mark(o))) {
      throw UsageError{"invalid number " + Quoted(*o.missing) + " for '--missing'"};
    }
  }
  if (o.legend && !partitions) throw UsageError{"--legend needs --partition"};
  if (o.project_path && o.output_given) {
    throw UsageError{"--project=FILE and -o both say where the network goes; give one of them"};
  }
  const bool to_stdout = !o.project_path && (o.output.empty() || o.output == "-");
  if (to_stdout && (!o.side.empty() || o.legend || o.project)) {
    throw UsageError{
        "side files are named after the network file; with the network on standard output "
        "give -o FILE or --project FILE"};
  }
}

NamedOptions Parse(const std::vector<std::string>& parameters) {
  NamedOptions o;
  // kOptional: a value after "=", or a next parameter that ends in ".paj".
  enum class Takes { kNothing, kValue, kOptional };
  struct Option {
    std::string_view name;
    char short_name;
    Takes takes;
  };
  static constexpr Option kOptions[] = {
      {"output", 'o', Takes::kValue},
      {"delimiter", 'd', Takes::kValue},
      {"quotes", 0, Takes::kValue},
      {"encoding", 0, Takes::kValue},
      {"skip", 0, Takes::kValue},
      {"no-header", 0, Takes::kNothing},
      {"source", 's', Takes::kValue},
      {"target", 't', Takes::kValue},
      {"weight", 'w', Takes::kValue},
      {"two-mode", 0, Takes::kNothing},
      {"directed", 0, Takes::kNothing},
      {"empty", 0, Takes::kValue},
      {"loops", 0, Takes::kValue},
      {"duplicates", 0, Takes::kValue},
      {"trim", 0, Takes::kNothing},
      {"no-trim", 0, Takes::kNothing},
      {"fold", 0, Takes::kValue},
      {"decimal-comma", 0, Takes::kNothing},
      {"weights", 0, Takes::kValue},
      {"append", 0, Takes::kValue},
      {"inspect", 0, Takes::kNothing},
      {"partition", 0, Takes::kValue},
      {"vector", 0, Takes::kValue},
      {"mode-partition", 0, Takes::kNothing},
      {"missing", 0, Takes::kValue},
      {"legend", 0, Takes::kValue},
      {"project", 0, Takes::kOptional},
      {"quiet", 'q', Takes::kNothing},
      {"help", 'h', Takes::kNothing},
      {"version", 0, Takes::kNothing},
  };
  // `value` has no data for an option given without one (a flag, or --project alone).
  const auto apply = [&o](std::string_view name, std::string_view value) {
    const std::string option = "--" + std::string(name);
    if (name == "output") {
      o.output = value;
      o.output_given = true;
    }
    if (name == "delimiter") o.delimiter = DelimiterFromValue(value);
    if (name == "quotes") {
      o.quotes = Choice<QuoteRule>(
          value, option,
          {{"csv", QuoteRule::kCsv}, {"strip", QuoteRule::kStrip}, {"none", QuoteRule::kNone}});
    }
    if (name == "encoding") {
      o.encoding = EncodingFromValue(value, option);
    }
    if (name == "skip") o.skip = CountFromValue(value, option);
    if (name == "no-header") o.header = false;
    if (name == "source") o.source = value;
    if (name == "target") o.target = value;
    if (name == "weight") o.weight = std::string(value);
    if (name == "two-mode") o.two_mode = true;
    if (name == "directed") o.directed = true;
    if (name == "empty") {
      o.empty = Choice<EmptyPolicy>(value, option,
                                    {{"error", EmptyPolicy::kError},
                                     {"drop", EmptyPolicy::kDrop},
                                     {"keep", EmptyPolicy::kReplace}});
    }
    if (name == "loops") {
      o.loops = Choice<LoopPolicy>(value, option,
                                   {{"keep", LoopPolicy::kKeep},
                                    {"drop", LoopPolicy::kDrop},
                                    {"error", LoopPolicy::kError}});
    }
    if (name == "duplicates") {
      o.duplicates = Choice<DuplicatePolicy>(value, option,
                                             {{"keep", DuplicatePolicy::kKeep},
                                              {"sum", DuplicatePolicy::kSum},
                                              {"count", DuplicatePolicy::kCount},
                                              {"max", DuplicatePolicy::kMax}});
    }
    if (name == "trim") o.trim = true;
    if (name == "no-trim") o.trim = false;
    if (name == "fold") o.fold = Choice<bool>(value, option, {{"ascii", true}, {"none", false}});
    if (name == "decimal-comma") o.decimal_comma = true;
    if (name == "weights") {
      o.weights_text = Choice<bool>(value, option, {{"number", false}, {"text", true}});
    }
    if (name == "append") o.append = std::string(value);
    if (name == "inspect") o.inspect = true;
    if (name == "partition") o.side.push_back({SideKind::kPartition, std::string(value), option});
    if (name == "vector") o.side.push_back({SideKind::kVector, std::string(value), option});
    if (name == "mode-partition" && !Asks(o, SideKind::kModePartition)) {
      o.side.push_back({SideKind::kModePartition, {}, option});
    }
    if (name == "missing") o.missing = std::string(value);
    if (name == "legend") {
      if (value.empty() || value == "-") {
        throw UsageError{
            "--legend needs a file name (the legend is not written to standard "
            "output)"};
      }
      o.legend = std::string(value);
    }
    if (name == "project") {
      o.project = true;
      if (value.data() != nullptr) {
        if (value.empty() || value == "-") {
          throw UsageError{
              "--project= needs a file name (the project file is not written to "
              "standard output)"};
        }
        o.project_path = std::string(value);
      }
    }
    if (name == "quiet") o.quiet = true;
    if (name == "help") o.help = true;
    if (name == "version") o.version = true;
  };
  const auto operand = [&o](const std::string& text) {
    if (o.have_input) throw UsageError{"extra operand " + Quoted(text)};
    o.input = text;
    o.have_input = true;
  };

  bool options_end = false;
  for (size_t i = 0; i < parameters.size(); ++i) {
    const std::string& p = parameters[i];
    if (options_end || p == "-" || p.size() < 2 || p[0] != '-') {
      operand(p);
      continue;
    }
    if (p == "--") {
      options_end = true;
      continue;
    }
    if (p.starts_with("--")) {
      const size_t equals = p.find('=');
      const std::string_view name = std::string_view(p).substr(2, equals - 2);
      const Option* found = nullptr;
      for (const Option& option : kOptions) {
        if (option.name == name) found = &option;
      }
      if (found == nullptr) throw UsageError{"unrecognized option " + Quoted(p)};
      if (found->takes == Takes::kNothing) {
        if (equals != std::string::npos) {
          throw UsageError{"option '--" + std::string(name) + "' doesn't allow an argument"};
        }
        apply(name, {});
      } else if (equals != std::string::npos) {
        apply(name, std::string_view(p).substr(equals + 1));
      } else if (found->takes == Takes::kOptional) {
        if (i + 1 < parameters.size() && EndsWithFoldedAscii(parameters[i + 1], ".paj")) {
          apply(name, parameters[++i]);
        } else {
          apply(name, {});
        }
      } else if (i + 1 < parameters.size()) {
        apply(name, parameters[++i]);
      } else {
        throw UsageError{"option '--" + std::string(name) + "' requires an argument"};
      }
      continue;
    }
    // A cluster of short options: flags, and at most one that takes the rest or the next word.
    for (size_t k = 1; k < p.size(); ++k) {
      const Option* found = nullptr;
      for (const Option& option : kOptions) {
        if (option.short_name != 0 && option.short_name == p[k]) found = &option;
      }
      if (found == nullptr) {
        throw UsageError{"invalid option -- " + Quoted(std::string_view(p).substr(k, 1))};
      }
      if (found->takes == Takes::kNothing) {
        apply(found->name, {});
        continue;
      }
      if (k + 1 < p.size()) {
        apply(found->name, std::string_view(p).substr(k + 1));
      } else if (i + 1 < parameters.size()) {
        apply(found->name, parameters[++i]);
      } else {
        throw UsageError{"option requires an argument -- " + Quoted(std::string(1, p[k]))};
      }
      break;
    }
  }
  if (o.help || o.version) return o;
  if (!o.have_input) throw UsageError{"missing INPUT (a table file, or - for standard input)"};
  if (o.weights_text && o.decimal_comma) {
    throw UsageError{"--decimal-comma reads weights as numbers; it cannot go with --weights=text"};
  }
  if (o.duplicates == DuplicatePolicy::kSum || o.duplicates == DuplicatePolicy::kMax) {
    if (!o.weight || o.weights_text) {
      throw UsageError{"--duplicates=sum and --duplicates=max need -w with checked weights"};
    }
  }
  CheckSideOptions(o);
  return o;
}

// Resolves a column given by number or header name.
int64_t ResolveColumn(std::string_view value, std::string_view option,
                      const std::vector<std::string>& header, bool have_header) {
  const auto header_list = [&] {
    if (!have_header) return std::string("\nWithout a header, columns are numbers from 1.");
    std::string text = "\nThe columns are:";
    for (size_t k = 0; k < header.size(); ++k) {
      text += "\n  " + std::to_string(k + 1) + "  " + header[k];
    }
    return text;
  };
  if (!value.empty() &&
      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    int64_t n = 0;
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (ec == std::errc() && n >= 1 && n <= Fields::kMaxFields) return n;
    throw UsageError{"invalid column " + Quoted(value) + " for " + Quoted(option) +
                     "; columns count from 1" + header_list()};
  }
  if (!have_header) {
    throw UsageError{"column " + Quoted(value) + " for " + Quoted(option) +
                     " is a name, but --no-header gives the columns no names" + header_list()};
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
  throw UsageError{(matches == 0 ? "unknown column " : "ambiguous column ") + Quoted(value) +
                   " for " + Quoted(option) + header_list()};
}

// The pieces of an --append template.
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
    if (c == '}')
      throw UsageError{"unmatched '}' in --append " + Quoted(text) + "; use }} for a brace"};
    if (c != '{') {
      literal += c;
      continue;
    }
    const size_t close = text.find('}', i + 1);
    if (close == std::string_view::npos) {
      throw UsageError{"unmatched '{' in --append " + Quoted(text) + "; use {{ for a brace"};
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
          throw UsageError{"invalid argument " + Quoted(given.columns) + " for " +
                           Quoted(given.option) + "; give COL or COL,COL2"};
        }
      }
      if (first.empty()) {
        throw UsageError{"invalid argument " + Quoted(given.columns) + " for " +
                         Quoted(given.option) + "; give COL or COL,COL2"};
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

// The legend of a partition with text classes, for the summary line:
// "partition NAME: 1 Physics, 2 Maths".
std::string LegendText(const SideLegend& legend) {
  constexpr size_t kShown = 20;
  const auto plain = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) {
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    }
    return out;
  };
  std::string text = "partition " + plain(legend.name) + ":";
  for (size_t k = 0; k < legend.texts.size() && k < kShown; ++k) {
    text += (k == 0 ? " " : ", ") + std::to_string(k + 1) + " " + plain(legend.texts[k]);
  }
  if (legend.texts.size() > kShown) {
    text += ", ... (" + std::to_string(legend.texts.size()) + " classes; --legend FILE lists all)";
  }
  return text;
}

std::string DelimiterName(std::string_view separator) {
  if (separator == "\t") return "tab";
  if (separator == ",") return "comma";
  if (separator == ";") return "semicolon";
  if (separator == " ") return "space";
  if (separator == "|") return "pipe";
  return Quoted(separator);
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

// Fixed settings for the parts of the engine that ask a settings source.
class NamedSettings : public RunSettings {
 public:
  NamedSettings(std::string input, std::string output, bool undirected)
      : input_(std::move(input)), output_(std::move(output)), undirected_(undirected) {}
  std::string InputFileName() override { return input_; }
  std::string OutputFileName() override { return output_; }
  std::string_view Separator() override { return {}; }
  int64_t FirstColumn() override { return 1; }
  int64_t SecondColumn() override { return 2; }
  int64_t Mode() override { return 1; }
  int64_t TopLinesToIgnore() override { return 0; }
  const EdgeFormat& EdgeRecordFormat() override { return format_; }
  bool EmptyCellsAllowed() override { return true; }
  bool LoopsAllowed() override { return true; }
  bool Undirected() override { return undirected_; }

 private:
  std::string input_;
  std::string output_;
  bool undirected_;
  EdgeFormat format_;
};

std::string Plural(int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string Summary(const RunTotals& totals, bool two_mode, bool directed,
                    const SideSummary& side) {
  const RowCounts& c = totals.counts;
  const auto vertices = static_cast<int64_t>(totals.first_count + totals.second_count);
  std::string text = std::string(kProgram) + Plural(vertices, "vertex", "vertices");
  if (two_mode) {
    text += " (" + std::to_string(totals.first_count) + " + " +
            std::to_string(totals.second_count) + ")";
  }
  text += ", " + Plural(totals.edges, directed ? "arc" : "edge", directed ? "arcs" : "edges");
  text += " from " + Plural(c.rows, "row", "rows");
  const int64_t dropped = c.dropped_empty + c.dropped_loops;
  if (dropped > 0) {
    text += "; " + std::to_string(dropped) + " dropped (";
    if (c.dropped_empty > 0) text += Plural(c.dropped_empty, "empty cell", "empty cells");
    if (c.dropped_empty > 0 && c.dropped_loops > 0) text += ", ";
    if (c.dropped_loops > 0) text += Plural(c.dropped_loops, "loop", "loops");
    text += ")";
  }
  if (c.merged > 0) text += "; " + Plural(c.merged, "duplicate", "duplicates") + " merged";
  if (c.labels_changed > 0) {
    text += "; " + Plural(c.labels_changed, "label", "labels") +
            " changed (\" to ', line breaks to blanks)";
  }
  for (const SideLegend& legend : side.legends) text += "; " + LegendText(legend);
  // The side files by the names they got (made safe, numbered when taken), the network's aside.
  if (side.files.size() > 1) {
    text += "; wrote";
    for (size_t i = 1; i < side.files.size(); ++i) text += (i == 1 ? " " : ", ") + side.files[i];
  }
  return text + "\n";
}

// The size of the input when it is a regular file, for the progress bar's share.
std::optional<uint64_t> InputSize(const std::string& input, bool from_stdin) {
  if (from_stdin) return StandardInputSize();
  std::error_code error;
  if (!std::filesystem::is_regular_file(input, error)) return std::nullopt;
  const uintmax_t size = std::filesystem::file_size(input, error);
  if (error) return std::nullopt;
  return size;
}

// The file part of a message: INPUT as given.
std::string Located(std::string_view file, int64_t line) {
  std::string text(kProgram);
  text += file;
  if (line > 0) text += ":" + std::to_string(line);
  return text + ": ";
}

// Every file a run writes must be distinct, none of them the input or the file on standard input,
// and none a name that the system keeps for a device. Names are compared as the system resolves
// them, so that "n.net" and "./n.net" (and on Windows "N.NET") are one file.
void CheckOutputs(const NamedOptions& o, const RunOptions& options) {
  const SideOptions& side = options.side;
  std::vector<std::string> files;
  if (!side.project_path.empty()) {
    files.push_back(side.project_path);
  } else if (options.output_name != "-") {
    files.push_back(options.output_name);
    for (std::string& name : SideFileNames(options.output_name, side.requests)) {
      files.push_back(std::move(name));
    }
  }
  if (!side.legend_path.empty()) files.push_back(side.legend_path);
  const bool from_stdin = o.input == kStandardInputName;
  for (size_t i = 0; i < files.size(); ++i) {
    if (IsReservedDeviceName(files[i])) throw IoError(ENAMETOOLONG, files[i]);
    if (from_stdin ? IsStandardInputFile(files[i]) : SameOutputPath(o.input, files[i])) {
      throw OutputIsInput{};
    }
    for (size_t k = 0; k < i; ++k) {
      if (SameOutputPath(files[k], files[i])) {
        throw UsageError{"two outputs are the same file: " + Quoted(files[k]) + " and " +
                         Quoted(files[i]) + "; give --legend or -o another name"};
      }
    }
  }
}

int Convert(const NamedOptions& o, std::ostream& out, std::ostream& err, int progress_columns) {
  const bool from_stdin = o.input == kStandardInputName;
  std::string output(o.output);
  if (output.empty()) output = "-";
  if (!from_stdin && output != "-" && SameFile(o.input, output)) throw OutputIsInput{};
  std::unique_ptr<ByteSource> raw;
  if (from_stdin) {
    raw = std::make_unique<StandardInputSource>("standard input");
  } else {
    raw = std::make_unique<InputFile>(o.input);
  }
  CountingSource counted(*raw);
  // By the CSV and the plain rule a lone CR ends a row too; the nine parameters' rule drops it.
  DecodedSource decoded(counted, o.encoding, o.quotes != QuoteRule::kStrip);
  std::unique_ptr<ProgressBar> progress;
  if (progress_columns > 0 && !o.quiet && !o.inspect) {
    progress = std::make_unique<ProgressBar>(err, counted, InputSize(o.input, from_stdin),
                                             progress_columns, output == "-");
  }

  // The first rows, read ahead: for the detection, the header and --inspect.
  TableReader::Layout layout;
  layout.quotes = o.quotes;
  // --inspect shows three rows and judges the columns' kinds from up to 50.
  constexpr size_t kShownRows = 3;
  constexpr size_t kJudgedRows = 50;
  const size_t wanted = (o.header ? 1 : 0) + (o.inspect ? kJudgedRows : 0);
  std::string ahead;
  bool whole = false;
  TablePreview preview;
  for (size_t chunk = 65536;; chunk *= 2) {
    const size_t had = ahead.size();
    ahead.resize(had + chunk);
    size_t got = 0;
    while (got < chunk) {
      const size_t n = decoded.Read(ahead.data() + had + got, chunk - got);
      if (n == 0) {
        whole = true;
        break;
      }
      got += n;
    }
    ahead.resize(had + got);
    if (!o.delimiter) {
      const SeparatorDetection detection = DetectSeparator(ahead, whole, o.quotes, o.skip);
      if (detection.needs_more) continue;
      if (detection.separator.empty()) {
        std::string text = Located(o.input, 0) + "cannot detect the delimiter: ";
        if (!detection.tied.empty()) {
          text += "with ";
          for (size_t k = 0; k < detection.tied.size(); ++k) {
            text += (k == 0                           ? ""
                     : k + 1 == detection.tied.size() ? " and "
                                                      : ", ") +
                    DelimiterName(detection.tied[k]);
          }
          text += " every row has " + std::to_string(detection.fields) + " fields";
        } else {
          text +=
              "none of comma, semicolon, tab and pipe splits the first rows into the same "
              "number of fields";
        }
        err << text << "; use -d\n" << std::flush;
        return 1;
      }
      layout.separator = detection.separator;
    } else {
      layout.separator = *o.delimiter;
    }
    preview = PreviewRows(ahead, whole, layout, o.skip, wanted);
    if (preview.complete) break;
  }

  std::vector<std::string> header;
  if (o.header && !preview.rows.empty()) header = preview.rows.front().cells;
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
  layout.max_fields = needed;
  options.layout = layout;
  options.side = ResolveSide(o, header);

  if (o.inspect) {
    out << "delimiter: " << DelimiterName(layout.separator) << (o.delimiter ? "" : " (detected)")
        << "\nquotes: " << QuoteRuleName(o.quotes) << "\n";
    const size_t first_data = o.header ? 1 : 0;
    size_t columns = header.size();
    for (const PreviewRow& row : preview.rows) columns = std::max(columns, row.cells.size());
    out << "columns: " << columns << (o.header ? " (names from the header)" : "") << "\n";
    const size_t shown = std::min(preview.rows.size(), first_data + kShownRows);
    for (size_t k = 0; k < columns; ++k) {
      out << "  " << k + 1;
      if (o.header) out << "  " << (k < header.size() ? header[k] : std::string());
      out << "  " << CellKind(preview.rows, first_data, k, Mark(o)) << "  |";
      for (size_t r = first_data; r < shown; ++r) {
        const auto& cells = preview.rows[r].cells;
        out << " " << (k < cells.size() ? cells[k] : std::string()) << " |";
      }
      out << "\n";
    }
    out << std::flush;
    return 0;
  }

  CheckOutputs(o, options);
  ReplaySource input(ahead, decoded);
  NamedSettings settings(o.input, output, !o.directed);
  SideSummary side;
  RunTotals totals;
  try {
    totals = ConvertSource(input, options, settings, &side, progress.get());
  } catch (const RunError& error) {
    if (error.kind() != ErrorKind::kNotANumber) throw;
    // Told as the weights are: the column with its header name, and the hint for commas.
    throw BadRowError(error.line(), messages::BadVectorText(
                                        error.text(), messages::ColumnText(error.column(), header),
                                        o.decimal_comma));
  }
  if (progress) progress->Clear();
  if (!o.quiet) err << Summary(totals, o.two_mode, o.directed, side) << std::flush;
  return 0;
}

}  // namespace

bool IsNamedOptionForm(const std::vector<std::string>& parameters) {
  return std::any_of(parameters.begin(), parameters.end(), [](const std::string& p) {
    if (p.starts_with("--")) return true;
    if (p.size() < 2 || p[0] != '-') return false;
    const char c = p[1];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

int RunNamedOptions(const std::vector<std::string>& parameters, std::ostream& out,
                    std::ostream& err, int progress_columns) {
  NamedOptions options;
  try {
    options = Parse(parameters);
    if (options.help) {
      out << kHelpText << std::flush;
      return 0;
    }
    if (options.version) {
      out << "Tabulink " << kVersion << '\n' << std::flush;
      return 0;
    }
    // A closed pipe on standard output is a write error to report, not a silent end.
    ReportBrokenPipesAsWriteErrors();
    return Convert(options, out, err, progress_columns);
  } catch (const UsageError& error) {
    err << kProgram << error.message << '\n' << kTryHelp << std::flush;
    return 2;
  } catch (const OutputIsInput&) {
    err << kProgram << messages::kOutputIsInput << '\n' << std::flush;
    return 1;
  } catch (const RunError& error) {
    // A row rule's error names the table, with its line when it has one.
    const bool located = error.line() > 0 || error.kind() == ErrorKind::kBadRow;
    err << (located ? Located(options.input, error.line()) : std::string(kProgram))
        << messages::ErrorText(error) << '\n'
        << std::flush;
    return 1;
  }
}

}  // namespace tabulink
