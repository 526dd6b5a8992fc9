// SPDX-License-Identifier: MIT
#include "app/named_options.h"

#include <algorithm>
#include <ostream>
#include <string_view>

#include "app/named_run.h"
#include "app/option_grammar.h"
#include "engine/messages.h"
#include "engine/platform/file.h"
#include "engine/run_error.h"
#include "engine/version.h"

namespace tabulink {

// Every text of this front end that the user reads.
const char* const kHelpText =
    "Usage: tabulink INPUT OUTPUT SEPARATOR FIRST SECOND VALUE IGNORE MODE DIRECTION\n"
    "  or:  tabulink [OPTIONS] INPUT [-o OUTPUT]\n"
    "  or:  tabulink                 (no parameters: opens the main window)\n"
    "\n"
    "Converts a delimited text table into a Pajek network file (.net).\n"
    "\n"
    "Named options (used as soon as any parameter starts with - and a letter, or --):\n"
    "  INPUT                  the table; - reads standard input\n"
    "  -o, --output FILE      the network file (default, or -: standard output); an\n"
    "                         existing file is replaced only once the network is complete\n"
    "  -d, --delimiter SEP    one character, or tab, comma, semicolon, space, pipe, \\t;\n"
    "                         default: detected from the first 50 rows (, ; tab |)\n"
    "      --quotes RULE      csv (default: \"...\" may hold separators, line breaks and\n"
    "                         \"\"), strip (remove all quotes and apostrophes), none\n"
    "      --skip N           lines to skip before the header (default 0)\n"
    "      --no-header        the first row is data; columns only by number\n"
    "  -s, --source COL       column of the first vertex (default 1)\n"
    "  -t, --target COL       column of the second vertex (default 2)\n"
    "  -w, --weight COL       column of the edge weight (default: no weight)\n"
    "                         COL: a number from 1, or a header name (any letter case)\n"
    "      --two-mode         sources and targets are separate vertex sets\n"
    "      --directed         *Arcs instead of *Edges\n"
    "      --empty POLICY     an empty name or weight cell: error (default), drop the\n"
    "                         row, keep (***UNKNOWN*** vertices, weight 0)\n"
    "      --loops POLICY     a row naming one vertex twice: keep (default), drop, error\n"
    "      --duplicates HOW   rows with the same pair: keep (default), sum, count, max\n"
    "      --trim, --no-trim  drop blanks and tabs around cells (default: --trim)\n"
    "      --fold RULE        ascii (default: names match regardless of the case of\n"
    "                         a to z), none (names match only byte for byte)\n"
    "      --decimal-comma    weights like 0,5 and 1.000,5 (written 0.5 and 1000.5)\n"
    "      --weights RULE     number (default: checked) or text (copied unchecked)\n"
    "      --append TEMPLATE  text after the weight on every edge line; {COL} is that\n"
    "                         column's cell, {{ and }} are braces\n"
    "      --inspect          show the delimiter, quoting and columns (and whether\n"
    "                         they hold integers, numbers or text); write nothing\n"
    "  -q, --quiet            no summary line, no progress bar (a bar is shown on a\n"
    "                         terminal when a run lasts more than a second)\n"
    "  -h, --help             this text\n"
    "      --version          the version\n"
    "Side files (named after -o OUT.net, so they need -o FILE or --project FILE):\n"
    "      --partition COL[,COL2]  OUT.NAME.clu, NAME the column's: a class for every\n"
    "                         vertex from the row where it first appears (COL for a\n"
    "                         first cell, COL2 for a second); whole numbers stay,\n"
    "                         texts become 1, 2, ... (the summary lists them);\n"
    "                         repeatable\n"
    "      --vector COL[,COL2]     OUT.NAME.vec: a number for every vertex, read as\n"
    "                         weights are (--decimal-comma too); repeatable\n"
    "      --mode-partition   OUT.modes.clu: 1 for the first set, 2 for the second\n"
    "                         (needs --two-mode)\n"
    "      --missing N        the value of a vertex without one (default 0)\n"
    "      --legend FILE      the classes of text partitions as a table in FILE\n"
    "      --project[=FILE]   one Pajek project OUT.paj (or FILE; a next argument\n"
    "                         ending in .paj is taken as FILE) holding the network\n"
    "                         and every partition and vector, in place of the\n"
    "                         separate files\n"
    "\n"
    "Nine parameters (the form scripts use; kept as it always was):\n"
    "  INPUT      the text table to read\n"
    "  OUTPUT     the network file to write; - writes to standard output\n"
    "  SEPARATOR  comma, semicolon or blank; any other word means a tab\n"
    "  FIRST      column of the first name, counted from 1\n"
    "  SECOND     column of the second name, counted from 1\n"
    "  VALUE      column of the edge value; 0 for the value 1 on every edge, -1 for no value\n"
    "  IGNORE     number of lines at the top of the table to skip (a header: 1)\n"
    "  MODE       2 for a 2-mode network, 1 for a 1-mode network\n"
    "  DIRECTION  1 for undirected edges (*Edges), 0 for directed arcs (*Arcs)\n"
    "Numbers may also be written in hexadecimal ($1F, 0x1F). Quotes are removed, never\n"
    "group text; empty cells become ***UNKNOWN*** (***UNKNOWN1***, ***UNKNOWN2***).\n"
    "\n"
    "Exit status: 0 written; 1 conversion failed (nothing written); 2 usage error\n"
    "(named options; the nine-parameter form exits with 0 or 1).\n"
    "\n"
    "Example: who wrote with whom, a spreadsheet CSV with a header, weights in column 3:\n"
    "  tabulink papers.csv -o papers.net -w 3\n"
    "  tabulink papers.csv papers.net comma 1 2 3 1 1 1      (the same, nine parameters)\n"
    "And a partition of the authors by department (papers.dept.clu):\n"
    "  tabulink papers.csv -o papers.net -w 3 --partition dept,codept\n";

namespace {

constexpr std::string_view kTryHelp = "Try 'tabulink --help' for more information.\n";

}  // namespace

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
  try {
    options = ParseNamedOptions(parameters);
    if (options.help) {
      out << kHelpText << std::flush;
      return 0;
    }
    if (options.version) {
      out << "Tabulink " << kVersion << '\n' << std::flush;
      return 0;
    }
    // A closed pipe on standard output is a write error to report, not a silent end.
    ReportBrokenPipesAsWriteErrors();
    return RunConversion(options, out, err, progress_columns);
  } catch (const UsageError& error) {
    err << kProgram << error.message << '\n' << kTryHelp << std::flush;
    return 2;
  } catch (const OutputIsInput& clash) {
    err << kProgram
        << (clash.vertex_table.empty() ? messages::kOutputIsInput
                                       : messages::kOutputIsVertexTable)
        << '\n'
        << std::flush;
    return 1;
  } catch (const RunError& error) {
    // A table that cannot be read is told with its name, as a row is with its line; an error of
    // a vertex table names that table.
    const bool at_line = error.line() > 0 || error.kind() == ErrorKind::kBadTable;
    const bool own_file = error.kind() == ErrorKind::kBadTable && !error.file().empty();
    err << (at_line ? Located(own_file ? error.file() : options.input, error.line())
                    : std::string(kProgram))
        << messages::ErrorText(error) << '\n'
        << std::flush;
    return 1;
  }
}

}  // namespace tabulink