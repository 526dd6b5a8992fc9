// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <cerrno>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/named_options.h"
#include "engine/command_line_settings.h"
#include "engine/conversion_run.h"
#include "engine/messages.h"
#include "engine/platform/file.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

// The command line's feedback: the two boxes go to standard error, one line each.
class StderrFeedback : public SilentFeedback {
 public:
  explicit StderrFeedback(std::ostream& err) : err_(err) {}
  void MessageBox(std::string_view text) override { err_ << text << '\n' << std::flush; }
  void ErrorBox(std::string_view message) override {
    err_ << messages::ErrorBoxText(message) << '\n' << std::flush;
  }

 private:
  std::ostream& err_;
};

}  // namespace

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err,
                   int progress_columns) {
  std::vector<std::string> parameters(argv + 1, argv + argc);
  if (IsNamedOptionForm(parameters)) {
    return RunNamedOptions(parameters, out, err, progress_columns);
  }
  // A write to a closed pipe fails, so that the run removes what it made before it ends.
  ReportBrokenPipesAsWriteErrors();
  CommandLineSettings settings(parameters);
  StderrFeedback feedback(err);
  try {
    return CreateNetwork(settings, feedback, RunMode::kCommandLine) == RunOutcome::kWritten ? 0 : 1;
  } catch (const RunError& error) {
    // A pipe whose reader has gone wants no more, not even a message (unless the one who
    // started the run ignores SIGPIPE, and so wants to hear of it).
    if (error.kind() == ErrorKind::kFile && error.code() == EPIPE && !EndAfterBrokenPipe()) {
      return 1;
    }
    feedback.ErrorBox(messages::ErrorText(error));
    return 1;
  }
}

}  // namespace tabulink
