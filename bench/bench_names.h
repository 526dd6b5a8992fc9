// SPDX-License-Identifier: MIT
// Names and rows for the microbenchmarks: distinct after folding, mixed case, some with UTF-8
// bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tabulink::bench {

inline std::string BenchName(uint64_t index) {
  static const char* const kParts[16] = {"an",  "Bo",        "cel", "Dru", "e\xc3\xa9", "fin",
                                         "Gar", "ho",        "IV",  "jun", "Ka",        "lo",
                                         "Mer", "n\xc3\xb8", "Os",  "pi"};
  std::string name = "Name ";
  do {
    name += kParts[index % 16];
    name += '.';
    index /= 16;
  } while (index != 0);
  return name;
}

inline std::vector<std::string> BenchNames(uint64_t count) {
  std::vector<std::string> names;
  names.reserve(count);
  for (uint64_t i = 0; i < count; ++i) names.push_back(BenchName(i));
  return names;
}

// A cheap deterministic sequence for picking names.
inline uint64_t NextRandom(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace tabulink::bench
