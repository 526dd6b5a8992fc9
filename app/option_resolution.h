// SPDX-License-Identifier: MIT
// The named options resolved against the opened table: columns given by name or number become
// numbers by its header, and the options become the run's RunOptions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/option_grammar.h"
#include "engine/run_options.h"
#include "engine/table_opening.h"

namespace tabulink {

// The columns that options name: the header's names (none with --no-header) and the table's
// width (the header's, or the first row's without one; 0 when the table has no row).
struct TableColumns {
  std::vector<std::string> header;
  bool have_header = false;
  int64_t width = 0;
  // With a width of 1: the one field of the header (or first row), and the delimiter that left it
  // whole, for the advice to use another.
  std::string whole_row;
  std::string separator;
  bool separator_given = false;  // from -d
  // Of a workbook's sheet: the sheet, and the option that picks it (a sheet of one column is
  // likely the wrong one: the error lists the others).
  const OpenedSheet* sheet = nullptr;
  std::string_view sheet_option;
  // The first rows look like title lines above the table: why, with the --skip that helps.
  std::string title_lines;
};

// Resolves a column given by number or header name (`option` names it in errors). Names match
// after blanks, tabs and no-break spaces around them are dropped, exactly or else regardless of
// the case of a to z. Throws UsageError, listing the columns, for an unknown column, a name that
// two columns have, a number past the table's width, and a number that is another column's name
// (taken as that name when the number is past the width).
// With `names` false the value is a number only (the defaults of -s and -t).
int64_t ResolveColumn(std::string_view value, std::string_view option, const TableColumns& columns,
                      bool names = true);

// The options of a run of `o` on `table` (already opened with `o`'s request), writing the network
// to `output` ("-": standard output). `vertex_tables` are the opened --vertices and --vertices2
// tables (null when not given); their columns resolve against their own headers. Throws
// UsageError for a column that does not resolve or a bad --append template.
RunOptions ResolveOptions(const NamedOptions& o, const OpenedTable& table,
                          const std::string& output,
                          const OpenedTable* const vertex_tables[2] = nullptr);

}  // namespace tabulink
