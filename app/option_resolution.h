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

// Resolves a column given by number or header name (`option` names it in errors). Throws
// UsageError for an unknown, ambiguous or invalid column, listing the header's columns.
int64_t ResolveColumn(std::string_view value, std::string_view option,
                      const std::vector<std::string>& header, bool have_header);

// The options of a run of `o` on `table` (already opened with `o`'s request), writing the network
// to `output` ("-": standard output). `vertex_tables` are the opened --vertices and --vertices2
// tables (null when not given); their columns resolve against their own headers. Throws
// UsageError for a column that does not resolve or a bad --append template.
RunOptions ResolveOptions(const NamedOptions& o, const OpenedTable& table,
                          const std::string& output,
                          const OpenedTable* const vertex_tables[2] = nullptr);

}  // namespace tabulink
