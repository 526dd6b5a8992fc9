// SPDX-License-Identifier: MIT
// The conversion run: one call turns the input table into a Pajek network file.
#pragma once

#include <cstdint>
#include <string>

#include "engine/run_feedback.h"
#include "engine/run_settings.h"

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

// The number of rows of a file, as the table reader reads them (the window's counting pass). The
// rows are read again afterwards, so anything but a regular file is refused (ESPIPE).
int64_t CountLines(const std::string& file_name);

}  // namespace tabulink
