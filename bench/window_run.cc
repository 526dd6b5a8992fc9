// SPDX-License-Identifier: MIT
// Runs one conversion through the engine's entry CreateNetwork, as the window does (counting pass,
// report lines, status texts and progress) or as the command line does, with the same settings, so
// that the two costs can be compared. The feedback only counts its calls.
//
//   window_run window|command-line INPUT OUTPUT [MODE]
//
// Settings: comma separator, columns 1 and 2, value column 3, one header line ignored, MODE (1 or
// 2, default 1), undirected; empty cells and loops allowed.
#include <cstdio>
#include <string>
#include <string_view>

#include "engine/command_line_settings.h"
#include "engine/conversion_run.h"
#include "engine/messages.h"
#include "engine/run_error.h"

namespace {

class CountingFeedback : public tabulink::RunFeedback {
 public:
  void AppendReportLine(std::string_view) override { ++report_lines; }
  void SetStatusText(std::string_view) override { ++status_texts; }
  void SetProgress(int) override { ++progress_updates; }
  void MessageBox(std::string_view) override { ++message_boxes; }
  void ErrorBox(std::string_view message) override {
    std::fprintf(stderr, "error: %.*s\n", static_cast<int>(message.size()), message.data());
  }

  long report_lines = 0;
  long status_texts = 0;
  long progress_updates = 0;
  long message_boxes = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    std::fputs("usage: window_run window|command-line INPUT OUTPUT [MODE]\n", stderr);
    return 2;
  }
  const std::string_view kind = argv[1];
  if (kind != "window" && kind != "command-line") {
    std::fputs("window_run: the first parameter is window or command-line\n", stderr);
    return 2;
  }
  const tabulink::RunMode mode =
      kind == "window" ? tabulink::RunMode::kWindow : tabulink::RunMode::kCommandLine;
  // The command line's parameters: comma, columns 1 and 2, values in 3, one header line,
  // undirected.
  tabulink::CommandLineSettings settings(
      {argv[2], argv[3], "comma", "1", "2", "3", "1", argc == 5 ? argv[4] : "1", "1"});
  CountingFeedback feedback;
  try {
    if (tabulink::CreateNetwork(settings, feedback, mode) != tabulink::RunOutcome::kWritten)
      return 1;
  } catch (const tabulink::RunError& error) {
    feedback.ErrorBox(tabulink::messages::ErrorText(error));
    return 1;
  }
  std::fprintf(stderr,
               "report lines %ld, status texts %ld, progress updates %ld, message boxes %ld\n",
               feedback.report_lines, feedback.status_texts, feedback.progress_updates,
               feedback.message_boxes);
  return 0;
}
