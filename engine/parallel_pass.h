// SPDX-License-Identifier: MIT
// The row pass on several threads. The table's ranges (range_splitter.h) are read at the same
// time, each into parts of its own: its own dictionaries, numbering its names by their first
// appearance in the range, and its own edge spool. The ranges' names are then merged in range
// order (chunk_merge.h), which gives every name the number and the label of one pass over the
// whole table, and the network file is written from the ranges' spools through that numbering,
// its regions formatted at the same time and written at their offsets. The output is the same,
// byte for byte, as the one-thread run's, at any number of threads and any range sizes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/buffered_writer.h"
#include "engine/byte_source.h"
#include "engine/chunk_merge.h"
#include "engine/file_io.h"
#include "engine/pair_shards.h"
#include "engine/range_splitter.h"
#include "engine/row_pass.h"
#include "engine/run_feedback.h"
#include "engine/run_options.h"
#include "engine/run_settings.h"
#include "engine/scheduler.h"
#include "engine/side_files.h"

namespace tabulink {

// What the parallel row pass gathered.
struct ChunkedNetwork {
  bool two_mode = false;
  // Each range's edges and counts, in table order; its vertices are numbered by the dictionaries
  // of the thread that read it, which numbers all its ranges in turn.
  std::vector<std::unique_ptr<NetworkParts>> chunks;
  // The threads' dictionaries of each set (the second one in 2-mode only), and each range's
  // stretch of them (`sets[s][range]`).
  std::vector<std::unique_ptr<VertexDictionary>> dictionaries[2];
  std::vector<MergeChunk> sets[2];
  std::unique_ptr<ChunkMerge> first;
  std::unique_ptr<ChunkMerge> second;  // 2-mode only
  RowCounts counts;                    // of the whole table
  int64_t edges = 0;
  // With --duplicates: the merged pairs, which the chunks' spools hold row by row.
  std::unique_ptr<PairShards> pairs;
  // With side files: every vertex's values, from the row of its first appearance in the table.
  std::unique_ptr<SideRecords> side;
};

// True when the run of `options` can take the parallel pass: command-line mode, no vertex tables
// or relations, and under the CSV rule a one-byte separator.
bool ParallelPassApplies(const RunOptions& options);

// The split rule for the layout of `options`.
SplitRule SplitRuleOf(const RunOptions& options);

// Reads the ranges of `split` into a ChunkedNetwork. The first error in table order is thrown,
// with the line of the input where the one-thread run meets it. `feedback` hears RowsRead (the
// rows of all ranges so far, growing only) and InputBytesRead, from whichever thread, one call at
// a time; nothing else of it is used.
// With `check_utf8`, each range's bytes are checked as UTF-8 as the opened table checks its text
// (DecodedSource::Utf8Range). With --duplicates the pairs are merged after the names
// (ChunkedNetwork::pairs), which may find that the one-thread pass must read the table after all.
// With side files each range keeps the values of the vertices new to its thread's dictionary, and
// after the merge every vertex takes those of the range of its first appearance
// (ChunkedNetwork::side); a value that fails in a range (a vector's text that is no number) throws
// NeedsOnePass, since that range need not hold the vertex's first row: the one-thread pass tells.
ChunkedNetwork ReadEdgesInParallel(PositionalSource& source, const TableSplit& split,
                                   const RunOptions& options, RunFeedback& feedback,
                                   const Scheduler& scheduler, bool check_utf8 = false);

// Writes the network file of `network` to `output_path` (trimmed; "-": standard output) and puts
// it in place. The header and the vertices are written first; `undirected` is asked for then, as
// the one-thread run asks when the direction line is due.
// `phase_done`, when given, hears the end of each phase (ThreadOptions::phase_done).
// WriteChunkedNetworkTo writes the same lines into `output` (named `name`), an output of a group,
// without putting it in place; WriteChunkedLines writes them in order to `out`.
void WriteChunkedLines(ChunkedNetwork& network, BufferedWriter& out, RunSettings& settings,
                       const Scheduler& scheduler);
void WriteChunkedNetworkTo(ChunkedNetwork& network, OutputFile& output, const std::string& name,
                           RunSettings& settings, const Scheduler& scheduler,
                           const std::function<void(std::string_view)>& phase_done = {});
void WriteChunkedNetwork(ChunkedNetwork& network, const std::string& output_path,
                         RunSettings& settings, const Scheduler& scheduler,
                         const std::function<void(std::string_view)>& phase_done = {});

}  // namespace tabulink
