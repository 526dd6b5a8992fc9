// SPDX-License-Identifier: MIT
// The conversion run: one call turns the input table into a Pajek network file.
#pragma once

#include <cstdint>
#include <string>

#include "engine/run_feedback.h"
#include "engine/run_settings.h"
#include "engine/table_opening.h"

namespace tabulink {

enum class RunOutcome {
  kWritten,      // the network file was written
  kCheckFailed,  // a check of the settings failed; nothing was created
  kAborted,      // an empty cell or a loop ended the run (window mode); nothing was written
};

// Runs one conversion with the given settings, reporting through `feedback`. Window mode also
// counts the lines, reports every step and applies the empty-cell and loop options; command-line
// mode replaces empty cells and accepts loops without a word. A failed file operation or a bad
// number throws RunError; the existing output is then unchanged and no temporary file is left.
RunOutcome CreateNetwork(RunSettings& settings, RunFeedback& feedback, RunMode mode);

// The same run with side files (side_options.h): a partition or vector for each request, written
// beside the network under the names of SideFileNames, or with the network in one project file;
// a legend table when asked. The network and every side file are written in one OutputGroup: all
// of them appear, or none does and every old file is as it was. A vector value that is no number
// throws the NotANumberError naming the input and the line. `summary`, when given, receives what
// was written. With `side` empty this is the run above, byte for byte. Side files are named after
// the output, so a caller whose network goes to standard output ("-") gives a project file or
// refuses side requests.
RunOutcome CreateNetwork(RunSettings& settings, RunFeedback& feedback, RunMode mode,
                         const SideOptions& side, SideSummary* summary = nullptr);

// What a run under the named-option row rules produced.
struct RunTotals {
  uint64_t first_count = 0;
  uint64_t second_count = 0;
  int64_t edges = 0;
  RowCounts counts;
};

// A command-line run with complete `options` (row rules active; input_path only names the input
// in errors) on the rows of `input`, opened by the caller (its header resolved the columns) and
// not read from since. The network goes to
// options.output_name ("-": standard output) once the whole input has been read, with the side
// files of options.side in one group as CreateNetwork writes them (`summary` receives what was
// written). A row that breaks a rule, or a failed file operation, throws RunError; the output and
// every side file are then unchanged. A `progress` hears how many rows have been read
// (RunFeedback::RowsRead); nothing else of it is used.
RunTotals ConvertTable(OpenedTable& input, const RunOptions& options,
                       SideSummary* summary = nullptr, RunFeedback* progress = nullptr);

// The number of rows of a file, as the table reader reads them (the window's counting pass). The
// rows are read again afterwards, so anything but a regular file is refused (ESPIPE).
int64_t CountLines(const std::string& file_name);

}  // namespace tabulink
