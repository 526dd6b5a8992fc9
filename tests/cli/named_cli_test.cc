// SPDX-License-Identifier: MIT
// The named-option command line end to end: the real binary in a fresh folder, its exit status,
// its messages, the bytes it writes, and nothing else left behind.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/program_test.h"
#include "tests/support/environment.h"
#include "tests/support/run_fakes.h"

namespace {

namespace fs = std::filesystem;
using tabulink::testing::ReadFile;
using tabulink::testing::WriteFile;
using Result = tabulink::testing::ProgramResult;

// A table as a spreadsheet saves it: a byte order mark, CR LF, quoted names with commas.
constexpr char kSheet[] =
    "\xEF\xBB\xBF"
    "author,coauthor,papers\r\n"
    "\"Lee, Ann\",\"Stone, Bob\",3\r\n"
    "\"Stone, Bob\",Carla Diaz,1\r\n"
    "\r\n"
    "\"lee, ann\",Carla Diaz,2\r\n";

// Fixture for the named-option tests. A test writes its tables into `work_`, calls Run with plain
// file names such as "table.csv", and then checks the status, both streams and what Files() finds
// in the folder. The names work only because the program runs with that folder as its current one.
class NamedCliTest : public tabulink::testing::ProgramTest {
 protected:
  NamedCliTest() : ProgramTest("tabulink-named-") {}

  // Runs tabulink with `input` on standard input.
  Result Run(const std::vector<std::string>& args, const std::string& input = {}) {
    // With `input` left at its default, standard input is empty, so a test that names a table file
    // gives the program no other data to read.
    return RunProgram(args, input, false);
  }
};

// The base case for the other tests: no -d, so the delimiter must be detected, and the weight
// column is given by number. The rest is default behaviour, including folding.
TEST_F(NamedCliTest, ASpreadsheetTableBecomesTheExpectedNetwork) {
  WriteFile(work_ / "table.csv", kSheet);
  const Result r = Run({"table.csv", "-o", "table.net", "-w", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  // "3 rows" counts neither the header nor the empty line in the sheet. "lee, ann" folds onto
  // "Lee, Ann", so the six name cells give three vertices.
  EXPECT_EQ(r.err, "tabulink: 3 vertices, 3 edges from 3 rows (delimiter ',' detected)\n");
  // Vertices are numbered in the order their names first appear, source before target within a
  // row, and keep the first spelling. The third row, "lee, ann" with Carla Diaz and weight 2,
  // therefore becomes "1 3 2". Output lines end in CR LF.
  EXPECT_EQ(ReadFile(work_ / "table.net"),
            "*Vertices 3\r\n1 \"Lee, Ann\"\r\n2 \"Stone, Bob\"\r\n3 \"Carla Diaz\"\r\n*Edges\r\n"
            "1 2 3\r\n2 3 1\r\n1 3 2\r\n");
  // Comparing the whole folder listing, not just looking for table.net, also catches a temporary
  // file left behind.
  EXPECT_EQ(Files(), (std::vector<std::string>{"table.csv", "table.net"}));
}

// All cases read the same sheet, so differences in the output come from the options. In the strip
// case the first row falls into Lee, Ann, Stone, Bob, 3, which puts Stone in column 3. The rows
// then have 5, 4 and 4 fields under a header of 3, which is why the case also passes --ragged.
TEST_F(NamedCliTest, OptionsShapeTheNetwork) {
  WriteFile(work_ / "table.csv", kSheet);
  // In the 2-mode case "*Vertices 4 2" gives the total and then the size of the first mode.
  // "Stone, Bob" is both a source and a target there, so he is vertex 1 in one mode and vertex 4
  // in the other. In the template case {2} is replaced by the row's second cell, and doubled
  // braces come out as single ones, so {{x}} is written as {x}.
  const struct {
    std::vector<std::string> args;
    std::string network;
  } cases[] = {
      // Columns by header name, in any letter case; 2-mode and arcs.
      {{"table.csv", "-s", "Coauthor", "-t", "author", "--two-mode", "--directed", "-q"},
       "*Vertices 4 2\r\n1 \"Stone, Bob\"\r\n2 \"Carla Diaz\"\r\n3 \"Lee, Ann\"\r\n"
       "4 \"Stone, Bob\"\r\n*Arcs\r\n1 3\r\n2 4\r\n2 3\r\n"},
      // The header as data, no weight.
      {{"table.csv", "--no-header", "-q", "-d", "comma"},
       "*Vertices 5\r\n1 \"author\"\r\n2 \"coauthor\"\r\n3 \"Lee, Ann\"\r\n4 \"Stone, Bob\"\r\n"
       "5 \"Carla Diaz\"\r\n*Edges\r\n1 2\r\n3 4\r\n4 5\r\n3 5\r\n"},
      // Quotes removed as in the nine-parameter form: the quoted commas split.
      {{"table.csv", "--quotes=strip", "-d,", "-t", "3", "-q", "--ragged"},
       "*Vertices 3\r\n1 \"Lee\"\r\n2 \"Stone\"\r\n3 \"Carla Diaz\"\r\n*Edges\r\n"
       "1 2\r\n2 3\r\n1 3\r\n"},
      // Without folding, "Lee, Ann" and "lee, ann" are two vertices; ascii is the default.
      {{"table.csv", "-w", "3", "--fold=none", "-q"},
       "*Vertices 4\r\n1 \"Lee, Ann\"\r\n2 \"Stone, Bob\"\r\n3 \"Carla Diaz\"\r\n"
       "4 \"lee, ann\"\r\n*Edges\r\n1 2 3\r\n2 3 1\r\n4 3 2\r\n"},
      {{"table.csv", "-w", "3", "--fold", "ascii", "-q"},
       "*Vertices 3\r\n1 \"Lee, Ann\"\r\n2 \"Stone, Bob\"\r\n3 \"Carla Diaz\"\r\n*Edges\r\n"
       "1 2 3\r\n2 3 1\r\n1 3 2\r\n"},
      // Lines skipped before the header, and a template after the weight.
      {{"table.csv", "--skip=2", "--no-header", "-w", "3", "--append", "l \"{2}\" {{x}}", "-q"},
       "*Vertices 3\r\n1 \"Stone, Bob\"\r\n2 \"Carla Diaz\"\r\n3 \"lee, ann\"\r\n*Edges\r\n"
       "1 2 1 l \"Carla Diaz\" {x}\r\n3 2 2 l \"Carla Diaz\" {x}\r\n"},
  };
  for (const auto& c : cases) {
    // All cases share the expectations below, so the trace with the arguments is what tells which
    // case failed.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = c.args;
    // The network goes to standard output, so it can be compared without reading a file. Each case
    // brings its own -q, which is why standard error must be empty.
    args.insert(args.end(), {"-o", "-"});
    const Result r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.network);
  }
}

// These cases feed the table through standard input, named as "-", and expect UTF-8 with CR LF
// whatever the encoding and line ends of the input.
TEST_F(NamedCliTest, StandardInputEncodingsAndDelimiters) {
  using namespace std::string_literals;
  // The UTF-16 inputs need the `s` suffix: it keeps the length of the literal, while a conversion
  // from a plain character pointer would stop at the first zero byte. Some literals are split
  // after a hex escape because the escape takes in every hex digit that follows; "\xA7b" would be
  // read as one number.
  const struct {
    std::string input;
    std::vector<std::string> args;
    // In the decimal comma case the point groups thousands: "1.000,5" is written as 1000.5 and
    // "1.000" as 1000. With a comma as delimiter such a weight would fall into two fields.
    std::string network;
  } cases[] = {
      // UTF-16 with a byte order mark, as spreadsheets save "Unicode text": tab detected.
      {"\xFF\xFE"
       "a\0\t\0b\0\r\0\n\0M\0\xFC\0\t\0L\0e\0e\0\r\0\n\0"s,
       {"-"},
       "*Vertices 2\r\n1 \"M\xC3\xBC\"\r\n2 \"Lee\"\r\n*Edges\r\n1 2\r\n"},
      {"\xFE\xFF"
       "\0a\0;\0b\0\n\0x\0;\0y"s,
       {"-"},
       "*Vertices 2\r\n1 \"x\"\r\n2 \"y\"\r\n*Edges\r\n1 2\r\n"},
      // Decimal commas need ';', which the detection finds; the weights are written with a point.
      {"a;b;w\nAnn;Bob;0,5\nBob;Cy;1.000,5\nCy;Ann;1.000\n",
       {"-", "-w", "w", "--decimal-comma"},
       "*Vertices 3\r\n1 \"Ann\"\r\n2 \"Bob\"\r\n3 \"Cy\"\r\n*Edges\r\n1 2 0.5\r\n2 3 1000.5\r\n"
       "3 1 1000\r\n"},
      // UTF-8 as it is; a multi-byte delimiter; blanks trimmed by default.
      {"a\xC2\xA7"
       "b\n \xC3\xA9t\xC3\xA9 \xC2\xA7 x \n",
       {"-", "-d", "\xC2\xA7"},
       "*Vertices 2\r\n1 \"\xC3\xA9t\xC3\xA9\"\r\n2 \"x\"\r\n*Edges\r\n1 2\r\n"},
      // A code page becomes UTF-8.
      {"a;b\n\xE9t\xE9;x\n",
       {"-", "--encoding", "latin1"},
       "*Vertices 2\r\n1 \"\xC3\xA9t\xC3\xA9\"\r\n2 \"x\"\r\n*Edges\r\n1 2\r\n"},
      {"a|b\n x | y \n",
       {"-", "--no-trim", "-d", "pipe"},
       "*Vertices 2\r\n1 \" x \"\r\n2 \" y \"\r\n*Edges\r\n1 2\r\n"},
      // Quotes and line breaks inside names become apostrophes and blanks.
      {"a,b\n\"O\"\"Brien\",\"two\r\nlines\"\n",
       {"-"},
       "*Vertices 2\r\n1 \"O'Brien\"\r\n2 \"two lines\"\r\n*Edges\r\n1 2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.input));
    std::vector<std::string> args = c.args;
    // No case gives -o, so this also checks that the network goes to standard output by default.
    args.push_back("-q");
    const Result r = Run(args, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.network);
  }
}

// --fold=ascii joins spellings that differ in the case of a to z only, in short and long names
// and beside other bytes; --fold=none keeps every spelling as a vertex of its own, in both modes.
TEST_F(NamedCliTest, NamesFoldedOrComparedByteForByte) {
  // The third data row is the telling one. It pairs a small accented letter (C3 A9) with its
  // capital (C3 89). Those bytes lie outside a to z, so even with folding the two names stay apart
  // and the row is the edge "3 2", while the second row, differing in "mile" and "MILE" alone,
  // becomes the loop "2 2".
  const std::string table =
      "a,b\n"
      "Ann,ANN\n"
      "\xC3\x89mile,\xC3\x89MILE\n"
      "\xC3\xA9mile,\xC3\x89mile\n"
      "a long name of a research group,A LONG NAME OF A RESEARCH GROUP\n";
  // These strings are vertex lines without their numbers. Each case puts the number in front,
  // because the same label gets a different number depending on folding and mode.
  const std::string ann = "\"Ann\"\r\n";
  const std::string emile = "\"\xC3\x89mile\"\r\n";
  const std::string emile_upper = "\"\xC3\x89MILE\"\r\n";
  const std::string emile_lower = "\"\xC3\xA9mile\"\r\n";
  const std::string group = "\"a long name of a research group\"\r\n";
  const std::string group_upper = "\"A LONG NAME OF A RESEARCH GROUP\"\r\n";
  // In 2-mode each mode keeps its own first spelling, so "Ann" is vertex 1 and "ANN" vertex 5 even
  // with folding. Folding still works within a mode: the targets of rows 2 and 3 share vertex 6,
  // giving 4 + 3 vertices. Without folding they are two vertices, giving 4 + 4.
  const struct {
    std::vector<std::string> args;
    std::string network;
  } cases[] = {
      {{"--fold=ascii"},
       "*Vertices 4\r\n1 " + ann + "2 " + emile + "3 " + emile_lower + "4 " + group +
           "*Edges\r\n1 1\r\n2 2\r\n3 2\r\n4 4\r\n"},
      {{"--fold=none"},
       "*Vertices 7\r\n1 " + ann + "2 \"ANN\"\r\n3 " + emile + "4 " + emile_upper + "5 " +
           emile_lower + "6 " + group + "7 " + group_upper +
           "*Edges\r\n1 2\r\n3 4\r\n5 3\r\n6 7\r\n"},
      {{"--fold=ascii", "--two-mode"},
       "*Vertices 7 4\r\n1 " + ann + "2 " + emile + "3 " + emile_lower + "4 " + group +
           "5 \"ANN\"\r\n6 " + emile_upper + "7 " + group_upper +
           "*Edges\r\n1 5\r\n2 6\r\n3 6\r\n4 7\r\n"},
      {{"--fold=none", "--two-mode"},
       "*Vertices 8 4\r\n1 " + ann + "2 " + emile + "3 " + emile_lower + "4 " + group +
           "5 \"ANN\"\r\n6 " + emile_upper + "7 " + emile + "8 " + group_upper +
           "*Edges\r\n1 5\r\n2 6\r\n3 7\r\n4 8\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args{"-", "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Loops are kept here although no option asks for them. The folded 1-mode case relies on that,
    // as three of its four edges are loops.
    const Result r = Run(args, table);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.network);
  }
}

TEST_F(NamedCliTest, PoliciesForEmptyCellsLoopsAndDuplicates) {
  const std::string table = "from,to,w\nA,B,0.1\n\nB,a,0.2\nA,,5\nC,c,1\nA,B,3\n";
  // In an undirected network B-a repeats A-B in reverse, so three rows merge into one edge:
  // counted it weighs 3, summed 0.1 + 0.2 + 3 = 3.3. In the directed 2-mode case only the two A-B
  // rows are equal, and max takes 3 over 0.1. A dropped row adds no vertices: with loops dropped,
  // C is missing from the network.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{}, 1, "", "tabulink: -:5: empty cell in column 2 (to); use --empty=drop or --empty=keep\n"},
      {{"--empty=keep", "--duplicates", "count"},
       0,
       "*Vertices 4\r\n1 \"A\"\r\n2 \"B\"\r\n3 \"***UNKNOWN***\"\r\n4 \"C\"\r\n*Edges\r\n"
       "1 2 3\r\n1 3 1\r\n4 4 1\r\n",
       "tabulink: 4 vertices, 3 edges from 5 rows (delimiter ',' detected); 2 duplicates merged\n"},
      {{"--empty=drop", "--loops=drop", "--duplicates=sum"},
       0,
       "*Vertices 2\r\n1 \"A\"\r\n2 \"B\"\r\n*Edges\r\n1 2 3.3\r\n",
       "tabulink: 2 vertices, 1 edge from 5 rows (delimiter ',' detected); 2 dropped (1 empty cell, 1 loop); 2 duplicates "
       "merged\n"},
      {{"--empty=drop", "--loops=error"},
       1,
       "",
       "tabulink: -:6: loop: 'C' and 'c' name the same vertex; use --loops=keep or "
       "--loops=drop\n"},
      // Without folding 'C' and 'c' are two vertices, so the row is no loop.
      {{"--empty=drop", "--loops=error", "--fold=none", "--duplicates=count"},
       0,
       "*Vertices 5\r\n1 \"A\"\r\n2 \"B\"\r\n3 \"a\"\r\n4 \"C\"\r\n5 \"c\"\r\n*Edges\r\n"
       "1 2 2\r\n2 3 1\r\n4 5 1\r\n",
       "tabulink: 5 vertices, 3 edges from 5 rows (delimiter ',' detected); 1 dropped (1 empty cell); 1 duplicate "
       "merged\n"},
      {{"--empty=drop", "--duplicates=max", "--directed", "--two-mode"},
       0,
       "*Vertices 6 3\r\n1 \"A\"\r\n2 \"B\"\r\n3 \"C\"\r\n4 \"B\"\r\n5 \"a\"\r\n6 \"c\"\r\n"
       "*Arcs\r\n1 4 3\r\n2 5 0.2\r\n3 6 1\r\n",
       "tabulink: 6 vertices (3 + 3), 3 arcs from 5 rows (delimiter ',' detected); 1 dropped (1 empty cell); 1 duplicate "
       "merged\n"},
      {{"--empty=keep", "-t", "3", "-w", "2"},
       1,
       "",
       "tabulink: -:2: weight 'B' in column 2 (to) is not a number; use --weights=text to copy "
       "weights unchecked\n"},
      {{"--empty=keep", "-w", "1", "--weights=text"},
       0,
       "*Vertices 4\r\n1 \"A\"\r\n2 \"B\"\r\n3 \"***UNKNOWN***\"\r\n4 \"C\"\r\n*Edges\r\n"
       "1 2 A\r\n2 1 B\r\n1 3 A\r\n4 4 C\r\n1 2 A\r\n",
       "tabulink: 4 vertices, 5 edges from 5 rows (delimiter ',' detected)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // "-w w" stands before the case's own arguments because a later -w replaces an earlier one.
    // The cases that take their weight from column 2 or column 1 depend on this order.
    std::vector<std::string> args{"-", "-w", "w"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Without -q the summary appears on standard error, so the counts of dropped and merged rows
    // are checked together with the network. Messages about standard input call the table "-".
    const Result r = Run(args, table);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(NamedCliTest, ErrorsChangeNothing) {
  // Stands for the result of an earlier run. Most cases name it as their output, so an output file
  // opened or cut short before the error is found would show as a changed text.
  WriteFile(work_ / "old.net", "previous network");
  WriteFile(work_ / "table.csv", kSheet);
  WriteFile(work_ / "words.txt", "just\nwords\n");
  // Comma and semicolon both split each line into two fields, so neither can be preferred and
  // detection has to give up.
  WriteFile(work_ / "tie.txt", "a,b;c\nd,e;f\n");
  WriteFile(work_ / "open.csv", "a,b\nx,y\n\"Lee,\nAnn,Bob\n");
  WriteFile(work_ / "bad.csv", "a,b,w\nx,y,1\nx,z,N/A\n");
  // A second name for the same table. Since the names differ, the test for "output is input" has
  // to compare the files themselves. The link target is relative to the link's own folder, so it
  // leads to the table beside it.
  fs::create_symlink("table.csv", work_ / "link.csv");
  const std::string try_help = "Try 'tabulink --help' for more information.\n";
  // Status 2 is for a command line that can't be carried out and ends with the help hint. Status 1
  // is for trouble with the files or their contents and has no hint. An unknown column counts as
  // the former, though the header must be read to find it. Delimiter names are matched in lower
  // case, so "Comma" is refused, unlike column names.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"table.csv", "-o", "old.net", "--bogus"},
       2,
       "tabulink: unrecognized option '--bogus'\n" + try_help},
      {{"table.csv", "-o", "old.net", "-x"}, 2, "tabulink: invalid option -- 'x'\n" + try_help},
      {{"-o", "old.net"},
       2,
       "tabulink: missing INPUT (a table file, or - for standard input)\n" + try_help},
      {{"table.csv", "more.csv", "-o", "old.net"},
       2,
       "tabulink: extra operand 'more.csv'\n" + try_help},
      {{"table.csv", "-o"}, 2, "tabulink: option requires an argument -- 'o'\n" + try_help},
      {{"table.csv", "-o", "old.net", "-d", "Comma"},
       2,
       "tabulink: invalid delimiter 'Comma'\nA delimiter is one character, or one of: tab, "
       "comma, semicolon, space, pipe, \\t\n" +
           try_help},
      {{"table.csv", "-o", "old.net", "--empty=maybe"},
       2,
       "tabulink: invalid argument 'maybe' for '--empty'\nValid arguments are: 'error', 'drop', "
       "'keep'\n" +
           try_help},
      {{"table.csv", "-o", "old.net", "--fold=upper"},
       2,
       "tabulink: invalid argument 'upper' for '--fold'\nValid arguments are: 'ascii', 'none'\n" +
           try_help},
      {{"table.csv", "-o", "old.net", "--quiet=yes"},
       2,
       "tabulink: option '--quiet' doesn't allow an argument\n" + try_help},
      {{"table.csv", "-o", "old.net", "--duplicates=sum"},
       2,
       "tabulink: --duplicates=sum and --duplicates=max need -w with checked weights\n" + try_help},
      {{"table.csv", "-o", "old.net", "-w", "weight"},
       2,
       "tabulink: unknown column 'weight' for '--weight'\nThe columns are:\n  1  author\n"
       "  2  coauthor\n  3  papers\n" +
           try_help},
      {{"table.csv", "-o", "old.net", "-s", "0"},
       2,
       "tabulink: invalid column '0' for '--source'; columns count from 1\nThe columns are:\n"
       "  1  author\n  2  coauthor\n  3  papers\n" +
           try_help},
      {{"table.csv", "-o", "old.net", "--no-header", "-s", "author"},
       2,
       "tabulink: column 'author' for '--source' is a name, but --no-header gives the columns no "
       "names\nWithout a header, columns are numbers from 1; the first row has 3.\n" +
           try_help},
      {{"table.csv", "-o", "old.net", "--append", "{nope}"},
       2,
       "tabulink: unknown column 'nope' for '--append'\nThe columns are:\n  1  author\n"
       "  2  coauthor\n  3  papers\n" +
           try_help},
      {{"missing.csv", "-o", "old.net"}, 1, "tabulink: File not found (missing.csv)\n"},
      {{"words.txt", "-o", "old.net"},
       1,
       "tabulink: words.txt: cannot detect the delimiter: none of comma, semicolon, tab and "
       "pipe splits the first rows into the same number of fields; use -d\n"},
      {{"tie.txt", "-o", "old.net"},
       1,
       "tabulink: tie.txt: cannot detect the delimiter: each of comma (2 fields) and semicolon (2 "
       "fields) splits every one of the first rows alike; say which with -d\n"},
      {{"open.csv", "-o", "old.net"},
       1,
       "tabulink: open.csv:3: unclosed quote: the quoted field that starts here never ends\n"},
      {{"bad.csv", "-o", "old.net", "-w", "w"},
       1,
       "tabulink: bad.csv:3: weight 'N/A' in column 3 (w) is not a number; use --weights=text "
       "to copy weights unchecked\n"},
      {{"link.csv", "-o", "table.csv"}, 1, "tabulink: Error: The output file is the input file!\n"},
      {{"table.csv", "-o", "link.csv"}, 1, "tabulink: Error: The output file is the input file!\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // All cases run in the same folder with no cleaning between them, so each one must leave the
    // files as the next expects them.
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(work_ / "old.net"), "previous network");
    // Matters most for the last two cases, where the table itself is the output, once directly and
    // once through the link. Opening it for writing would destroy the input.
    EXPECT_EQ(ReadFile(work_ / "table.csv"), kSheet);
    EXPECT_EQ(Files(), (std::vector<std::string>{"bad.csv", "link.csv", "old.net", "open.csv",
                                                 "table.csv", "tie.txt", "words.txt"}));
  }
}

TEST_F(NamedCliTest, InspectShowsTheLayoutAndWritesNothing) {
  WriteFile(work_ / "table.csv", kSheet);
  const Result r = Run({"--inspect", "table.csv", "-o", "x.net"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The "first 4 rows" are the header and the three data rows; the empty line is left out. Samples
  // are shown with their quotes removed, so "Lee, Ann" appears as one value with its comma.
  EXPECT_EQ(r.out,
            "delimiter: comma (detected)\nwhy: every one of the first 4 rows has 3 fields with it, "
            "and no other candidate splits them alike\nquotes: csv\ncolumns: 3 (names from the header)\n"
            "  1  author  text  | Lee, Ann | Stone, Bob | lee, ann |\n"
            "  2  coauthor  text  | Stone, Bob | Carla Diaz | Carla Diaz |\n"
            "  3  papers  integer  | 3 | 1 | 2 |\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"table.csv"}));
}

// The help must open with the form that takes its parameters by position and then show the named
// form on an "or:" line.
TEST_F(NamedCliTest, HelpDocumentsBothForms) {
  for (const char* flag : {"--help", "-h"}) {
    const Result r = Run({flag});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(r.out.starts_with("Usage: tabulink INPUT OUTPUT SEPARATOR")) << r.out;
    EXPECT_NE(r.out.find("  or:  tabulink [OPTIONS] INPUT [-o OUTPUT]\n"), std::string::npos);
    // Each option need only occur somewhere in the text, so the help can be reworded freely, but
    // an option can't be dropped from it.
    for (const char* option :
         {"--delimiter", "--quotes", "--no-header", "--empty", "--loops", "--duplicates",
          "--decimal-comma", "--append", "--inspect", "--partition", "--vector", "--mode-partition",
          "--missing", "--legend", "--project"}) {
      EXPECT_NE(r.out.find(option), std::string::npos) << option;
    }
  }
}

}  // namespace

// Who wrote with whom, with each author's department beside the pair; Ann changes department
// later, which must not change her class.
constexpr char kCoauthors[] =
    "author,coauthor,department,coauthor department,age\r\n"
    "\"Lee, Ann\",Bob Stone,Physics,Maths,41\r\n"
    "Bob Stone,Carla Diaz,Maths,Chemistry,38.5\r\n"
    "\"lee, ann\",Carla Diaz,Biology,Chemistry,41\r\n"
    "Dan Roe,\"Lee, Ann\",Chemistry,Physics,\r\n";

// The lines of a text with CR LF line ends.
std::vector<std::string> Lines(const std::string& text) {
  // Splits at each CR LF and leaves the line ends out. A text that ends in CR LF gives no empty
  // last line, and an empty text gives no lines.
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      // The mark makes a last line without its line end differ from any expected one. "a\r\nb"
      // gives "a" and "b<no CR LF>", so a comparison fails instead of hiding the lost line end.
      lines.push_back(text.substr(at) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    // Steps over both characters of the line end. After the last line `at` equals the size and the
    // loop stops.
    at = end + 2;
  }
  return lines;
}

// Checks the partition against the network by position, then the two-column form, then the project
// file, which has to repeat the texts of the first run.
TEST_F(NamedCliTest, ADepartmentColumnGivesEachAuthorTheClassOfTheFirstRow) {
  WriteFile(work_ / "co.csv", kCoauthors);
  const Result r = Run({"co.csv", "-o", "out.net", "--partition", "department"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Class numbers follow the order in which departments are first used. Maths gets none: it stands
  // in row 2 beside Bob, who already became a vertex as a coauthor in row 1. The side file takes
  // its name from the network file without its extension, then the column.
  EXPECT_EQ(r.err,
            "tabulink: 4 vertices, 4 edges from 4 rows (delimiter ',' detected); partition department: 1 Physics, 2 "
            "Chemistry; wrote out.department.clu\n");
  EXPECT_EQ(Files(), (std::vector<std::string>{"co.csv", "out.department.clu", "out.net"}));
  const std::string network = ReadFile(work_ / "out.net");
  // Both texts are read now because the next run writes out.department.clu anew with other
  // classes, while the project files further down are compared with these.
  const std::string partition = ReadFile(work_ / "out.department.clu");
  // Read back: vertex k of the network has class line k + 1 of the partition, and that class
  // stands for the department of the row where the author first appears as a first cell.
  const std::vector<std::string> vertices = Lines(network);
  const std::vector<std::string> classes = Lines(partition);
  ASSERT_EQ(vertices.front(), "*Vertices 4");
  ASSERT_EQ(classes.front(), "*Vertices 4");
  // One header line and four classes. The assertion stops the test here, before the loop reads
  // `classes` up to index 4.
  ASSERT_EQ(classes.size(), 5u);
  const std::vector<std::string> legend{"Physics", "Chemistry"};
  const struct {
    const char* label;
    const char* department;  // "" : the author is only ever a coauthor here
  } expected[] = {
      {"\"Lee, Ann\"", "Physics"},
      {"\"Bob Stone\"", ""},  // met first as a coauthor; row 2's Maths is no first appearance
      {"\"Carla Diaz\"", ""},
      {"\"Dan Roe\"", "Chemistry"},
  };
  for (size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(expected[k].label);
    EXPECT_EQ(vertices[k + 1], std::to_string(k + 1) + " " + expected[k].label);
    const int cls = std::stoi(classes[k + 1]);
    // Class 0 means that the author has no department, which the table above writes as an empty
    // string. Other classes count from 1, so class 2 is legend[1], Chemistry; `at` throws on a
    // class beyond the legend.
    EXPECT_EQ(cls == 0 ? std::string() : legend.at(static_cast<size_t>(cls - 1)),
              expected[k].department);
  }

  // With the coauthor's column too, every author has a class; Bob's is from row 1 (Maths), not
  // from row 2 where he is the first cell.
  ASSERT_EQ(Run({"co.csv", "-o", "out.net", "--partition", "department,coauthor department", "-q"})
                .status,
            0);
  // The second column serves authors met as a coauthor. In order of first use Physics is 1, Maths
  // 2 and Chemistry 3, so Carla and Dan share class 3.
  EXPECT_EQ(ReadFile(work_ / "out.department.clu"), "*Vertices 4\r\n1\r\n2\r\n3\r\n3\r\n");

  // --inspect tells which columns can be partitions of whole numbers or vectors.
  const Result inspect = Run({"--inspect", "co.csv"});
  EXPECT_NE(inspect.out.find("\n  3  department  text  | Physics | Maths | Biology |\n"),
            std::string::npos)
      << inspect.out;
  // The value 38.5 makes the column a "number" where whole numbers alone would give "integer". The
  // empty age in the last row doesn't turn it into text.
  EXPECT_NE(inspect.out.find("\n  5  age  number  | 41 | 38.5 | 41 |\n"), std::string::npos)
      << inspect.out;

  // --project: one file with the same network and partition, and nothing else.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-o", "co.net", "--project"}, {"--project", "co.paj"}, {"--project=co.paj"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    // Removed so that each of the three spellings has to write the file itself. On the first pass
    // there is nothing to remove, which is no error.
    fs::remove(work_ / "co.paj");
    std::vector<std::string> all{"co.csv", "--partition", "department", "-q"};
    all.insert(all.end(), args.begin(), args.end());
    const Result p = Run(all);
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "");
    // The project holds the two texts unchanged under headings of their own. The network already
    // ends in CR LF, so the extra one makes an empty line before the partition. The name "co" is
    // the file name without its extension.
    EXPECT_EQ(ReadFile(work_ / "co.paj"),
              "*Network co\r\n" + network + "\r\n*Partition department\r\n" + partition);
    // co.net is missing although the first spelling names it with -o: there the name only serves
    // to derive co.paj. The two out files are from the earlier runs.
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"co.csv", "co.paj", "out.department.clu", "out.net"}));
  }
}

// Each case checks the names and full contents of its side files; the networks themselves are left
// to other tests.
TEST_F(NamedCliTest, SideFileNamesValuesAndLegends) {
  WriteFile(work_ / "co.csv", kCoauthors);
  WriteFile(work_ / "plain.txt", "a;b;x\nb;c;y\n");
  WriteFile(work_ / "comma.txt", "a;b;0,5\nb;c;1.000,5\nd;e;\n");
  // With "age,age" both cells of a row take that row's age: Bob gets 41 from row 1, where he is
  // the coauthor, and his own 38.5 in row 2 comes too late. Dan's empty age becomes the --missing
  // value. In the comma case that value follows the decimal comma as well, so "0,25" is written as
  // 0.25. An upper-case ".NET" is cut off like ".net".
  const struct {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> files;  // beside the input
    std::string err;
  } cases[] = {
      // A vector by the weights' rule, a missing value, names made safe for file systems, and
      // the same column twice.
      {{"co.csv", "-o", "out.net", "--vector", "age,age", "--partition", "coauthor department",
        "--partition", "3", "--missing", "-1"},
       {{"out.age.vec", "*Vertices 4\r\n41\r\n41\r\n38.5\r\n-1\r\n"},
        {"out.coauthor department.clu", "*Vertices 4\r\n1\r\n-1\r\n-1\r\n2\r\n"},
        {"out.department.clu", "*Vertices 4\r\n1\r\n-1\r\n-1\r\n2\r\n"}},
       "tabulink: 4 vertices, 4 edges from 4 rows (delimiter ',' detected); partition coauthor department: 1 Maths, 2 "
       "Physics; partition department: 1 Physics, 2 Chemistry; wrote out.age.vec, out.coauthor "
       "department.clu, out.department.clu\n"},
      // The age column's whole numbers stay as they are, so there is no legend; a second
      // partition of the same name gets its own file.
      {{"co.csv", "-o", "o", "--partition", "age", "--partition", "AGE", "--legend", "l.txt", "-q"},
       {{"o.age.clu", "*Vertices 4\r\n41\r\n0\r\n0\r\n0\r\n"},
        {"o.age-2.clu", "*Vertices 4\r\n41\r\n0\r\n0\r\n0\r\n"},
        {"l.txt", ""}},
       ""},
      // 2-mode: the mode partition; without a header the partition is named by its number.
      {{"plain.txt", "--no-header", "--two-mode", "-o", "p.NET", "--mode-partition", "--partition",
        "3,3", "--legend", "legend.tsv", "-q"},
       {{"p.modes.clu", "*Vertices 4\r\n1\r\n1\r\n2\r\n2\r\n"},
        {"p.3.clu", "*Vertices 4\r\n1\r\n2\r\n1\r\n2\r\n"},  // a b | b c
        {"legend.tsv", "class\t3\r\n1\tx\r\n2\ty\r\n"}},
       ""},
      // Decimal commas in vectors as in weights.
      {{"comma.txt", "--no-header", "-o", "d.net", "--vector", "3,3", "--decimal-comma", "-q",
        "--missing", "0,25"},
       {{"d.3.vec", "*Vertices 5\r\n0.5\r\n0.5\r\n1000.5\r\n0.25\r\n0.25\r\n"}},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, c.err);
    for (const auto& [name, content] : c.files) {
      EXPECT_EQ(ReadFile(work_ / name), content) << name;
      // Removed once compared, so a later case can't pass on a side file that an earlier one
      // wrote.
      fs::remove(work_ / name);
    }
  }
}

// Like the test of errors above, but with several outputs in one run: a fault in one of them must
// leave all the others alone.
TEST_F(NamedCliTest, SideFileErrorsChangeNothing) {
  WriteFile(work_ / "co.csv", kCoauthors);
  WriteFile(work_ / "out.net", "old network");
  WriteFile(work_ / "out.department.clu", "old partition");
  // A folder can't be opened as a file, so the vector of the last case fails while its network and
  // partition could be written.
  fs::create_directory(work_ / "out.age.vec");  // a folder where a vector would go
  const std::string try_help = "Try 'tabulink --help' for more information.\n";
  // Builds the full message of a command-line error, from the program name to the help hint. The
  // cases with status 1 carry no hint and spell their text out.
  const auto usage = [&](const std::string& text) { return "tabulink: " + text + "\n" + try_help; };
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--partition", "department"},
       2,
       usage("side files are named after the network file; with the network on standard output "
             "give -o FILE or --project FILE")},
      {{"--project", "--vector", "age"},
       2,
       usage("side files are named after the network file; with the network on standard output "
             "give -o FILE or --project FILE")},
      {{"-o", "out.net", "--mode-partition"},
       2,
       usage("--mode-partition needs --two-mode (a 1-mode network has one vertex set)")},
      {{"-o", "out.net", "--partition", "3", "--missing", "1.5"},
       2,
       usage("invalid number '1.5' for '--missing'; partition classes are whole numbers")},
      {{"-o", "out.net", "--vector", "5", "--missing", "N/A"},
       2,
       usage("invalid number 'N/A' for '--missing'")},
      {{"-o", "out.net", "--missing", "1"}, 2, usage("--missing needs --partition or --vector")},
      {{"-o", "out.net", "--vector", "5", "--legend", "l.txt"},
       2,
       usage("--legend needs --partition")},
      {{"-o", "out.net", "--partition", "3", "--legend", "-"},
       2,
       usage("--legend needs a file name (the legend is not written to standard output)")},
      {{"-o", "out.net", "--project=x.paj"},
       2,
       usage("--project=FILE and -o both say where the network goes; give one of them")},
      {{"-o", "out.net", "--partition", "3,4,5"},
       2,
       usage("invalid argument '3,4,5' for '--partition'; give COL or COL,COL2")},
      {{"-o", "out.net", "--vector", "years"},
       2,
       usage("unknown column 'years' for '--vector'\nThe columns are:\n  1  author\n  2  coauthor\n"
             "  3  department\n  4  coauthor department\n  5  age")},
      {{"-o", "out.net", "--partition", "3", "--legend", "out.net"},
       2,
       usage("two outputs are the same file: 'out.net' (-o) and 'out.net' (--legend); give "
             "--legend or -o another name")},
      {{"-o", "x.net", "--partition", "3", "--legend", "co.csv"},
       1,
       "tabulink: Error: The output file is the input file!\n"
       "tabulink: 'co.csv' (--legend) is the input table 'co.csv'; give --legend another name\n"},
      // A text where a number must be: told as a bad weight is, nothing written.
      {{"-o", "out.net", "--partition", "3", "--vector", "department"},
       1,
       "tabulink: co.csv:2: vector value 'Physics' in column 3 (department) is not a number\n"},
      // An output that cannot be opened: the run stops before any file is touched.
      {{"-o", "out.net", "--partition", "3", "--vector", "age"},
       1,
       "tabulink: out.age.vec: is a folder, not a file; give -o another name\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // The input comes first in every case, so the cases list only what follows it.
    std::vector<std::string> args{"co.csv"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(work_ / "out.net"), "old network");
    // The last case is the hard one: this partition is a valid output of that run, and it may stay
    // as it was only if the outputs are checked before the first is written.
    EXPECT_EQ(ReadFile(work_ / "out.department.clu"), "old partition");
    EXPECT_EQ(Files(),
              (std::vector<std::string>{"co.csv", "out.age.vec", "out.department.clu", "out.net"}));
  }
}

// A table of some megabytes, read on one thread and on several: the same network and summary, the
// same first error with its line, in both command-line forms.
TEST_F(NamedCliTest, ThreadsGiveTheSameNetwork) {
  std::string table = "author,coauthor,papers\r\n";
  // Grows the table to 5 MiB, enough to be worth dividing among threads. The names repeat with the
  // periods 5003 and 911, so the same vertices turn up far apart in the file and must still get
  // one number each, in order of first appearance.
  for (int i = 0; table.size() < (size_t{5} << 20); ++i) {
    const std::string a = std::to_string(i % 5003);
    const std::string b = std::to_string(i % 911);
    // Every 13th row has a comma in one quoted name and a line break in the other. Row 13 is "Lee,
    // 13" and "Stone", CR LF, "13". A thread that starts in mid-file therefore can't take each
    // line end for the end of a row, and rows and lines are counted apart.
    table +=
        i % 13 == 0 ? "\"Lee, " + a + "\",\"Stone\r\n" + b + "\"," : "name " + a + ",B" + b + ",";
    table += std::to_string(i % 7) + "\r\n";
  }
  WriteFile(work_ / "table.csv", table);
  // Runs with the thread count from TABULINK_THREADS, or with a null `threads` from the arguments
  // alone. The variable belongs to this test process, so it is set just before the run and cleared
  // after it; otherwise it would reach the next run too.
  const auto run = [&](const std::vector<std::string>& args, const char* threads) {
    if (threads != nullptr) tabulink::testing::SetEnvironment("TABULINK_THREADS", threads);
    const Result r = Run(args);
    tabulink::testing::UnsetEnvironment("TABULINK_THREADS");
    return r;
  };
  const Result one = run({"table.csv", "-o", "one.net", "-w", "3", "--threads", "1"}, nullptr);
  // The single-thread run is the yardstick for what follows, so the test stops if it fails.
  ASSERT_EQ(one.status, 0) << one.err;
  const std::string network = ReadFile(work_ / "one.net");
  // The summary doesn't name the network file, so the two runs can be compared word for word
  // although they write to different files.
  EXPECT_EQ(run({"table.csv", "-o", "seven.net", "-w", "3", "--threads", "7"}, nullptr).err,
            one.err);
  EXPECT_EQ(ReadFile(work_ / "seven.net"), network);
  EXPECT_EQ(run({"table.csv", "-o", "three.net", "-w", "3", "--two-mode"}, "3").status, 0);
  EXPECT_EQ(run({"table.csv", "-o", "one-two.net", "-w", "3", "--two-mode"}, "1").status, 0);
  EXPECT_EQ(ReadFile(work_ / "three.net"), ReadFile(work_ / "one-two.net"));
  // The form with nine parameters gets its thread count from the environment here, and its results
  // are compared with each other, not with those of the named form.
  EXPECT_EQ(run({"table.csv", "nine-1.net", "comma", "1", "2", "3", "1", "1", "1"}, "1").status, 0);
  EXPECT_EQ(run({"table.csv", "nine-5.net", "comma", "1", "2", "3", "1", "1", "1"}, "5").status, 0);
  EXPECT_EQ(ReadFile(work_ / "nine-5.net"), ReadFile(work_ / "nine-1.net"));

  // An empty cell near the end, and a bad weight after it: the first one is told, on its line.
  table.insert(table.size() - 40000, "x,,2\r\ny,z,oops\r\n");
  WriteFile(work_ / "table.csv", table);
  // -w 3 is needed for "oops" to be an error at all. That gives the table two faults, and which
  // one is told depends on the order in which they are found.
  const Result first = run({"table.csv", "-o", "bad.net", "-w", "3"}, "1");
  EXPECT_EQ(first.status, 1);
  EXPECT_NE(first.err.find("empty cell in column 2"), std::string::npos) << first.err;
  const Result many = run({"table.csv", "-o", "bad.net", "-w", "3", "--threads", "15"}, nullptr);
  EXPECT_EQ(many.status, 1);
  // The whole message must match, line number included. A thread that finds the fault in a late
  // part of the file has to know how many lines came before that part.
  EXPECT_EQ(many.err, first.err);
  EXPECT_FALSE(fs::exists(work_ / "bad.net"));

  // A bad count is refused in both places, but differently: as an option it is a command-line
  // error with status 2, in the environment it gives status 1 and a message naming the variable.
  EXPECT_EQ(run({"table.csv", "-o", "x.net", "--threads", "0"}, nullptr).status, 2);
  const Result bad = run({"table.csv", "-o", "x.net"}, "many");
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "tabulink: TABULINK_THREADS is 'many'; set it to a number of threads from 1 to 256, or "
            "unset it to use every core\n");
  EXPECT_FALSE(fs::exists(work_ / "x.net"));
}
