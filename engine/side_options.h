// SPDX-License-Identifier: MIT
// Side files: vertex attributes taken from the table's columns and written beside the network, as
// Pajek partitions (.clu), vectors (.vec) or all together in a project file (.paj).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/number_text.h"

namespace tabulink {

enum class SideKind {
  // Whole-number classes: a column of whole numbers keeps them; a column holding any other text
  // numbers its distinct texts 1, 2, ... in order of first appearance (the legend).
  kPartition,
  // Numbers by NormalizeNumber; a text that is no number ends the run.
  kVector,
  // 2-mode: 1 for the first set, 2 for the second (1 for every vertex of a 1-mode network).
  kModePartition,
};

// One partition or vector. A vertex takes the value of the row where it first appears: field
// `column` of that row when a first cell created it, field `second_column` when a second cell did
// (0: none, so the vertex takes the missing value). A field that is empty or holds nothing but
// characters of code 32 or less is missing.
struct SideRequest {
  SideKind kind = SideKind::kPartition;
  // The column's name: the section's name in a project file and, made safe, part of the side
  // file's name (see SideFileName). Ignored for kModePartition, which is named "modes".
  std::string name;
  int64_t column = 0;
  int64_t second_column = 0;
  int32_t missing_class = 0;         // kPartition: the class of a vertex without a value
  std::string missing_number = "0";  // kVector: the value of a vertex without one, as
                                     // NormalizeNumber gives it
};

struct SideOptions {
  std::vector<SideRequest> requests;
  DecimalMark decimal_mark = DecimalMark::kPoint;  // for the vectors
  // Not empty: one project file of this name holds the network and every partition and vector,
  // in place of the network file and the side files.
  std::string project_path;
  // Not empty: the legends of the partitions with text classes, as a table, in this file.
  std::string legend_path;

  bool empty() const { return requests.empty() && project_path.empty() && legend_path.empty(); }
};

// What a partition's text classes stand for: class k is texts[k - 1].
struct SideLegend {
  std::string name;
  std::vector<std::string> texts;
};

// What a run with side files wrote.
struct SideSummary {
  std::vector<std::string> files;   // every file put in place, the network's first
  std::vector<SideLegend> legends;  // the partitions with text classes, in the order requested
  bool empty_legend = false;        // --legend wrote a file without a class: no partition had text
};

}  // namespace tabulink
