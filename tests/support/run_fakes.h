// SPDX-License-Identifier: MIT
// Stand-ins for the run's settings and feedback, and small file helpers, for the tests that call
// the engine directly.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "engine/conversion_run.h"
#include "engine/table_opening.h"

namespace tabulink::testing {

// Settings as plain fields, read back the way the run asks for them.
class FakeSettings : public RunSettings {
 public:
  std::string input;
  std::string output;
  std::string separator = ";";
  int64_t first = 1;
  int64_t second = 2;
  int64_t mode = 1;
  int64_t top_lines = 0;
  EdgeFormat format;
  bool empty_allowed = false;
  bool loops_allowed = true;
  bool undirected = true;

  std::string InputFileName() override { return input; }
  std::string OutputFileName() override { return output; }
  std::string_view Separator() override { return separator; }
  int64_t FirstColumn() override { return first; }
  int64_t SecondColumn() override { return second; }
  int64_t Mode() override { return mode; }
  int64_t TopLinesToIgnore() override { return top_lines; }
  const EdgeFormat& EdgeRecordFormat() override { return format; }
  bool EmptyCellsAllowed() override { return empty_allowed; }
  bool LoopsAllowed() override { return loops_allowed; }
  bool Undirected() override { return undirected; }
};

using tabulink::SilentFeedback;

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

inline void WriteFile(const std::filesystem::path& path, std::string_view content) {
  std::ofstream(path, std::ios::binary) << content;
}

// The request that opens the table at `path` for `options`, as the named options open one: a
// lone CR ends a line but under --quotes=strip.
inline TableRequest RequestFor(const RunOptions& options, std::string path) {
  TableRequest request;
  request.path = std::move(path);
  request.decode = options.rules.active;
  request.lone_cr_ends_lines = options.rules.active && options.layout.quotes != QuoteRule::kStrip;
  request.separator = options.layout.separator;
  request.quotes = options.layout.quotes;
  request.top_lines = options.top_lines;
  request.header = options.rules.header;
  return request;
}

}  // namespace tabulink::testing
