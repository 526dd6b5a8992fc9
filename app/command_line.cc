// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/command_line_settings.h"
#include "engine/conversion_run.h"
#include "engine/messages.h"
#include "engine/platform/file.h"
#include "engine/run_error.h"
#include "engine/version.h"

namespace tabulink {
namespace {

constexpr std::string_view kUsage =
    "Usage: tabulink INPUT OUTPUT SEPARATOR FIRST SECOND VALUE IGNORE MODE DIRECTION\n"
    "       tabulink                 (no parameters: opens the main window)\n"
    "\n"
    "Converts a delimited text table into a Pajek network file (.net).\n"
    "\n"
    "  INPUT      the text table to read\n"
    "  OUTPUT     the network file to write; - writes to standard output\n"
    "  SEPARATOR  comma, semicolon or blank; any other word means a tab\n"
    "  FIRST      column of the first name, counted from 1\n"
    "  SECOND     column of the second name, counted from 1\n"
    "  VALUE      column of the edge value; 0 for the value 1 on every edge, -1 for no value\n"
    "  IGNORE     number of lines at the top of the table to skip (a header: 1)\n"
    "  MODE       2 for a 2-mode network, 1 for a 1-mode network\n"
    "  DIRECTION  1 for undirected edges (*Edges), 0 for directed arcs (*Arcs)\n"
    "\n"
    "Numbers may also be written in hexadecimal ($1F, 0x1F). Names are matched regardless\n"
    "of the case of the letters a to z; empty cells become ***UNKNOWN*** (***UNKNOWN1***,\n"
    "***UNKNOWN2*** in 2-mode). Exit status: 0 when the network file was written, else 1.\n"
    "\n"
    "Example: who wrote with whom, comma separated, a header line, weights in column 3:\n"
    "  tabulink papers.csv papers.net comma 1 2 3 1 1 1\n";

// The command line's feedback: the two boxes go to standard error, one line each.
class StderrFeedback : public RunFeedback {
 public:
  explicit StderrFeedback(std::ostream& err) : err_(err) {}
  void AppendReportLine(std::string_view) override {}
  void SetStatusText(std::string_view) override {}
  void SetProgress(int) override {}
  void MessageBox(std::string_view text) override { err_ << text << '\n' << std::flush; }
  void ErrorBox(std::string_view message) override {
    err_ << messages::ErrorBoxText(message) << '\n' << std::flush;
  }

 private:
  std::ostream& err_;
};

}  // namespace

int RunCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
  std::vector<std::string> parameters(argv + 1, argv + argc);
  if (parameters.size() == 1) {
    if (parameters[0] == "--help" || parameters[0] == "-h") {
      out << kUsage << std::flush;
      return 0;
    }
    if (parameters[0] == "--version") {
      out << "Tabulink " << kVersion << '\n' << std::flush;
      return 0;
    }
  }
  // A closed pipe on standard output is a write error to report, not a silent end.
  ReportBrokenPipesAsWriteErrors();
  CommandLineSettings settings(parameters);
  StderrFeedback feedback(err);
  try {
    return CreateNetwork(settings, feedback, RunMode::kCommandLine) == RunOutcome::kWritten ? 0 : 1;
  } catch (const RunError& error) {
    feedback.ErrorBox(messages::ErrorText(error));
    return 1;
  }
}

}  // namespace tabulink
