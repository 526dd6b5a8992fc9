// SPDX-License-Identifier: MIT
// Fuzz target: the conversion on several threads against the one-thread pass. The first bytes
// choose the rules (the named options with CSV, strip or no quotes, a header or top lines, the
// policies; or the nine parameters'), the separator, the thread count (2 to 9) and the range size
// (1 to 64 bytes) and the side files (none, beside the network, or a project file); the rest is the
// table. Both runs must write the same network and side files (or none), count the same rows,
// vertices and edges, and stop at the same error with the same line.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/messages.h"
#include "engine/run_error.h"
#include "engine/side_files.h"
#include "engine/table_opening.h"
#include "tests/support/run_fakes.h"

namespace {

using namespace tabulink;

constexpr size_t kHeader = 4;

// The target's folder, removed with what it holds when the process ends.
struct ScratchFolder {
  ScratchFolder() {
    char name[] = "/tmp/tabulink-fuzz-parallel-XXXXXX";
    const char* made = mkdtemp(name);
    if (made == nullptr) std::abort();
    path = made;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string path;
};

const std::string& Folder() {
  static const ScratchFolder folder;
  return folder.path;
}

struct Outcome {
  std::string network;
  std::string error;
  RunTotals totals;
};

Outcome Convert(const RunOptions& given, int threads, uint64_t range_size) {
  RunOptions options = given;
  options.threads.count = threads;
  options.threads.range_size = range_size;
  options.threads.smallest_input = 0;
  options.output_name = Folder() + "/out.net";
  const std::vector<std::string> files =
      RunOutputNames(options.output_name, options.side, /*trim=*/true);
  for (const std::string& file : files) std::filesystem::remove(file);
  Outcome outcome;
  try {
    OpenedTable table(testing::RequestFor(options, Folder() + "/in.csv"));
    outcome.totals = ConvertTable(table, options);
  } catch (const RunError& error) {
    outcome.error = messages::ErrorText(error) + " @" + std::to_string(error.line());
  }
  for (const std::string& file : files) {
    outcome.network += "== " + file + "\n";
    outcome.network +=
        std::filesystem::exists(file) ? testing::ReadFile(file) : std::string("(none)");
  }
  return outcome;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "parallel run differs: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  const uint8_t rules = data[0];
  const uint8_t policies = data[1];
  const int threads = 2 + data[2] % 8;
  const uint64_t range_size = 1 + data[3] % 64;
  const std::string_view table(reinterpret_cast<const char*>(data) + kHeader, size - kHeader);
  testing::WriteFile(Folder() + "/in.csv", table);

  RunOptions options;
  options.two_mode = (policies & 1) != 0;
  options.top_lines = (rules >> 4) % 3;
  options.format.value = ValueKind::kField;
  options.format.value_column = 3;
  options.layout.separator = std::string(1, (rules & 8) != 0 ? ';' : ',');
  options.layout.max_fields = 3;
  if (rules % 4 != 3) {
    options.layout.quotes = rules % 4 == 0   ? QuoteRule::kCsv
                            : rules % 4 == 1 ? QuoteRule::kStrip
                                             : QuoteRule::kNone;
    RowRules& r = options.rules;
    r.active = true;
    r.header = (rules & 4) != 0;
    r.trim = (policies & 2) != 0;
    r.sanitize = true;
    r.fold = (policies & 4) == 0;
    r.empty = (policies & 8) != 0 ? EmptyPolicy::kDrop : EmptyPolicy::kError;
    r.loops = (policies & 16) != 0 ? LoopPolicy::kError : LoopPolicy::kKeep;
    r.weights = (policies & 32) != 0 ? WeightRule::kText : WeightRule::kNumber;
    if ((policies & 64) != 0) r.append = {{"x", 0}, {"", 2}};
    if ((policies & 128) != 0) {
      r.row_width = 3;
      options.layout.max_fields = Fields::kMaxFields;
    }
    // Duplicates merged (as the command line allows it, with checked weights), directed or not.
    static constexpr DuplicatePolicy kDuplicates[] = {DuplicatePolicy::kKeep, DuplicatePolicy::kSum,
                                                      DuplicatePolicy::kCount,
                                                      DuplicatePolicy::kMax};
    if (r.weights == WeightRule::kNumber) r.duplicates = kDuplicates[(data[2] >> 3) % 4];
    options.undirected = (data[2] & 32) == 0;
  } else {
    options.layout.quotes = QuoteRule::kStrip;
    options.format.info1 = {2, "[", "]"};
  }
  if ((data[3] & 64) != 0) {
    // Classes of the other name's texts, a vector of the weights (not always numbers), the modes.
    options.side.requests = {
        {.kind = SideKind::kPartition, .name = "other", .column = 2, .second_column = 1},
        {.kind = SideKind::kVector, .name = "w", .column = 3, .second_column = 3},
        {.kind = SideKind::kModePartition, .name = "", .column = 0},
    };
    options.side.legend_path = Folder() + "/legend.tsv";
    if ((data[3] & 128) != 0) options.side.project_path = Folder() + "/out.paj";
  }
  const Outcome one = Convert(options, 1, 0);
  const Outcome many = Convert(options, threads, range_size);
  Check(many.network == one.network, "network");
  Check(many.error == one.error, "error");
  Check(many.totals.first_count == one.totals.first_count, "first count");
  Check(many.totals.second_count == one.totals.second_count, "second count");
  Check(many.totals.edges == one.totals.edges, "edges");
  Check(many.totals.counts.rows == one.totals.counts.rows, "rows");
  Check(many.totals.counts.labels_changed == one.totals.counts.labels_changed, "labels changed");
  Check(many.totals.counts.merged == one.totals.counts.merged, "merged");
  return 0;
}
