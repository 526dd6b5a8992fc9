// The vertex dictionary: lookups of names already present (spread uniformly, so that a large
// dictionary does not fit in the caches) and of new names, for 1 thousand to 1 million names.
#include <benchmark/benchmark.h>

#include "bench/bench_names.h"
#include "engine/vertex_dictionary.h"

namespace tabulink {
namespace {

void AddNewNames(benchmark::State& state) {
  const auto names = bench::BenchNames(static_cast<uint64_t>(state.range(0)));
  for (auto _ : state) {
    VertexDictionary dictionary;
    for (const auto& name : names) benchmark::DoNotOptimize(dictionary.FindOrAdd(name));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}
BENCHMARK(AddNewNames)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

void FindExistingNames(benchmark::State& state) {
  const auto names = bench::BenchNames(static_cast<uint64_t>(state.range(0)));
  VertexDictionary dictionary;
  for (const auto& name : names) dictionary.FindOrAdd(name);
  constexpr size_t kLookups = 1 << 20;
  std::vector<const std::string*> order(kLookups);
  uint64_t random = 3;
  for (auto& p : order) p = &names[bench::NextRandom(random) % names.size()];
  for (auto _ : state) {
    for (const std::string* name : order) benchmark::DoNotOptimize(dictionary.FindOrAdd(*name));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLookups));
}
BENCHMARK(FindExistingNames)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulink
