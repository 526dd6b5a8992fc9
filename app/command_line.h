// SPDX-License-Identifier: MIT
// Command-line mode: one conversion from the nine positional parameters, without any window.
#pragma once

#include <iosfwd>

namespace tabulink {

// Runs tabulink with the process's parameters (argv[1] on; at least one): the named-option form
// when a parameter starts with "--" or "-" and a letter (--help and --version among them), else one
// conversion from the nine positional parameters. Messages go to `err`, usage and version to
// `out`. Returns the exit status: nine parameters, 0 when the network file was written, else 1;
// named options, see RunNamedOptions, which draws its progress bar on `err` when
// `progress_columns` (the width of the terminal that `err` writes to) is not 0.
int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err,
                   int progress_columns = 0);

}  // namespace tabulink
