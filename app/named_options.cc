// SPDX-License-Identifier: MIT
#include "app/named_options.h"

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string_view>

#include "app/named_run.h"
#include "app/option_grammar.h"
#include "app/option_table.h"
#include "engine/messages.h"
#include "engine/platform/file.h"
#include "engine/run_error.h"
#include "engine/version.h"

namespace tabulink {

bool IsNamedOptionForm(const std::vector<std::string>& parameters) {
  return std::any_of(parameters.begin(), parameters.end(), [](const std::string& p) {
    if (p.starts_with("--")) return true;
    if (p.size() < 2 || p[0] != '-') return false;
    const char c = p[1];
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

int RunNamedOptions(const std::vector<std::string>& parameters, std::ostream& out,
                    std::ostream& err, int progress_columns) {
  NamedOptions options;
  std::string shown_input;
  try {
    options = ParseNamedOptions(parameters);
    int status = 0;
    if (options.help) {
      out << HelpText();
    } else if (options.version) {
      out << "Tabulink " << kVersion << '\n';
    } else {
      // A conversion's writes to a closed pipe fail, so that it removes what it made before it
      // ends; --inspect makes nothing and ends at such a write, as other programs do.
      if (!options.inspect) ReportBrokenPipesAsWriteErrors();
      status = RunConversion(options, out, err, progress_columns, shown_input);
    }
    if (!(out << std::flush)) {
      err << messages::kProgram << messages::kStandardOutputFailed << '\n' << std::flush;
      return 1;
    }
    return status;
  } catch (const UsageError& error) {
    err << messages::kProgram << error.message << '\n' << messages::kTryHelp << std::flush;
    return 2;
  } catch (const OutputIsInput& clash) {
    err << messages::kProgram
        << (clash.vertex_table.empty() ? messages::kOutputIsInput
                                       : messages::kOutputIsVertexTable)
        << '\n'
        << std::flush;
    return 1;
  } catch (const Refusal& refusal) {
    err << messages::kProgram << refusal.message << '\n' << std::flush;
    return 1;
  } catch (const RunError& error) {
    // A pipe whose reader has gone wants no more, not even a message (unless the one who
    // started the run ignores SIGPIPE, and so wants to hear of it).
    if (error.kind() == ErrorKind::kFile && error.code() == EPIPE) {
      if (!EndAfterBrokenPipe()) return 1;
      err << messages::kProgram << error.file() << ": " << messages::kPipeClosed << '\n'
          << std::flush;
      return 1;
    }
    // A table that cannot be read is told with its name, as a row is with its line; an error of
    // a vertex table names that table.
    const bool at_line = error.line() > 0 || error.kind() == ErrorKind::kBadTable;
    // A vertex table's own errors name it; the input's, the input as shown (a workbook's sheet).
    const bool vertex_table = error.kind() == ErrorKind::kBadTable && !error.file().empty() &&
                              error.file() != options.input;
    const std::string& input = shown_input.empty() ? options.input : shown_input;
    err << (at_line ? Located(vertex_table ? error.file() : input, error.line())
                    : std::string(messages::kProgram))
        << messages::ErrorText(error) << '\n'
        << std::flush;
    return 1;
  }
}

}  // namespace tabulink