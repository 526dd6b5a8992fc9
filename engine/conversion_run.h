// SPDX-License-Identifier: MIT
// The conversion run: one call turns the input table into a Pajek network file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/run_feedback.h"
#include "engine/run_options.h"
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
  std::vector<std::string> relations;  // with --relation, in their order
  uint64_t without_edges = 0;          // with vertex tables: vertices that no edge reaches
  std::optional<LabelTwice> label_twice;  // with labels from a vertex table: two vertices' label
  std::optional<LookAlike> look_alike;    // a name with an invisible character, and one without
};

// The vertex tables of a run whose options ask for them (VertexOptions::active), each opened by the
// caller with a header and not read from since.
struct VertexSources {
  OpenedTable* tables[2] = {nullptr, nullptr};
};

// Checks the files a run is about to write (as RunOutputNames lists them, side_files.h) and throws
// to stop it before any is opened.
using OutputCheck = std::function<void(const std::vector<std::string>& files)>;

// A command-line run with complete `options` (row rules active; input_path only names the input
// in errors) on the rows of `input`, opened by the caller (its header resolved the columns) and
// not read from since. The network goes to
// options.output_name ("-": standard output) once the whole input has been read, with the side
// files of options.side in one group as CreateNetwork writes them (`summary` receives what was
// written). A row that breaks a rule, or a failed file operation, throws RunError; the output and
// every side file are then unchanged. A `progress` hears how many rows have been read
// (RunFeedback::RowsRead); nothing else of it is used. The vertex tables that options.vertices
// asks for come from `vertices`; their rows number the vertices first and give the vertex lines
// and the side files their values. `check`, when given, sees the outputs before they are opened.
RunTotals ConvertTable(OpenedTable& input, const RunOptions& options,
                       SideSummary* summary = nullptr, RunFeedback* progress = nullptr,
                       const VertexSources& vertices = {}, const OutputCheck& check = {});

// How the edge table's names meet the vertex tables, for --inspect: nothing is written.
struct JoinReport {
  uint64_t table_vertices = 0;  // rows of the vertex tables
  uint64_t matched = 0;         // of them, the vertices that an edge reaches
  // The keys without edges and the names the tables lack (with the line where each first
  // appears), the first few of each, and how many there are.
  std::vector<std::string> without_edges;
  uint64_t without_edges_count = 0;
  std::vector<std::pair<std::string, int64_t>> missing;
  uint64_t missing_count = 0;
};
JoinReport InspectJoin(OpenedTable& input, const RunOptions& options,
                       const VertexSources& vertices, size_t shown);

// The number of rows of a file, as the table reader reads them (the window's counting pass), on up
// to `threads` threads (0: as many as the machine runs; a small file takes one). The rows are read
// again afterwards, so anything but a regular file is refused (ESPIPE).
int64_t CountLines(const std::string& file_name, int threads = 1);

}  // namespace tabulink
