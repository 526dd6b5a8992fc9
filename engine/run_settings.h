// SPDX-License-Identifier: MIT
// Where a run takes its settings from: the command-line parameters or the main window's controls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/run_options.h"

namespace tabulink {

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
  // The separator in effect. The view stays valid until the next call.
  virtual std::string_view Separator() = 0;
  // Column numbers counted from 1; a number that a row lacks reads as an empty cell.
  virtual int64_t FirstColumn() = 0;
  virtual int64_t SecondColumn() = 0;
  // 2 for a 2-mode network; any other value means 1-mode.
  virtual int64_t Mode() = 0;
  // 0 or less ignores no line.
  virtual int64_t TopLinesToIgnore() = 0;
  // The value and line information of the edge records; the reference stays valid until the next
  // call.
  virtual const EdgeFormat& EdgeRecordFormat() = 0;
  // Asked at a row with an empty cell and at a loop row (window mode only).
  virtual bool EmptyCellsAllowed() = 0;
  virtual bool LoopsAllowed() = 0;
  // Asked when the direction line is due: true gives "*Edges", false "*Arcs".
  virtual bool Undirected() = 0;
};

}  // namespace tabulink
