// SPDX-License-Identifier: MIT
// The grammar of the named-option command line: the parameters become NamedOptions, each as the
// user gave it; nothing here reads the table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/run_options.h"
#include "engine/side_options.h"
#include "engine/text_encoding.h"

namespace tabulink {

// A usage error: the message, then the hint; exit 2.
struct UsageError {
  std::string message;
};

// An output that names the input file, or a vertex table: exit 1, nothing written.
struct OutputIsInput {
  std::string vertex_table;  // empty: the edge table
};

// A file that cannot serve as the command line asks (a folder as the table, an output whose
// folder is missing, a side file that is the input): exit 1, nothing written. `message` follows
// "tabulink: ".
struct Refusal {
  std::string message;
};

// How INPUT names standard input.
inline constexpr std::string_view kStandardInputName = "-";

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
  bool quotes_given = false;
  std::optional<std::string> sheet;  // of a workbook: a name, or a number from 1
  Encoding encoding = Encoding::kAuto;
  int64_t skip = 0;
  bool header = true;
  bool ragged = false;
  std::string source = "1";
  std::string target = "2";
  bool columns_given = false;  // -s or -t given: the defaults 1 and 2 are numbers, not names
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
  // Vertex tables and relations.
  std::optional<std::string> vertices;
  std::optional<std::string> vertices2;
  std::optional<std::string> vertex_delimiter;
  std::optional<std::string> vertex_sheet;  // of a vertex table that is a workbook
  std::optional<Encoding> vertex_encoding_given;
  Encoding vertex_encoding = Encoding::kAuto;
  std::optional<std::string> key;  // COL or COL,COL2 (for --vertices2); so are the four below
  std::optional<std::string> label;
  std::optional<std::string> x;
  std::optional<std::string> y;
  std::optional<std::string> z;
  std::optional<std::string> vertex_append;
  std::optional<UnknownPolicy> unknown;
  bool scale = true;
  std::optional<MissingCoordinates> missing_xy;
  std::optional<std::string> relation;
  bool split_relations = false;
  bool quiet = false;
  int threads = 0;  // --threads; 0: TABULINK_THREADS or every core
  bool help = false;
  bool version = false;
};

// True when a --partition, --vector or --mode-partition of `kind` was given.
bool Asks(const NamedOptions& o, SideKind kind);
// The decimal mark of weights and vector values.
DecimalMark Mark(const NamedOptions& o);

// Parses the parameters (everything after the program's name). Throws UsageError for an unknown
// option, a missing or invalid value, or options that cannot go together; the columns given by
// name are checked later, against the header (option_resolution.h).
NamedOptions ParseNamedOptions(const std::vector<std::string>& parameters);

}  // namespace tabulink
