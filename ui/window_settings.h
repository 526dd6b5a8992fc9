// SPDX-License-Identifier: MIT
// The settings of a window-mode run, read from the main window's controls.
#pragma once

#include <string>

#include "engine/conversion_run.h"

namespace tabulink {

class TForm1;

// The controls as they stand when "Create Pajek File" is clicked, read on the window thread. The
// run goes on another thread, and the windows take no input until it returns, so these are the
// values the controls hold whenever the run asks for a setting.
class WindowSettings : public RunSettings {
 public:
  explicit WindowSettings(TForm1& form);

  std::string InputFileName() override { return input_; }
  std::string OutputFileName() override { return output_; }
  std::string_view Separator() override { return separator_; }
  int64_t FirstColumn() override { return first_column_; }
  int64_t SecondColumn() override { return second_column_; }
  int64_t Mode() override { return mode_; }
  int64_t TopLinesToIgnore() override { return top_lines_; }
  const EdgeFormat& EdgeRecordFormat() override { return format_; }
  bool EmptyCellsAllowed() override { return empty_allowed_; }
  bool LoopsAllowed() override { return loops_allowed_; }
  bool Undirected() override { return undirected_; }

 private:
  std::string input_;
  std::string output_;
  std::string separator_;
  int64_t first_column_;
  int64_t second_column_;
  int64_t mode_;
  int64_t top_lines_;
  EdgeFormat format_;
  bool empty_allowed_;
  bool loops_allowed_;
  bool undirected_;
};

}  // namespace tabulink
