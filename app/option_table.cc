// SPDX-License-Identifier: MIT
#include "app/option_table.h"

#include <charconv>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

#include "app/progress_bar.h"
#include "engine/field_splitter.h"
#include "engine/messages.h"
#include "engine/scheduler.h"

namespace tabulink {
namespace {

// The separator of a -d value.
std::string DelimiterFromValue(std::string_view value) {
  // Words are tried first, so only a value that is none of them is read as a literal character
  // below. Both ways out build a string of their own, so the separator does not depend on how long
  // `value` lives.
  if (const auto named = SeparatorOfWord(value, kNamedOptions)) return std::string(*named);
  // One character: one byte, or one UTF-8 sequence.
  if (!value.empty()) {
    // The byte is made unsigned because plain char may be signed: a lead byte such as 0xC3 would
    // then be negative and pass for ASCII in the comparison with 0x80.
    const auto lead = static_cast<unsigned char>(value[0]);
    // The lead byte tells how long the whole sequence has to be: 0xC3 gives 2, 0xE2 gives 3. A
    // continuation byte (0x80 to 0xBF) cannot start a character; it gives 0, which no non-empty
    // value has as its size, so it is refused.
    const size_t length = lead < 0x80    ? 1
                          : lead >= 0xF0 ? 4
                          : lead >= 0xE0 ? 3
                          : lead >= 0xC0 ? 2
                                         : 0;
    // The value has to be exactly one character long. For "ab" the lead gives 1 but the size is 2,
    // so the loop is skipped and the value refused.
    bool sequence = length == value.size();
    // The bytes after the lead must have the form 10xxxxxx. An ASCII value has none, so the loop
    // does not run and `sequence` stays true.
    for (size_t i = 1; sequence && i < value.size(); ++i) {
      sequence = (static_cast<unsigned char>(value[i]) & 0xC0) == 0x80;
    }
    // Line feed, carriage return and the double quote are single characters too, but they already
    // end rows and enclose fields, so they cannot also separate fields.
    if (sequence && value != "\n" && value != "\r" && value != "\"") return std::string(value);
  }
  // Reached by an empty value, by several characters that are not a known word, by a broken UTF-8
  // sequence and by the three characters excluded above.
  throw UsageError{messages::InvalidDelimiter(value)};
}

// Reads a whole decimal number from 0 up, or throws a UsageError that names the option. Zero is
// accepted, as --skip 0 is a valid request.
int64_t CountFromValue(std::string_view value, std::string_view option) {
  int64_t n = -1;
  // from_chars skips no blanks and takes no plus sign, so " 5" and "+5" fail here. It needs no
  // terminating NUL, which a string_view does not promise.
  const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
  // Each test catches a different input: `ec` an empty value, a word or a number too large for 64
  // bits; `ptr` something left over, as in "12x", where parsing stops at the x; and `n < 0` a
  // well-formed negative number such as "-3".
  if (ec != std::errc() || ptr != value.data() + value.size() || n < 0) {
    throw UsageError{messages::InvalidNumberFor(value, option)};
  }
  return n;
}

// Maps a word to its value by exact, case-sensitive comparison. Callers must spell out Enum, since
// it cannot be deduced from the nested braces of `choices`. It need not be an enumeration: --fold
// and --weights use bool.
template <class Enum>
Enum Choice(std::string_view value, std::string_view option,
            std::initializer_list<std::pair<std::string_view, Enum>> choices) {
  // The names passed over are collected during the search, so when no choice matches the list is
  // complete and the message can offer every valid word. The views point to string literals at the
  // callers and stay valid.
  std::vector<std::string_view> valid;
  for (const auto& [name, choice] : choices) {
    if (value == name) return choice;
    valid.push_back(name);
  }
  throw UsageError{messages::InvalidArgument(value, option, valid)};
}

// Does the work of Choice with the shared table kEncodingChoices in place of a list at the call.
// --encoding and --vertex-encoding both come here, so they accept the same names and an encoding
// added to that table reaches both.
Encoding EncodingFromValue(std::string_view value, std::string_view option) {
  std::vector<std::string_view> valid;
  for (const EncodingChoice& choice : kEncodingChoices) {
    if (value == choice.name) return choice.encoding;
    valid.push_back(choice.name);
  }
  throw UsageError{messages::InvalidArgument(value, option, valid)};
}

using Value = std::string_view;
using Option = const std::string&;

// The order matters: HelpText walks the array as it stands and writes a heading whenever the
// section changes, so the entries of one section must stay together. The lambdas capture nothing,
// which lets them convert to the plain function pointer `apply`. An option given twice is applied
// twice: most entries overwrite the earlier value, while --partition and --vector add to a list.
// An entry without `takes` is a switch and ignores its value.
constexpr OptionSpec kSpecs[] = {
    {.name = "output",
     .short_name = 'o',
     .takes = Takes::kValue,
     .value_name = "FILE",
     .help = "the network file (default, or -: standard output); an\n"
             "existing file is replaced only once the network is complete",
     .apply =
         [](NamedOptions& o, Value value, Option) {
           // The flag set with the value tells an explicit "-o -" from a run without -o, though
           // both write to standard output.
           o.output = value;
           o.output_given = true;
         }},
    {.name = "delimiter",
     .short_name = 'd',
     .takes = Takes::kValue,
     .value_name = "SEP",
     .help = "one character, or tab, comma, semicolon, space, pipe, \\t;\n"
             "default: detected from the first 50 rows (, ; tab |); when\n"
             "several split them alike, the run stops and asks for -d",
     .apply = [](NamedOptions& o, Value value,
                 Option) { o.delimiter = DelimiterFromValue(value); }},
    {.name = "encoding",
     .takes = Takes::kValue,
     .value_name = "ENC",
     .help = "the table's text encoding: auto (default: a byte order\n"
             "mark decides, else UTF-8), utf-8, utf-16le, utf-16be,\n"
             "cp1252 (Windows \"ANSI\", Excel's CSV), latin1, cp850,\n"
             "macroman; the network is always UTF-8",
     .apply = [](NamedOptions& o, Value value,
                 Option option) { o.encoding = EncodingFromValue(value, option); }},
    {.name = "quotes",
     .takes = Takes::kValue,
     .value_name = "RULE",
     .help = "csv (default: \"...\" may hold separators, line breaks and\n"
             "\"\"), strip (remove all quotes and apostrophes), none",
     .apply =
         [](NamedOptions& o, Value value, Option option) {
           // The words are those of the help text above, and a rule added to one has to be added
           // to the other: the error message is built from this list, --help from that text.
           o.quotes = Choice<QuoteRule>(value, option,
                                        {{"csv", QuoteRule::kCsv},
                                         {"strip", QuoteRule::kStrip},
                                         {"none", QuoteRule::kNone}});
           // csv is also the default, so the rule alone could not show whether the user asked for
           // it.
           o.quotes_given = true;
         }},
    {.name = "sheet",
     .takes = Takes::kValue,
     .value_name = "NAME|N",
     .help = "of a workbook (.xlsx, .ods): the sheet, by name or number\n"
             "(default: the first); -d, --quotes and --encoding are for\ntext tables",
     .apply = [](NamedOptions& o, Value value, Option) { o.sheet = std::string(value); }},
    {.name = "skip",
     .takes = Takes::kValue,
     .value_name = "N",
     .help = "lines to skip before the header (default 0)",
     .apply = [](NamedOptions& o, Value value,
                 Option option) { o.skip = CountFromValue(value, option); }},
    {.name = "no-header",
     .help = "the first row is data; columns only by number",
     .apply = [](NamedOptions& o, Value, Option) { o.header = false; }},
    {.name = "ragged",
     .help = "accept rows with more fields than the header (or, without\n"
             "one, the first row), cut to its width and counted in the\n"
             "summary; default: such a row stops the run",
     .apply = [](NamedOptions& o, Value, Option) { o.ragged = true; }},
    {.name = "source",
     .short_name = 's',
     .takes = Takes::kValue,
     .value_name = "COL",
     .help = "column of the first vertex (default 1)",
     .apply =
         [](NamedOptions& o, Value value, Option) {
           // The column stays text at this point: a header name can become a number only once the
           // table is open, which is the work of ResolveColumn. --source and --target set the same
           // flag, so it means that at least one of them was given, not both.
           o.source = value;
           o.columns_given = true;
         }},
    {.name = "target",
     .short_name = 't',
     .takes = Takes::kValue,
     .value_name = "COL",
     .help = "column of the second vertex (default 2)",
     .apply =
         [](NamedOptions& o, Value value, Option) {
           // Kept as text like the source column, and it raises the same shared flag.
           o.target = value;
           o.columns_given = true;
         }},
    {.name = "weight",
     .short_name = 'w',
     .takes = Takes::kValue,
     .value_name = "COL",
     .help = "column of the edge weight (default: no weight)\n"
             "COL: a number from 1, or a header name (any letter case)",
     .apply = [](NamedOptions& o, Value value, Option) { o.weight = std::string(value); }},
    {.name = "two-mode",
     .help = "sources and targets are separate vertex sets",
     .apply = [](NamedOptions& o, Value, Option) { o.two_mode = true; }},
    {.name = "directed",
     .help = "*Arcs instead of *Edges",
     .apply = [](NamedOptions& o, Value, Option) { o.directed = true; }},
    {.name = "empty",
     .takes = Takes::kValue,
     .value_name = "POLICY",
     .help = "an empty name or weight cell: error (default), drop the\n"
             "row, keep (***UNKNOWN*** vertices, weight 0)",
     .apply =
         [](NamedOptions& o, Value value, Option option) {
           // The word keep stands for kReplace: the row is kept, but its empty cell is not left
           // empty. A name becomes an ***UNKNOWN*** vertex and a weight becomes 0.
           o.empty = Choice<EmptyPolicy>(value, option,
                                         {{"error", EmptyPolicy::kError},
                                          {"drop", EmptyPolicy::kDrop},
                                          {"keep", EmptyPolicy::kReplace}});
         }},
    {.name = "loops",
     .takes = Takes::kValue,
     .value_name = "POLICY",
     .help = "a row naming one vertex twice: keep (default), drop, error",
     .apply =
         [](NamedOptions& o, Value value, Option option) {
           // A loop is a row whose two names are the same vertex. Any word but these three throws
           // and leaves o.loops as it was, because the assignment happens only after Choice
           // returns.
           o.loops = Choice<LoopPolicy>(value, option,
                                        {{"keep", LoopPolicy::kKeep},
                                         {"drop", LoopPolicy::kDrop},
                                         {"error", LoopPolicy::kError}});
         }},
    {.name = "duplicates",
     .takes = Takes::kValue,
     .value_name = "HOW",
     .help = "rows with the same pair: keep (default), sum, count, max",
     .apply =
         [](NamedOptions& o, Value value, Option option) {
           // These policies decide what becomes of rows that repeat a pair. For two rows of one
           // pair with weights 2 and 3, keep leaves both, sum gives 5, count gives 2 and max gives
           // 3.
           o.duplicates = Choice<DuplicatePolicy>(value, option,
                                                  {{"keep", DuplicatePolicy::kKeep},
                                                   {"sum", DuplicatePolicy::kSum},
                                                   {"count", DuplicatePolicy::kCount},
                                                   {"max", DuplicatePolicy::kMax}});
         }},
    {.name = "trim",
     .help = "drop blanks and tabs around cells (default: --trim)",
     .head = "    --trim, --no-trim",
     .apply = [](NamedOptions& o, Value, Option) { o.trim = true; }},
    {.name = "no-trim", .apply = [](NamedOptions& o, Value, Option) { o.trim = false; }},
    {.name = "fold",
     .takes = Takes::kValue,
     .value_name = "RULE",
     .help = "ascii (default: names match regardless of the case of\n"
             "a to z), none (names match only byte for byte)",
     .apply =
         [](NamedOptions& o, Value value, Option option) {
           // The two words end up as a bool: true folds the case of a to z, false compares names
           // byte for byte. Letters outside a to z are not folded under either word.
           o.fold = Choice<bool>(value, option, {{"ascii", true}, {"none", false}});
         }},
    {.name = "decimal-comma",
     .help = "weights like 0,5 and 1.000,5 (written 0.5 and 1000.5)",
     .apply = [](NamedOptions& o, Value, Option) { o.decimal_comma = true; }},
    {.name = "weights",
     .takes = Takes::kValue,
     .value_name = "RULE",
     .help = "number (default: checked) or text (copied unchecked)",
     .apply =
         [](NamedOptions& o, Value value, Option option) {
           // True means that weights are copied as they stand, so the default word, number, is the
           // one that maps to false.
           o.weights_text = Choice<bool>(value, option, {{"number", false}, {"text", true}});
         }},
    {.name = "append",
     .takes = Takes::kValue,
     .value_name = "TEMPLATE",
     .help = "text after the weight on every edge line; {COL} is that\n"
             "column's cell, {{ and }} are braces",
     .apply = [](NamedOptions& o, Value value, Option) { o.append = std::string(value); }},
    {.name = "inspect",
     .help = "show the delimiter, quoting and columns (and whether\n"
             "they hold integers, numbers or text); write nothing",
     .apply = [](NamedOptions& o, Value, Option) { o.inspect = true; }},
    {.name = "quiet",
     .short_name = 'q',
     .help = "no summary line, no progress bar (a bar is shown on a\n"
             "terminal when a run lasts more than a second)",
     .apply = [](NamedOptions& o, Value, Option) { o.quiet = true; }},
    {.name = "threads",
     .takes = Takes::kValue,
     .value_name = "N",
     .help = "read and write on N threads (default: TABULINK_THREADS,\n"
             "else every core; 1, standard input and files under\n"
             "4 MB: one); the output is the same at any N",
     .apply =
         [](NamedOptions& o, Value value, Option option) {
           // An empty optional marks a value that is no thread count. It has to be tested before
           // the dereference below, and o.threads is left alone when the option is refused.
           const std::optional<int> count = ParseThreadCount(value);
           if (!count) throw UsageError{messages::InvalidThreadCount(value, option)};
           o.threads = *count;
         }},
    {.name = "help",
     .short_name = 'h',
     .help = "this text",
     .apply = [](NamedOptions& o, Value, Option) { o.help = true; }},
    {.name = "version",
     .help = "the version",
     .apply = [](NamedOptions& o, Value, Option) { o.version = true; }},
    {.name = "partition",
     .takes = Takes::kValue,
     .value_name = "COL[,COL2]",
     .help = "OUT.NAME.clu, NAME the column's: a class for every\n"
             "vertex from the row where it first appears (COL for a\n"
             "first cell, COL2 for a second); whole numbers stay,\n"
             "texts become 1, 2, ... (the summary lists them);\n"
             "repeatable",
     .section = HelpSection::kSideFiles,
     .text_column = 30,
     .apply =
         [](NamedOptions& o, Value value, Option option) {
           // Each --partition adds a request, so repeats accumulate in the order given. The value
           // is still the undivided "COL[,COL2]" text, and the option's name goes with it so that
           // a later message can say which option asked.
           o.side.push_back({SideKind::kPartition, std::string(value), option});
         }},
    {.name = "vector",
     .takes = Takes::kValue,
     .value_name = "COL[,COL2]",
     .help = "OUT.NAME.vec: a number for every vertex, read as\n"
             "weights are (--decimal-comma too); repeatable",
     .section = HelpSection::kSideFiles,
     .text_column = 30,
     .apply =
         [](NamedOptions& o, Value value, Option option) {
           // Vectors join the same list as partitions, told apart by their kind, so the order of
           // the command line is kept across both.
           o.side.push_back({SideKind::kVector, std::string(value), option});
         }},
    {.name = "mode-partition",
     .help = "OUT.modes.clu: 1 for the first set, 2 for the second\n"
             "(needs --two-mode)",
     .section = HelpSection::kSideFiles,
     .apply =
         [](NamedOptions& o, Value, Option option) {
           // This file depends on no column, so a second request would only ask for the same
           // OUT.modes.clu again. The test keeps one entry however often the option is given,
           // unlike --partition, where repeats are meaningful. The value stays empty for the same
           // reason.
           if (!Asks(o, SideKind::kModePartition)) {
             o.side.push_back({SideKind::kModePartition, {}, option});
           }
         }},
    {.name = "missing",
     .takes = Takes::kValue,
     .value_name = "N",
     .help = "the value of a vertex without one (default 0)",
     .section = HelpSection::kSideFiles,
     .apply = [](NamedOptions& o, Value value, Option) { o.missing = std::string(value); }},
    {.name = "legend",
     .takes = Takes::kValue,
     .value_name = "FILE",
     .help = "the classes of text partitions as a table in FILE",
     .section = HelpSection::kSideFiles,
     .apply =
         [](NamedOptions& o, Value value, Option) {
           // For other files "-" means standard output, but the legend has to be a file with a
           // name, so "-" is refused along with an empty value.
           if (value.empty() || value == "-")
             throw UsageError{std::string(messages::kLegendNeedsAName)};
           o.legend = std::string(value);
         }},
    {.name = "project",
     .takes = Takes::kOptional,
     .help = "one Pajek project OUT.paj (or FILE; a next argument\n"
             "ending in .paj is taken as FILE) holding the network\n"
             "and every partition and vector, in place of the\n"
             "separate files",
     .section = HelpSection::kSideFiles,
     .head = "    --project[=FILE]",
     .apply =
         [](NamedOptions& o, Value value, Option) {
           // Set before the value is looked at, because --project alone is a complete request: the
           // project is then named after the network's output, OUT.paj for OUT.net.
           o.project = true;
           // A null data pointer means that no value was given, whereas "--project=" gives an
           // empty view that still points into the argument. This test must come before the next
           // one: a null view is empty too, so a plain --project would otherwise be refused as
           // lacking a name.
           if (value.data() == nullptr) return;
           if (value.empty() || value == "-") {
             throw UsageError{std::string(messages::kProjectNeedsAName)};
           }
           // Reached only with a usable name. A plain --project returns earlier and leaves the
           // path untouched, so after "--project=a.paj --project" the path is still a.paj.
           o.project_path = std::string(value);
         }},
    {.name = "vertices",
     .takes = Takes::kValue,
     .value_name = "FILE",
     .help = "a table of vertices (a header row, read as INPUT is):\n"
             "its rows are vertices 1, 2, ... in order, edges or not;\n"
             "in 2-mode the first set",
     .section = HelpSection::kVertexTables,
     .apply = [](NamedOptions& o, Value value, Option) { o.vertices = std::string(value); }},
    {.name = "vertices2",
     .takes = Takes::kValue,
     .value_name = "FILE",
     .help = "the vertex table of the second set (--two-mode)",
     .section = HelpSection::kVertexTables,
     .apply = [](NamedOptions& o, Value value, Option) { o.vertices2 = std::string(value); }},
    {.name = "vertex-delimiter",
     .takes = Takes::kValue,
     .value_name = "SEP",
     .help = "the vertex tables' delimiter,\n"
             "as -d (default: detected)",
     .section = HelpSection::kVertexTables,
     .text_column = 30,
     .apply = [](NamedOptions& o, Value value,
                 Option) { o.vertex_delimiter = DelimiterFromValue(value); }},
    {.name = "vertex-sheet",
     .takes = Takes::kValue,
     .value_name = "NAME|N",
     .help = "of vertex tables that are workbooks: the\n"
             "sheet, as --sheet (default: the first)",
     .section = HelpSection::kVertexTables,
     .text_column = 30,
     .apply = [](NamedOptions& o, Value value, Option) { o.vertex_sheet = std::string(value); }},
    {.name = "vertex-encoding",
     .takes = Takes::kValue,
     .value_name = "ENC",
     .help = "the vertex tables' encoding,\n"
             "as --encoding (default: auto)",
     .section = HelpSection::kVertexTables,
     .text_column = 30,
     .apply =
         [](NamedOptions& o, Value value, Option option) {
           // Goes through the same names as --encoding but is stored apart from it, so the vertex
           // tables may be in another encoding than the edge table.
           o.vertex_encoding = EncodingFromValue(value, option);
           // Unlike quotes_given, this takes the encoding itself, not true. It reads the member
           // just set, so the two lines cannot change places.
           o.vertex_encoding_given = o.vertex_encoding;
         }},
    {.name = "key",
     .takes = Takes::kValue,
     .value_name = "COL[,COL2]",
     .help = "the column matched with the edges'\n"
             "names (default 1), trimmed and folded as they are;\n"
             "COL2 for --vertices2",
     .section = HelpSection::kVertexTables,
     .text_column = 30,
     .apply = [](NamedOptions& o, Value value, Option) { o.key = std::string(value); }},
    {.name = "unknown",
     .takes = Takes::kValue,
     .value_name = "POLICY",
     .help = "an edge name the vertex table lacks: error (default),\n"
             "add (a vertex after the table's), drop (the row)",
     .section = HelpSection::kVertexTables,
     .apply =
         [](NamedOptions& o, Value value, Option option) {
           // Says what happens to an edge name that the vertex table lacks. With add, the new
           // vertex is numbered after those of the table, so the table's rows keep the numbers 1,
           // 2, ... whatever the edges hold.
           o.unknown = Choice<UnknownPolicy>(value, option,
                                             {{"error", UnknownPolicy::kError},
                                              {"add", UnknownPolicy::kAdd},
                                              {"drop", UnknownPolicy::kDrop}});
         }},
    {.name = "label",
     .takes = Takes::kValue,
     .value_name = "COL[,COL2]",
     .help = "the labels' column (default: the\n"
             "key as first spelt)",
     .section = HelpSection::kVertexTables,
     .text_column = 30,
     .apply = [](NamedOptions& o, Value value, Option) { o.label = std::string(value); }},
    {.name = "x",
     .takes = Takes::kValue,
     .value_name = "COL",
     .help = "coordinates on the vertex lines (--x and --y,\n"
             "--z too if you like), each axis scaled into [0, 1];\n"
             "z is 0.5 without --z",
     .section = HelpSection::kVertexTables,
     .head = "    --x, --y, --z COL",
     .apply = [](NamedOptions& o, Value value, Option) { o.x = std::string(value); }},
    {.name = "y",
     .takes = Takes::kValue,
     .apply = [](NamedOptions& o, Value value, Option) { o.y = std::string(value); }},
    {.name = "z",
     .takes = Takes::kValue,
     .apply = [](NamedOptions& o, Value value, Option) { o.z = std::string(value); }},
    {.name = "no-scale",
     .help = "coordinates as the table holds them",
     .section = HelpSection::kVertexTables,
     .apply = [](NamedOptions& o, Value, Option) { o.scale = false; }},
    {.name = "missing-xy",
     .takes = Takes::kValue,
     .value_name = "HOW",
     .help = "a vertex without coordinates while others have them:\n"
             "error (default), center (at 0.5)",
     .section = HelpSection::kVertexTables,
     .apply =
         [](NamedOptions& o, Value value, Option option) {
           // Matters only when some vertices have coordinates and others lack them. center places
           // the latter at 0.5, the middle of the range [0, 1] that axes are scaled into by
           // default.
           o.missing_xy = Choice<MissingCoordinates>(
               value, option,
               {{"error", MissingCoordinates::kError}, {"center", MissingCoordinates::kCenter}});
         }},
    {.name = "vertex-append",
     .takes = Takes::kValue,
     .value_name = "TEMPLATE",
     .help = "text after the label and the\n"
             "coordinates, {COL} from the vertex's row:\n"
             "--vertex-append 'ellipse ic {colour}'",
     .section = HelpSection::kVertexTables,
     .text_column = 32,
     .apply = [](NamedOptions& o, Value value, Option) { o.vertex_append = std::string(value); }},
    {.name = "relation",
     .takes = Takes::kValue,
     .value_name = "COL",
     .help = "the edge table's column of relation kinds: one section\n"
             "*Edges :1 \"VALUE\" per value (--duplicates merges within\n"
             "one); many readers cannot read such a network",
     .section = HelpSection::kVertexTables,
     .apply = [](NamedOptions& o, Value value, Option) { o.relation = std::string(value); }},
    {.name = "split-relations",
     .help = "one network per relation instead, OUT.VALUE.net, all\n"
             "with the same vertices (with --project: one *Network\n"
             "section each)",
     .section = HelpSection::kVertexTables,
     .apply = [](NamedOptions& o, Value, Option) { o.split_relations = true; }},
};

// Where the text of an entry starts, and where its further lines start.
constexpr size_t kTextColumn = 25;

// The usage lines are split in two so that HelpText can put the window's line right after them or
// leave it out.
constexpr std::string_view kHelpUsage =
    "Usage: tabulink INPUT OUTPUT SEPARATOR FIRST SECOND VALUE IGNORE MODE DIRECTION\n"
    "  or:  tabulink [OPTIONS] INPUT [-o OUTPUT]\n";
// Added only when ProgramOffersWindow() says so, as a build without a window must not advertise
// one. It continues the list of usage forms and so has no blank line before it.
constexpr std::string_view kHelpWindow =
    "  or:  tabulink                 (no parameters: opens the main window)\n";
// The INPUT entry is no option and has no OptionSpec, so its text is aligned by hand to column 25,
// the value of kTextColumn. If that constant changes, these spaces have to change too.
constexpr std::string_view kHelpHead =
    "\n"
    "Converts a delimited text table into a Pajek network file (.net).\n"
    "\n"
    "Named options (used as soon as any parameter starts with - and a letter, or --):\n"
    "  INPUT                  the table, or a workbook (.xlsx, .ods; told by its content);\n"
    "                         - reads standard input\n";

// Written before the first entry of its section. Like the heading below it ends with a line feed,
// since the entry that follows starts its own line without adding one.
constexpr std::string_view kSideFilesHead =
    "Side files (named after -o OUT.net, so they need -o FILE or --project FILE):\n";
constexpr std::string_view kVertexTablesHead =
    "Vertex tables and relations (the vertices' own table, joined by name):\n";

// Fixed text with no link to kSpecs: the options in the examples, such as --partition and
// --relation, have to be changed here by hand if an entry is renamed. The doubled backslash prints
// as one at the line's end, so a shell reads the last example as a single command.
constexpr std::string_view kHelpTail =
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
    "  tabulink papers.csv -o papers.net -w 3 --partition dept,codept\n"
    "A nodes table (Id,Label,group,x,y) with an edges table (Source,Target,Weight,Type):\n"
    "  tabulink edges.csv -o net.net -w Weight --vertices nodes.csv --label Label \\\n"
    "      --partition group --x x --y y --relation Type\n";

// "-o, --output FILE", or "    --quotes RULE".
std::string EntryHead(const OptionSpec& spec) {
  // A head of its own is used whole, so it must bring its own four blanks of indentation. It also
  // replaces the value name: --x shows "--x, --y, --z COL" from its head, and its value_name does
  // not appear.
  if (!spec.head.empty()) return std::string(spec.head);
  // Four blanks are as wide as "-o, ", so the long names line up whether or not an option has a
  // short one.
  std::string head = spec.short_name != 0 ? std::string{'-', spec.short_name, ',', ' '} : "    ";
  head += "--";
  head += spec.name;
  if (!spec.value_name.empty()) {
    head += ' ';
    head += spec.value_name;
  }
  return head;
}

}  // namespace

// The span refers to the static array and copies nothing, so it and the entries seen through it
// stay valid for the whole run.
std::span<const OptionSpec> NamedOptionSpecs() { return kSpecs; }

// Builds the text in one pass: usage lines, introduction, the entries in the order of kSpecs with
// their headings, and the fixed tail. Nothing is wrapped to the terminal; line breaks come from
// the entries.
std::string HelpText() {
  std::string text(kHelpUsage);
  if (ProgramOffersWindow()) text += kHelpWindow;
  text += kHelpHead;
  // Starting with kMain means that the first options get no heading, since kHelpHead has already
  // introduced them.
  HelpSection section = HelpSection::kMain;
  for (const OptionSpec& spec : kSpecs) {
    // This has to come before the section test. --y and --z have no help and keep the default
    // section kMain although they stand among the vertex options: tested first, --y would switch
    // the section back and --no-scale would switch it again, each adding the vertex tables'
    // heading once more.
    if (spec.help.empty()) continue;
    if (spec.section != section) {
      section = spec.section;
      // Every section but kSideFiles gets the vertex tables' heading, so a further HelpSection
      // value needs a branch of its own here.
      text += section == HelpSection::kSideFiles ? kSideFilesHead : kVertexTablesHead;
    }
    std::string line = "  " + EntryHead(spec);
    // Pads the head to the text column but leaves at least one blank after a long one. "  -o,
    // --output FILE" has 19 characters and grows to 25. "      --partition COL[,COL2]" has 28, too
    // many for column 25, so that entry sets text_column to 30.
    line.resize(std::max(line.size() + 1, spec.text_column != 0 ? spec.text_column : kTextColumn),
                ' ');
    std::string_view help = spec.help;
    // Takes one line off the front of `help` per round. The view is a copy, so the entry in kSpecs
    // is not changed.
    for (bool first = true; !help.empty(); first = false) {
      // Without a further line feed find returns npos, which min turns into the length of what is
      // left: the last line needs no line feed of its own.
      const size_t end = std::min(help.find('\n'), help.size());
      // Later lines start at the common column even when the first has a text_column of its own,
      // so only the line with the long head is shifted.
      if (!first) line.assign(kTextColumn, ' ');
      text += line;
      text += help.substr(0, end);
      text += '\n';
      // Drops the line and its line feed. The last line has no line feed, so end + 1 would be one
      // past the size, which remove_prefix does not allow. For "ab\ncd" the rounds remove 3 and
      // then 2 characters.
      help.remove_prefix(std::min(end + 1, help.size()));
    }
  }
  return text += kHelpTail;
}

}  // namespace tabulink
