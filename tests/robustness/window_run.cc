// SPDX-License-Identifier: MIT
// Test driver: one conversion in window mode, as the main window runs it, with its settings given
// as the command line's nine parameters (empty cells and loops allowed). Message boxes go to
// standard output, the error box to standard error; exit status 0 when the file was written.
#include <iostream>
#include <string>
#include <vector>

#include "engine/command_line_settings.h"
#include "engine/conversion_run.h"
#include "engine/messages.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

class StreamFeedback : public RunFeedback {
 public:
  void AppendReportLine(std::string_view) override {}
  void SetStatusText(std::string_view) override {}
  void SetProgress(int) override {}
  void MessageBox(std::string_view text) override { std::cout << text << std::endl; }
  void ErrorBox(std::string_view message) override {
    std::cerr << messages::ErrorBoxText(message) << std::endl;
  }
};

}  // namespace
}  // namespace tabulink

int main(int argc, char** argv) {
  using namespace tabulink;
  StreamFeedback feedback;
  try {
    CommandLineSettings settings(std::vector<std::string>(argv + 1, argv + argc));
    return CreateNetwork(settings, feedback, RunMode::kWindow) == RunOutcome::kWritten ? 0 : 1;
  } catch (const RunError& error) {
    feedback.ErrorBox(messages::ErrorText(error));
    return 1;
  }
}
