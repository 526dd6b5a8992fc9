// SPDX-License-Identifier: MIT
// The settings of one run as plain values, read from a RunSettings at the moments the run takes
// them.
#pragma once

#include <cstdint>
#include <string>

#include "engine/side_options.h"
#include "engine/table_reader.h"

namespace tabulink {

// The window reports every step and asks about empty cells and loops; the command line runs
// silently, replacing empty cells and keeping loops.
enum class RunMode { kWindow, kCommandLine };

// The value part of an edge record.
enum class ValueKind { kNone, kConstantOne, kField };

// One piece of line information: field `column` (0: none) between `prefix` and `suffix`.
struct LineInfoChoice {
  int64_t column = 0;
  std::string prefix;
  std::string suffix;
};

// What follows the two vertex numbers of an edge record.
struct EdgeFormat {
  ValueKind value = ValueKind::kNone;
  int64_t value_column = 0;  // for ValueKind::kField
  LineInfoChoice info1;
  LineInfoChoice info2;
};

struct RunOptions {
  RunMode mode = RunMode::kCommandLine;
  std::string input_path;   // trimmed
  std::string output_name;  // as given, untrimmed
  int64_t top_lines = 0;
  int64_t first_column = 1;
  int64_t second_column = 2;
  bool two_mode = false;
  EdgeFormat format;
  TableReader::Layout layout;  // its max_fields is the highest field the columns above need
  SideOptions side;            // none by default: the network file alone
};

}  // namespace tabulink
