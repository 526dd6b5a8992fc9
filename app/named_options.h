// SPDX-License-Identifier: MIT
// The named-option command line: tabulink [OPTIONS] INPUT [-o OUTPUT].
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tabulink {

// True when the parameters are in the named-option form: one of them starts with "--", or with "-"
// and a letter. The nine positional parameters never do (their numbers start with a digit or a
// sign followed by one).
bool IsNamedOptionForm(const std::vector<std::string>& parameters);

// Runs tabulink with named options. Messages, the summary and the progress go to `err`; --help,
// --version, --inspect and a network written to "-" to `out`. A progress bar is drawn on `err`
// when `progress_columns` (the width of the terminal `err` writes to) is not 0, unless -q.
// Returns the exit status: 0 done, 1 conversion failed (nothing written), 2 usage error.
int RunNamedOptions(const std::vector<std::string>& parameters, std::ostream& out,
                    std::ostream& err, int progress_columns = 0);

}  // namespace tabulink
