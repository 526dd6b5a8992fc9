// The conversion run: one call turns the input table into a Pajek network file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/run_feedback.h"

namespace tabulink {

// True in window mode, false in command-line mode; set once at start-up.
inline bool Interactive = true;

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

// Where a run takes its settings from: the command-line parameters or the main window's controls.
// The run asks for each setting at the moment the program takes it, so the window reads its
// controls then. A getter may throw RunError (a parameter that is not a whole number).
class RunSettings {
 public:
  virtual ~RunSettings() = default;

  // At the start, untrimmed.
  virtual std::string InputFileName() = 0;
  virtual std::string OutputFileName() = 0;
  // After the checks of the file names and the separator and before anything is created: a source
  // that takes its numbers from text checks them all here, so that a bad one changes no file.
  virtual void CheckParameters() {}
  // The separator in effect, asked before every row is split. The view stays valid until the next
  // call.
  virtual std::string_view Separator() = 0;
  // Column numbers counted from 1; a number that a row lacks reads as an empty cell.
  virtual int64_t FirstColumn() = 0;
  virtual int64_t SecondColumn() = 0;
  // 2 for a 2-mode network; any other value means 1-mode.
  virtual int64_t Mode() = 0;
  // 0 or less ignores no line.
  virtual int64_t TopLinesToIgnore() = 0;
  // Asked for every non-blank row, before it is split; the reference stays valid until the next
  // call.
  virtual const EdgeFormat& EdgeRecordFormat() = 0;
  // Asked at a row with an empty cell and at a loop row (window mode only).
  virtual bool EmptyCellsAllowed() = 0;
  virtual bool LoopsAllowed() = 0;
  // Asked when the direction line is due: true gives "*Edges", false "*Arcs".
  virtual bool Undirected() = 0;
};

enum class RunOutcome {
  kWritten,      // the network file was written
  kCheckFailed,  // a check of the settings failed; nothing was created
  kAborted,      // an empty cell or a loop ended the run (window mode); nothing was written
};

// Runs one conversion with the given settings, reporting through `feedback`. Window mode
// (`Interactive` true) also counts the lines, reports every step and applies the empty-cell and
// loop options; command-line mode replaces empty cells and accepts loops without a word. A failed
// file operation or a bad number throws RunError; the existing output is then unchanged and no
// temporary file is left.
RunOutcome CreateNetwork(RunSettings& settings, RunFeedback& feedback);

// The number of rows of a file, as the row reader reads them (the window's counting pass). The rows
// are read again afterwards, so anything but a regular file is refused (ESPIPE).
int64_t CountLines(const std::string& file_name);

}  // namespace tabulink
