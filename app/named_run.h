// SPDX-License-Identifier: MIT
// Running the named-option command line once its options are parsed: the table opened, the
// options resolved, the conversion (or --inspect), and what the user reads afterwards.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "app/option_grammar.h"

namespace tabulink {

// The file part of a message: "tabulink: FILE:LINE: ", or "tabulink: FILE: " when `line` is 0.
std::string Located(std::string_view file, int64_t line);

// Opens the input of `o`, resolves its columns and converts it, or shows it for --inspect. The
// summary and the progress bar (when `progress_columns` is not 0) go to `err`, --inspect and a
// network on standard output to `out`. Returns 0; throws UsageError, OutputIsInput or RunError.
// `shown_input` receives the name that messages give the table once it is open: INPUT, or
// "INPUT:SHEET" for a workbook's sheet.
int RunConversion(const NamedOptions& o, std::ostream& out, std::ostream& err,
                  int progress_columns, std::string& shown_input);

}  // namespace tabulink
