// SPDX-License-Identifier: MIT
// One edge as the run keeps it between the row pass and the network file: its two vertex numbers,
// its value and its line information, each as text that a writer puts into its own format.
#pragma once

#include <cstdint>
#include <string_view>

namespace tabulink {

struct EdgeRecord {
  // The vertex numbers as the row pass gave them: in 2-mode the second counted within its set.
  uint32_t from = 0;
  uint32_t to = 0;
  bool has_value = false;
  std::string_view value;  // the weight, the count of merged rows, or the window's value column
  // The line information: every piece after one blank (" l \"x\"", " {COL} text"), as given.
  std::string_view info;
  // The line of the input where the row began, when the row pass gives it (to a merger that sums),
  // else 0.
  int64_t line = 0;
};

}  // namespace tabulink
