// SPDX-License-Identifier: MIT
// The nine positional parameters of the command line as run settings.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/run_settings.h"

namespace tabulink {

// Settings from the parameters: 1 input file, 2 output file ("-" for standard output), 3 separator
// word, 4 first column, 5 second column, 6 value column (0 the constant 1, negative none), 7 top
// lines to ignore, 8 mode (2 for 2-mode), 9 direction (1 for "*Edges"). A missing parameter is
// empty.
class CommandLineSettings : public RunSettings {
 public:
  static constexpr size_t kParameterCount = 9;

  // Parameters after the ninth are ignored.
  explicit CommandLineSettings(const std::vector<std::string>& parameters);

  std::string InputFileName() override { return parameters_[0]; }
  std::string OutputFileName() override { return parameters_[1]; }
  // Reads parameters 4, 5, 8, 7, 6 and 9 in this order; the first that is no whole number throws.
  void CheckParameters() override;
  std::string_view Separator() override { return separator_; }
  int64_t FirstColumn() override { return first_column_; }
  int64_t SecondColumn() override { return second_column_; }
  int64_t Mode() override { return mode_; }
  int64_t TopLinesToIgnore() override { return top_lines_; }
  const EdgeFormat& EdgeRecordFormat() override { return format_; }
  bool EmptyCellsAllowed() override { return true; }
  bool LoopsAllowed() override { return true; }
  bool Undirected() override { return direction_ == 1; }

 private:
  std::array<std::string, kParameterCount> parameters_;
  std::string_view separator_;
  int64_t first_column_ = 0;
  int64_t second_column_ = 0;
  int64_t mode_ = 0;
  int64_t top_lines_ = 0;
  int64_t direction_ = 0;
  EdgeFormat format_;
};

}  // namespace tabulink
