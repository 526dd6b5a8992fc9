// SPDX-License-Identifier: MIT
// The run on threads in its phases, and the floor under it.
//
//   thread_phases run INPUT OUTPUT THREADS
//     converts INPUT as `tabulink INPUT -o OUTPUT -w 3 --threads THREADS` does (a comma-separated
//     table with a header, CSV quotes) and prints the milliseconds of each phase on one line:
//     "open 1.2 split 10.3 read 140.2 merge 27.0 measure 3.1 vertices 10.2 edges 80.4 commit 60.1
//     total 332.5"; a fifth argument sum, count or max merges duplicates as --duplicates does
//     (with a phase "pairs" after "merge")
//   thread_phases floor INPUT OUTPUT THREADS BYTES
//     what no conversion can go below: reads INPUT by position on THREADS threads, writes BYTES
//     bytes at their offsets on THREADS threads into OUTPUT's temporary file, syncs it and puts it
//     in place of OUTPUT; prints "read 20.1 write 50.3 commit 60.2 total 130.6"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/file_io.h"
#include "engine/messages.h"
#include "engine/run_error.h"
#include "engine/scheduler.h"
#include "engine/table_opening.h"

namespace {

using Clock = std::chrono::steady_clock;

// Prints "name milliseconds" for each lap, then the total.
class Laps {
 public:
  void Lap(std::string_view name) {
    const Clock::time_point now = Clock::now();
    std::printf("%.*s %.1f ", static_cast<int>(name.size()), name.data(),
                std::chrono::duration<double, std::milli>(now - last_).count());
    last_ = now;
  }
  void Total() {
    std::printf("total %.1f\n",
                std::chrono::duration<double, std::milli>(Clock::now() - start_).count());
  }

 private:
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

int Run(const std::string& input, const std::string& output, int threads,
        std::string_view duplicates) {
  Laps laps;
  tabulink::TableRequest request;
  request.path = input;
  request.decode = true;
  request.separator = std::string(1, ',');
  request.quotes = tabulink::QuoteRule::kCsv;
  request.header = true;
  tabulink::OpenedTable table(request);
  // The named options' rules with -w 3.
  tabulink::RunOptions options;
  options.output_name = output;
  options.format.value = tabulink::ValueKind::kField;
  options.format.value_column = 3;
  tabulink::RowRules& rules = options.rules;
  rules.active = true;
  rules.header = true;
  rules.trim = true;
  rules.sanitize = true;
  rules.empty = tabulink::EmptyPolicy::kError;
  rules.weights = tabulink::WeightRule::kNumber;
  rules.column_names = table.header();
  if (duplicates == "sum") rules.duplicates = tabulink::DuplicatePolicy::kSum;
  if (duplicates == "count") rules.duplicates = tabulink::DuplicatePolicy::kCount;
  if (duplicates == "max") rules.duplicates = tabulink::DuplicatePolicy::kMax;
  options.layout = table.layout();
  options.layout.max_fields = 3;
  options.threads.count = threads;
  options.threads.phase_done = [&laps](std::string_view phase) { laps.Lap(phase); };
  laps.Lap("open");
  tabulink::ConvertTable(table, options);
  laps.Total();
  return 0;
}

int Floor(const std::string& input, const std::string& output, int threads, uint64_t bytes) {
  Laps laps;
  tabulink::InputFile file(input, /*regular_only=*/true);
  const uint64_t size = file.RegularSize().value_or(0);
  const tabulink::Scheduler scheduler(threads);
  const auto count = static_cast<uint64_t>(threads);
  constexpr size_t kBlock = size_t{1} << 20;
  scheduler.Run(threads, [&](size_t t) {
    std::vector<char> buffer(kBlock);
    const uint64_t end = size * (t + 1) / count;
    for (uint64_t at = size * t / count; at < end;) {
      const size_t got = file.ReadAt(at, buffer.data(), std::min<uint64_t>(kBlock, end - at));
      if (got == 0) break;
      at += got;
    }
  });
  laps.Lap("read");
  tabulink::OutputFile out(output);
  const tabulink::Descriptor descriptor = out.target().descriptor();
  scheduler.Run(threads, [&](size_t t) {
    const std::vector<char> block(kBlock, 'x');
    const uint64_t end = bytes * (t + 1) / count;
    for (uint64_t at = bytes * t / count; at < end;) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kBlock, end - at));
      descriptor.WriteAllAt(at, block.data(), n, output);
      at += n;
    }
  });
  laps.Lap("write");
  out.Commit();
  laps.Lap("commit");
  laps.Total();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view what = argc > 1 ? argv[1] : "";
  try {
    if (what == "run" && (argc == 5 || argc == 6)) {
      return Run(argv[2], argv[3], std::atoi(argv[4]), argc == 6 ? argv[5] : "");
    }
    if (what == "floor" && argc == 6) {
      return Floor(argv[2], argv[3], std::atoi(argv[4]), std::strtoull(argv[5], nullptr, 10));
    }
  } catch (const tabulink::RunError& error) {
    std::fprintf(stderr, "thread_phases: %s\n", tabulink::messages::ErrorText(error).c_str());
    return 1;
  }
  std::fputs(
      "usage: thread_phases run INPUT OUTPUT THREADS [sum|count|max]\n"
      "       thread_phases floor INPUT OUTPUT THREADS BYTES\n",
      stderr);
  return 2;
}
