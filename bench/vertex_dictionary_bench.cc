// SPDX-License-Identifier: MIT
// The vertex dictionary: lookups of names already present (spread uniformly, so that a large
// dictionary does not fit in the caches) and of new names, for 1 thousand to 1 million names;
// batched lookups also without folding.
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

constexpr size_t kLookups = 1 << 20;

// kLookups names picked uniformly, written one after the other into `text` as a row pass finds them
// in its read buffer; the views point there.
std::vector<std::string_view> LookupOrder(const std::vector<std::string>& names,
                                          std::string& text) {
  std::vector<size_t> picks(kLookups);
  uint64_t random = 3;
  for (auto& pick : picks) pick = bench::NextRandom(random) % names.size();
  for (size_t pick : picks) text += names[pick];
  std::vector<std::string_view> order;
  order.reserve(kLookups);
  size_t at = 0;
  for (size_t pick : picks) {
    order.emplace_back(text.data() + at, names[pick].size());
    at += names[pick].size();
  }
  return order;
}

void FindExistingNames(benchmark::State& state) {
  const auto names = bench::BenchNames(static_cast<uint64_t>(state.range(0)));
  VertexDictionary dictionary;
  for (const auto& name : names) dictionary.FindOrAdd(name);
  std::string text;
  const auto order = LookupOrder(names, text);
  for (auto _ : state) {
    for (std::string_view name : order) benchmark::DoNotOptimize(dictionary.FindOrAdd(name));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLookups));
}
BENCHMARK(FindExistingNames)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

// The same lookups through the batch, 256 names at a time, as the row pass does them.
void FindNamesBatched(benchmark::State& state, NameFolding folding) {
  const auto names = bench::BenchNames(static_cast<uint64_t>(state.range(0)));
  VertexDictionary dictionary(folding);
  for (const auto& name : names) dictionary.FindOrAdd(name);
  std::string text;
  const auto order = LookupOrder(names, text);
  std::vector<uint32_t> numbers(256);
  for (auto _ : state) {
    for (size_t i = 0; i < kLookups; i += 256) {
      dictionary.FindOrAddAll(order.data() + i, 256, numbers.data());
      benchmark::DoNotOptimize(numbers.data());
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kLookups));
}
void FindExistingNamesBatched(benchmark::State& state) {
  FindNamesBatched(state, NameFolding::kAscii);
}
BENCHMARK(FindExistingNamesBatched)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);
// ... in a dictionary that compares names byte for byte (--fold=none).
void FindExistingNamesBatchedExact(benchmark::State& state) {
  FindNamesBatched(state, NameFolding::kNone);
}
BENCHMARK(FindExistingNamesBatchedExact)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

void AddNewNamesBatched(benchmark::State& state) {
  const auto names = bench::BenchNames(static_cast<uint64_t>(state.range(0)));
  const std::vector<std::string_view> views(names.begin(), names.end());
  std::vector<uint32_t> numbers(views.size());
  for (auto _ : state) {
    VertexDictionary dictionary;
    dictionary.FindOrAddAll(views.data(), views.size(), numbers.data());
    benchmark::DoNotOptimize(numbers.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * names.size()));
}
BENCHMARK(AddNewNamesBatched)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tabulink
