// SPDX-License-Identifier: MIT
// The table reader over an in-memory table: bytes per second of the row pass before
// any name is looked up.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/bench_names.h"
#include "engine/table_reader.h"

namespace tabulink {
namespace {

// Measures reading throughput over a table built once in memory, so no file access enters the
// timing. MakeTable fills a string outside the timed loop. Each iteration then wraps it in a new
// MemorySource, because the read position only moves forward, and either splits every row into
// fields or only counts the rows.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}
  size_t Read(char* buffer, size_t size) override {
    // With 10 bytes left and a size of 4096 this copies 10, and the next call returns 0.
    const size_t n = std::min(size, bytes_.size() - pos_);
    std::memcpy(buffer, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  // Not a copy: the string must outlive the source.
  const std::string& bytes_;
  size_t pos_ = 0;
};

// About 16 MB of "name,name,value" rows; with_cr ends them in CR LF, with_quotes quotes some names.
std::string MakeTable(bool with_cr, bool with_quotes) {
  const auto names = bench::BenchNames(50000);
  // The fixed start value makes every variant pick the same names in the same order.
  uint64_t state = 7;
  std::string table;
  // Tested before each row, so the last row may run past 16777216 bytes.
  while (table.size() < (size_t{16} << 20)) {
    const auto& a = names[bench::NextRandom(state) % names.size()];
    const auto& b = names[bench::NextRandom(state) % names.size()];
    if (with_quotes) table += '"';
    table += a;
    if (with_quotes) table += '"';
    table += ',';
    table += b;
    table += ',';
    table += std::to_string(bench::NextRandom(state) % 100);
    table += with_cr ? "\r\n" : "\n";
  }
  return table;
}

void RowsAndFields(benchmark::State& state) {
  const std::string table = MakeTable(state.range(0) != 0, state.range(1) != 0);
  Fields fields;
  TableReader::Layout layout;
  layout.separator = ",";
  layout.max_fields = 3;
  // Summed over all iterations, since kIsRate divides the total by the elapsed time.
  int64_t rows = 0;
  for (auto _ : state) {
    MemorySource source(table);
    TableReader reader(source, layout);
    while (reader.Next(fields) != TableReader::Row::kEnd) {
      benchmark::DoNotOptimize(fields[2].data());
      ++rows;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * table.size()));
  state.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
}
BENCHMARK(RowsAndFields)->ArgNames({"crlf", "quotes"})->Args({0, 0})->Args({1, 0})->Args({0, 1});

void CountingPass(benchmark::State& state) {
  const std::string table = MakeTable(false, false);
  for (auto _ : state) {
    MemorySource source(table);
    benchmark::DoNotOptimize(TableReader::CountRows(source));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * table.size()));
}
BENCHMARK(CountingPass);

}  // namespace
}  // namespace tabulink
