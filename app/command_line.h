// SPDX-License-Identifier: MIT
// Command-line mode: one conversion from the nine positional parameters, without any window.
#pragma once

#include <iosfwd>

namespace tabulink {

// Runs tabulink with the process's parameters (argv[1] on; at least one): a conversion, or --help,
// -h or --version alone. Messages go to `err`, usage and version to `out`. Returns the exit status:
// 0 when the network file was written (or usage or version shown), 1 otherwise.
int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err);

}  // namespace tabulink
