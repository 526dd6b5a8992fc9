// SPDX-License-Identifier: MIT
// Real-world tables through the named options: encodings, line ends, tables with nothing to
// convert, weights out of range, and outputs that would be the input or one another. Every
// refusal is checked for its exit status, its message, and that no file changed.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/program_test.h"
#include "tests/support/run_fakes.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using tabulink::testing::ReadFile;
using tabulink::testing::WriteFile;
using Result = tabulink::testing::ProgramResult;

const std::string kTryHelp = "Try 'tabulink --help' for more information.\n";

class MessyTablesTest : public tabulink::testing::ProgramTest {
 protected:
  MessyTablesTest() : ProgramTest("tabulink-messy-") {}

  Result Run(const std::vector<std::string>& args, const std::string& input = {}) {
    return RunProgram(args, input, false);
  }
  // The Windows build, run under wine: its file names follow Windows' rules.
  static bool Windows() { return Program().ends_with(".exe"); }
};

TEST_F(MessyTablesTest, EncodingsBecomeUtf8OrAreRefusedWithWhatToUse) {
  const std::string utf8_hint =
      "for a table saved as Windows \"ANSI\" (Excel's CSV) use --encoding cp1252, for ISO 8859-1 "
      "--encoding latin1\n";
  const struct {
    std::string input;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      // Excel's CSV in Windows-1252: refused as it is, read with --encoding.
      {"Name;Partner\r\nM\xFCller;Jos\xE9\r\n",
       {},
       1,
       "",
       "tabulink: -:2: not UTF-8: byte FC here is no UTF-8 character; " + utf8_hint},
      {"Name;Partner\r\nM\xFCller;Jos\xE9\r\n\x80uro;x\r\n",
       {"--encoding", "cp1252"},
       0,
       "*Vertices 4\r\n1 \"M\xC3\xBCller\"\r\n2 \"Jos\xC3\xA9\"\r\n3 \"\xE2\x82\xACuro\"\r\n"
       "4 \"x\"\r\n*Edges\r\n1 2\r\n3 4\r\n",
       ""},
      // "Unicode text" without its byte order mark.
      {"a\0\t\0b\0\r\0\n\0x\0\t\0y\0\r\0\n\0"s,
       {},
       1,
       "",
       "tabulink: -:1: a NUL byte: UTF-16 without a byte order mark? use --encoding utf-16le\n"},
      {"a\0\t\0b\0\r\0\n\0x\0\t\0y\0\r\0\n\0"s,
       {"--encoding=utf-16le"},
       0,
       "*Vertices 2\r\n1 \"x\"\r\n2 \"y\"\r\n*Edges\r\n1 2\r\n",
       ""},
      // Names that differ only in a broken UTF-16 character, and Windows "ANSI" read as
      // ISO 8859-1: refused, where they became one vertex or invisible control characters.
      {"\xFF\xFE" "a\0,\0b\0\n\0\x00\xD8,\0y\0\n\0\x01\xD8,\0z\0\n\0"s,
       {},
       1,
       "",
       "tabulink: -:2: not UTF-16: code units D800 002C here are no UTF-16 character (the first "
       "half of a surrogate pair without its second); the file is damaged or not UTF-16\n"},
      {"a,b\n\x80x,y\n",
       {"--encoding", "latin1"},
       1,
       "",
       "tabulink: -:2: byte 80 is a control character in latin1, no text; a table saved as "
       "Windows \"ANSI\" (Excel's CSV) holds the euro sign, curly quotes and dashes there: use "
       "--encoding cp1252\n"},
      // No code page makes a NUL byte text.
      {"a\0,\0b\0\r\0\n\0J\0o\0s\0\xE9\0,\0Z\0o\0\xEB\0\r\0\n\0"s,
       {"--encoding", "cp1252"},
       1,
       "",
       "tabulink: -:1: a NUL byte: UTF-16 without a byte order mark? use --encoding utf-16le\n"},
      // A byte order mark that --encoding contradicts.
      {"\xFF\xFE" "a\0,\0b\0\r\0\n\0J\0o\0s\0\xE9\0,\0Z\0o\0\xEB\0\r\0\n\0"s,
       {"--encoding", "cp1252"},
       1,
       "",
       "tabulink: -:1: the file starts with a byte order mark of UTF-16LE: drop --encoding, or "
       "give --encoding utf-16le\n"},
      {"\xFE\xFF\0a\0,\0b\0\n"s,
       {"--encoding", "utf-8"},
       1,
       "",
       "tabulink: -:1: the file starts with a byte order mark of UTF-16BE: drop --encoding, or "
       "give --encoding utf-16be\n"},
      {"\xEF\xBB\xBF" "a,b\nJos\xC3\xA9,Zo\xC3\xAB\n",
       {"--encoding", "cp1252"},
       1,
       "",
       "tabulink: -:1: the file starts with a byte order mark of UTF-8: drop --encoding, or give "
       "--encoding utf-8\n"},
      {"\xEF\xBB\xBF" "a,b\nJos\xC3\xA9,Zo\xC3\xAB\n",
       {"--encoding", "utf-8"},
       0,
       "*Vertices 2\r\n1 \"Jos\xC3\xA9\"\r\n2 \"Zo\xC3\xAB\"\r\n*Edges\r\n1 2\r\n",
       ""},
      {"a,b\nx\0y,z\n"s,
       {"--encoding", "latin1"},
       1,
       "",
       "tabulink: -:2: a NUL byte: this is a binary file, not a text table\n"},
      {"a\0,\0b\0\n\0x\0\0\0"s,
       {"--encoding", "utf-16le"},
       1,
       "",
       "tabulink: -:2: a NUL byte: this is a binary file, not a text table\n"},
      {"\x7F"
       "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0"s,
       {},
       1,
       "",
       "tabulink: -:1: a NUL byte: this is a binary file, not a text table\n"},
      {"a,b\n",
       {"--encoding", "ebcdic"},
       2,
       "",
       "tabulink: invalid argument 'ebcdic' for '--encoding'\nValid arguments are: 'auto', "
       "'utf-8', 'utf-16le', 'utf-16be', 'cp1252', 'latin1', 'cp850', 'macroman'\n" +
           kTryHelp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.input);
    std::vector<std::string> args{"-", "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// A label cannot show a control character, and names that differ only in an invisible one look
// like one vertex: the one stops the run, the other is warned of (under -q too), and names with
// other characters of the same lead bytes pass as they are.
TEST_F(MessyTablesTest, NamesWithCharactersThatLabelsCannotShow) {
  const struct {
    std::string input;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"a,b\nx,y\nA\x01" "B,z\n",
       {},
       1,
       "",
       "tabulink: -:3: the name 'A<U+0001>B' holds the control character U+0001, which a label "
       "cannot show; remove it from the table\n"},
      {"a;b\n\x7F;y\n",
       {},
       1,
       "",
       "tabulink: -:2: the name '<U+007F>' holds the control character U+007F, which a label "
       "cannot show; remove it from the table\n"},
      {"a,b\nx,\"A\xC2\x85" "B\"\n",
       {},
       1,
       "",
       "tabulink: -:2: the name 'A<U+0085>B' holds the control character U+0085, which a label "
       "cannot show; remove it from the table (U+0080 to U+009F come from Windows \"ANSI\" text "
       "converted as ISO 8859-1: convert it from cp1252)\n"},
      // A zero-width space after its look-alike, a soft hyphen before it; a tab is a character.
      {"a,b\nAB,y\nA\xE2\x80\x8B" "B,y\n",
       {},
       0,
       "*Vertices 3\r\n1 \"AB\"\r\n2 \"y\"\r\n3 \"A\xE2\x80\x8B" "B\"\r\n*Edges\r\n1 2\r\n3 2\r\n",
       "tabulink: -:3: warning: vertex 3, 'A<U+200B>B', holds the invisible character U+200B and "
       "looks like vertex 1, 'AB'; programs show them as one label\n"},
      {"a,b\nAn\xC2\xADn,x\nAnn,y\n\xE2\x80\x8Ex,\"t\tu\"\n",
       {"--no-trim"},
       0,
       "*Vertices 6\r\n1 \"An\xC2\xADn\"\r\n2 \"x\"\r\n3 \"Ann\"\r\n4 \"y\"\r\n"
       "5 \"\xE2\x80\x8Ex\"\r\n6 \"t\tu\"\r\n*Edges\r\n1 2\r\n3 4\r\n5 6\r\n",
       "tabulink: -:2: warning: vertex 1, 'An<U+00AD>n', holds the invisible character U+00AD and "
       "looks like vertex 3, 'Ann' (line 3); 1 more pair looks alike; programs show them as one "
       "label\n"},
      // In a 2-mode network the sets are apart; no-break spaces, dashes, the euro sign pass.
      {"a,b\nx,A\xE2\x80\x8D" "B\nAB,z\n\xC2\xA0\xE2\x80\x93\xE2\x82\xAC\xEF\xBC\xA1,z\n",
       {"--two-mode", "--no-trim"},
       0,
       "*Vertices 5 3\r\n1 \"x\"\r\n2 \"AB\"\r\n3 \"\xC2\xA0\xE2\x80\x93\xE2\x82\xAC\xEF\xBC\xA1\"\r\n"
       "4 \"A\xE2\x80\x8D" "B\"\r\n5 \"z\"\r\n*Edges\r\n1 4\r\n2 5\r\n3 5\r\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.input);
    std::vector<std::string> args{"-", "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(MessyTablesTest, LineEndsAndEmptyTables) {
  const struct {
    std::string input;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      // An old spreadsheet's CR-only line ends, by the CSV and the plain rule.
      {"a,b\rAnn,Bob\rBob,Cy\r",
       {},
       0,
       "*Vertices 3\r\n1 \"Ann\"\r\n2 \"Bob\"\r\n3 \"Cy\"\r\n*Edges\r\n1 2\r\n2 3\r\n",
       ""},
      {"a,b\rAnn,Bob\r\nBob,Cy",
       {"--quotes=none"},
       0,
       "*Vertices 3\r\n1 \"Ann\"\r\n2 \"Bob\"\r\n3 \"Cy\"\r\n*Edges\r\n1 2\r\n2 3\r\n",
       ""},
      // Nothing to convert.
      {"", {"-d", "comma"}, 1, "", "tabulink: -: nothing to convert: the table has no rows\n"},
      {"\r\n\r\n",
       {"-d", "comma", "--no-header"},
       1,
       "",
       "tabulink: -: nothing to convert: the table has no rows\n"},
      // An empty table has no delimiter to detect.
      {"", {}, 1, "", "tabulink: -: nothing to convert: the table has no rows\n"},
      {"\r\n\n\r\n", {}, 1, "", "tabulink: -: nothing to convert: the table has no rows\n"},
      {"\xEF\xBB\xBF", {}, 1, "", "tabulink: -: nothing to convert: the table has no rows\n"},
      {"a,b\nx,y\n",
       {"--skip", "5"},
       1,
       "",
       "tabulink: -: nothing to convert: the table has no rows\n"},
      {"from,to\r\n",
       {},
       1,
       "",
       "tabulink: -: nothing to convert: the table has a header row but no data rows\n"},
      {"from,to\nA,\nB,B\n,C\n",
       {"--empty=drop", "--loops=drop"},
       1,
       "",
       "tabulink: -: nothing to convert: all 3 data rows were dropped (2 with an empty cell by "
       "--empty=drop, 1 loop by --loops=drop)\n"},
      {"from,to\nA,\n",
       {"--empty=drop"},
       1,
       "",
       "tabulink: -: nothing to convert: its one data row was dropped (1 with an empty cell by "
       "--empty=drop)\n"},
      // A weight that no double holds would read as 0 in a sum.
      {"a,b,w\nx,y,1\nx,y,1e400\n",
       {"-w", "w", "--duplicates=sum"},
       1,
       "",
       "tabulink: -:3: weight '1e400' in column 3 (w) is beyond the range of a number (about "
       "-1.8e308 to 1.8e308); use --weights=text to copy weights unchecked\n"},
      {"a,b,w\nx,y,0e5\nx,y,1e-400\n",
       {"-w", "w"},
       1,
       "",
       "tabulink: -:3: weight '1e-400' in column 3 (w) is beyond the range of a number (too "
       "close to 0: apart from 0, the smallest size is about 2.2e-308); use --weights=text to "
       "copy weights unchecked\n"},
      // A copied weight's quotes, as a label's, and line breaks at its ends trimmed: the edge
      // line stays whole. A blank or a line break inside would make two values of it.
      {"a,b,w\nA,B,\"2\n\"\nC,D,\"x\"\"y\"\n",
       {"-w", "w", "--weights=text"},
       0,
       "*Vertices 4\r\n1 \"A\"\r\n2 \"B\"\r\n3 \"C\"\r\n4 \"D\"\r\n*Edges\r\n1 2 2\r\n"
       "3 4 x'y\r\n",
       ""},
      {"a,b,w\nA,B,\"2\n5\"\n",
       {"-w", "w", "--weights=text"},
       1,
       "",
       "tabulink: -:2: weight '2 5' in column 3 (w) holds a blank, which makes two values of it "
       "on the edge line; a weight copied by --weights=text must be one word (remove the blanks "
       "from such cells)\n"},
      // A sum that no double holds, named at the row that overflowed it, in either direction.
      {"a,b,w\nC,D,1e308\nE,F,1\nD,C,1.5e308\nC,D,-1\n",
       {"-w", "w", "--duplicates=sum"},
       1,
       "",
       "tabulink: -:4: the sum of the weights of this row's pair, with its weight '1.5e308', is "
       "beyond the range of a number (about -1.8e308 to 1.8e308); use --duplicates=max or "
       "--duplicates=keep\n"},
      {"a,b,w,r\nC,D,-1e308,k\nC,D,-1e308,k\n",
       {"-w", "w", "--duplicates=sum", "--relation", "r"},
       1,
       "",
       "tabulink: -:3: the sum of the weights of this row's pair, with its weight '-1e308', is "
       "beyond the range of a number (about -1.8e308 to 1.8e308); use --duplicates=max or "
       "--duplicates=keep\n"},
      {"a,b,w\nC,D,1e308\nC,D,1e308\n",
       {"-w", "w", "--duplicates=max"},
       0,
       "*Vertices 2\r\n1 \"C\"\r\n2 \"D\"\r\n*Edges\r\n1 2 1e+308\r\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.input);
    std::vector<std::string> args{"-", "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// A table of 80 rows "Ak,Bk" after its header, with `extra` as the row on line 71.
std::string LongTable(const std::string& extra) {
  std::string table = "name,partner\n";
  for (int k = 1; k <= 80; ++k) {
    if (k == 70) {
      table += extra;
    } else {
      const std::string number = std::to_string(k);
      table.append("A").append(number).append(",B").append(number);
    }
    table += '\n';
  }
  return table;
}

TEST_F(MessyTablesTest, DelimitersRowsAndColumnsAreNeverGuessed) {
  const std::string german =
      "Name, Vorname;Partner, Vorname\r\nM\xC3\xBCller, Hans;Schmidt, Eva\r\n"
      "Roe, Dan;M\xC3\xBCller, Hans\r\n";
  const struct {
    std::string input;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      // A German export whose names hold unquoted commas: comma or semicolon?
      {german,
       {"-q"},
       1,
       "",
       "tabulink: -: cannot detect the delimiter: each of comma (3 fields) and semicolon (2 "
       "fields) splits every one of the first rows alike; say which with -d\n"},
      {german,
       {"-d", "semicolon"},
       0,
       "*Vertices 3\r\n1 \"M\xC3\xBCller, Hans\"\r\n2 \"Schmidt, Eva\"\r\n3 \"Roe, Dan\"\r\n"
       "*Edges\r\n1 2\r\n3 1\r\n",
       "tabulink: 3 vertices, 2 edges from 2 rows (delimiter ';' from -d)\n"},
      // A spreadsheet's delimiter hint on the first line.
      {"sep=;\r\nName;Partner\r\nA;B\r\n",
       {"-o", "-"},
       0,
       "*Vertices 2\r\n1 \"A\"\r\n2 \"B\"\r\n*Edges\r\n1 2\r\n",
       "tabulink: 2 vertices, 1 edge from 1 row (delimiter ';' from the sep= line)\n"},
      {"\xEF\xBB\xBFsep=,\nName,Partner\nA,B\nB,C\n",
       {"-d", "comma", "-q"},
       0,
       "*Vertices 3\r\n1 \"A\"\r\n2 \"B\"\r\n3 \"C\"\r\n*Edges\r\n1 2\r\n2 3\r\n",
       ""},
      {"sep=;\nName;Partner\nA;B\n",
       {"-d", ","},
       2,
       "",
       "tabulink: the table's first line sep=; names the delimiter semicolon, -d comma: drop -d, "
       "or give -d semicolon\n" +
           kTryHelp},
      // --skip counts the sep= line among the top lines.
      {"sep=|\nName|Partner\nA|B\n",
       {"--skip", "1", "-q"},
       0,
       "*Vertices 2\r\n1 \"A\"\r\n2 \"B\"\r\n*Edges\r\n1 2\r\n",
       ""},
      // Only exactly "sep=" and one character is the hint.
      {"sep=;x\nName;Partner\nA;B\n",
       {"-q"},
       0,
       "*Vertices 4\r\n1 \"Name\"\r\n2 \"Partner\"\r\n3 \"A\"\r\n4 \"B\"\r\n*Edges\r\n1 2\r\n"
       "3 4\r\n",
       ""},
      // A hand-edited row after the rows that the detection looks at.
      {LongTable("Penn, William,Fox, George"),
       {"-q"},
       1,
       "",
       "tabulink: -:71: this row has 4 fields, the header 2: 'Penn, William' looks like a name "
       "with the delimiter in it; quote such names (\"Penn, William\"), or save the table with "
       "another delimiter and give it with -d (--ragged would cut such names)\n"},
      {"a,b\nx,y,z\n",
       {"-d", ",", "--no-header", "-q"},
       1,
       "",
       "tabulink: -:2: this row has 3 fields, the first row 2 (a cell with the delimiter in it, "
       "unquoted?); quote such cells, or give --ragged to read every row by its first fields\n"},
      {"a,b\nx,y,z\n",
       {"-d", ",", "--ragged", "-q"},
       0,
       "*Vertices 2\r\n1 \"x\"\r\n2 \"y\"\r\n*Edges\r\n1 2\r\n",
       ""},
      // Columns past the width, names given twice, names padded, numbers that are names.
      {"a,b,c,d,e,f,g,h\nx,y,1,2,3,4,5,6\n",
       {"-t", "12", "--empty=drop"},
       2,
       "",
       "tabulink: column '12' for '--target' is past the last column: the table has 8\nThe "
       "columns are:\n  1  a\n  2  b\n  3  c\n  4  d\n  5  e\n  6  f\n  7  g\n  8  h\n" +
           kTryHelp},
      {"Name,Partner,Name\nx,y,z\n",
       {"-s", "Name", "-t", "Name"},
       2,
       "",
       "tabulink: ambiguous column 'Name' for '--source': columns 1 and 3 have that name; give "
       "the column's number\nThe columns are:\n  1  Name\n  2  Partner\n  3  Name\n" +
           kTryHelp},
      {"Source, Target, Weight\xC2\xA0\nx,y,3\n",
       {"-w", "Weight", "-q"},
       0,
       "*Vertices 2\r\n1 \"x\"\r\n2 \"y\"\r\n*Edges\r\n1 2 3\r\n",
       ""},
      {"a,b,2\nx,y,3\n",
       {"-w", "2"},
       2,
       "",
       "tabulink: ambiguous column '2' for '--weight': it is column 2 by number and column 3 by "
       "name; give column 2 by its name, or column 3 as 3\nThe columns are:\n  1  a\n  2  b\n"
       "  3  2\n" +
           kTryHelp},
      {"a,b,9\nx,y,3\n",
       {"-w", "9", "-q"},
       0,
       "*Vertices 2\r\n1 \"x\"\r\n2 \"y\"\r\n*Edges\r\n1 2 3\r\n",
       ""},
      // --trim takes no-break spaces too.
      {"a;b\n\xC2\xA0x\xC2\xA0 ;y\n",
       {"-q"},
       0,
       "*Vertices 2\r\n1 \"x\"\r\n2 \"y\"\r\n*Edges\r\n1 2\r\n",
       ""},
      // Advice that fits: -d for rows that the delimiter leaves whole, --decimal-comma only for
      // a number with one.
      {"a,b\nx,y\n",
       {"-d", "semicolon", "--empty=drop"},
       2,
       "",
       "tabulink: column '2' for '--target' is past the last column: the table has 1, as the "
       "delimiter semicolon does not split it, comma does: use -d comma\nThe columns are:\n"
       "  1  a,b\n" +
           kTryHelp},
      {"a;b\nx;y\nz,w\n",
       {"-d", ";"},
       1,
       "",
       "tabulink: -:3: this row has one field: the delimiter semicolon does not split it, comma "
       "does: use -d comma\n"},
      {"a;b;w\nx;y;0,5\n",
       {"-w", "w"},
       1,
       "",
       "tabulink: -:2: weight '0,5' in column 3 (w) is not a number; use --decimal-comma for "
       "decimal commas, or --weights=text to copy weights unchecked\n"},
      {"a;b;w\nx;y;0,5,3\n",
       {"-w", "w"},
       1,
       "",
       "tabulink: -:2: weight '0,5,3' in column 3 (w) is not a number; use --weights=text to "
       "copy weights unchecked\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.input.substr(0, 60));
    std::vector<std::string> args{"-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// Longer rows under --ragged, weights without a digit on one side of the point, names that
// labels would write alike, title lines above the header, a first row of numbers, one column as
// source and target, and a quoted name that ends in a line break.
TEST_F(MessyTablesTest, MessyCellsGiveTheNetworkMeantOrAdviceThatFits) {
  const std::string title = "Exported from X on 2026-01-02\n\nsource,target,w\na,b,1\nb,c,2\n";
  const std::string title_hint =
      "the first row has 1 field and the 3 rows below it 3: a title above the table? use --skip 2";
  const struct {
    std::string input;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      // --ragged counts the rows it cuts, and tells names that hold the delimiter.
      {"a,b\nx,y\nq,r,s\n",
       {"-d", ","},
       1,
       "",
       "tabulink: -:3: this row has 3 fields, the header 2 (a cell with the delimiter in it, "
       "unquoted?); quote such cells, or give --ragged to read every row by its first fields\n"},
      {"a,b\nx,y\nq,r,s\n",
       {"-d", ",", "--ragged"},
       0,
       "*Vertices 4\r\n1 \"x\"\r\n2 \"y\"\r\n3 \"q\"\r\n4 \"r\"\r\n*Edges\r\n1 2\r\n3 4\r\n",
       "tabulink: 4 vertices, 2 edges from 2 rows (delimiter ',' from -d); 1 row cut to the "
       "header's width by --ragged (line 3)\n"},
      {"a,b\nx,y\nPenn, William,Fox, George\nq,r,s\n",
       {"-d", ",", "--ragged"},
       0,
       "*Vertices 6\r\n1 \"x\"\r\n2 \"y\"\r\n3 \"Penn\"\r\n4 \"William\"\r\n5 \"q\"\r\n"
       "6 \"r\"\r\n*Edges\r\n1 2\r\n3 4\r\n5 6\r\n",
       "tabulink: 6 vertices, 3 edges from 3 rows (delimiter ',' from -d); 2 rows cut to the "
       "header's width by --ragged (the first at line 3: 'Penn, William' looks like a name with "
       "the delimiter in it; quote such names, or use another delimiter and -d instead)\n"},
      // Blanks after every delimiter of the header are no sign of names with one.
      {"a, b\nx, y, z\n",
       {"-d", ","},
       1,
       "",
       "tabulink: -:2: this row has 3 fields, the header 2 (a cell with the delimiter in it, "
       "unquoted?); quote such cells, or give --ragged to read every row by its first fields\n"},
      // Weights as every Pajek reader reads them; valid ones as they are written.
      {"a,b,w\nx,y,.5\ny,z,5.\nz,x,-.5e3\nx,z,+5\nz,y,1E+03\n",
       {"-w", "w", "-q"},
       0,
       "*Vertices 3\r\n1 \"x\"\r\n2 \"y\"\r\n3 \"z\"\r\n*Edges\r\n1 2 0.5\r\n2 3 5\r\n"
       "3 1 -0.5e3\r\n1 3 +5\r\n3 2 1E+03\r\n",
       ""},
      {"a;b;w\nx;y;,5\ny;x;5,\n",
       {"-w", "w", "--decimal-comma", "-q", "--duplicates=sum"},
       0,
       "*Vertices 2\r\n1 \"x\"\r\n2 \"y\"\r\n*Edges\r\n1 2 5.5\r\n",
       ""},
      {"a,b,w\nx,y,0x10\n",
       {"-w", "w"},
       1,
       "",
       "tabulink: -:2: weight '0x10' in column 3 (w) is not a number; use --weights=text to copy "
       "weights unchecked\n"},
      // A double quote is written as an apostrophe: two names would become one vertex.
      {"a,b\nx,O'Brien\n\"O\"\"Brien\",y\n",
       {"--fold", "none"},
       1,
       "",
       "tabulink: -:3: the names 'O'Brien' (line 2) and 'O\"Brien' would both be written as the "
       "label \"O'Brien\" (a label cannot hold a double quote) and become one vertex; spell them "
       "alike in the table, or give --quotes=strip to drop quotes and apostrophes from every "
       "name\n"},
      {"a,b\n\"O\"\"Brien\",y\nx,\"o\"\"brien\"\nz,o'brien\n",
       {"-q"},
       1,
       "",
       "tabulink: -:4: the names 'O\"Brien' (line 2) and 'o'brien' would both be written as the "
       "label \"O'Brien\" (a label cannot hold a double quote) and become one vertex; spell them "
       "alike in the table, or give --quotes=strip to drop quotes and apostrophes from every "
       "name\n"},
      {"a,b\n\"O\"\"Brien\",y\nx,\"o\"\"brien\"\nz,\"Ann\nLee\"\n\"ann\nlee\",y\n",
       {"-q"},
       0,
       "*Vertices 5\r\n1 \"O'Brien\"\r\n2 \"y\"\r\n3 \"x\"\r\n4 \"z\"\r\n5 \"Ann Lee\"\r\n"
       "*Edges\r\n1 2\r\n3 1\r\n4 5\r\n5 2\r\n",
       ""},
      {"a,b\nx,O'Brien\n\"O\"\"Brien\",y\n",
       {"--quotes=strip", "-q"},
       0,
       "*Vertices 3\r\n1 \"x\"\r\n2 \"OBrien\"\r\n3 \"y\"\r\n*Edges\r\n1 2\r\n2 3\r\n",
       ""},
      // Title lines above the header: the advice is --skip, and --inspect counts the columns
      // the run takes.
      {title,
       {"-q"},
       1,
       "",
       "tabulink: -: cannot detect the delimiter: the first row has 1 field and the 3 rows below "
       "it 3 with comma: a title above the table? use --skip 2\n"},
      {title,
       {"-d", ","},
       2,
       "",
       "tabulink: column '2' for '--target' is past the last column: the table has 1; " +
           title_hint + "\nThe columns are:\n  1  Exported from X on 2026-01-02\n" + kTryHelp},
      {title,
       {"-d", ",", "-s", "source", "-t", "target"},
       2,
       "",
       "tabulink: unknown column 'source' for '--source'; " + title_hint +
           "\nThe columns are:\n  1  Exported from X on 2026-01-02\n" + kTryHelp},
      {"Report: edges, weighted\nsource,target,w\na,b,1\nb,c,2\n",
       {"-d", ","},
       1,
       "",
       "tabulink: -:2: this row has 3 fields, the header 2; the first row has 2 fields and the 3 "
       "rows below it 3: a title above the table? use --skip 1\n"},
      {title,
       {"-d", ",", "--inspect"},
       0,
       "delimiter: comma\nquotes: csv\ncolumns: 1 (names from the header)\n"
       "  1  Exported from X on 2026-01-02  text  | source | a | b |\nnote: " +
           title_hint + "\n",
       ""},
      {title,
       {"--skip", "2", "-q"},
       0,
       "*Vertices 3\r\n1 \"a\"\r\n2 \"b\"\r\n3 \"c\"\r\n*Edges\r\n1 2\r\n2 3\r\n",
       ""},
      {"a,b\nx,y\nPenn, William,Fox, George\n",
       {"-d", ",", "--inspect"},
       0,
       "delimiter: comma\nquotes: csv\ncolumns: 2 (names from the header)\n"
       "  1  a  text  | x | Penn |\n  2  b  text  | y |  William |\n"
       "note: line 3: this row has 4 fields, the header 2: 'Penn, William' looks like a name "
       "with the delimiter in it; quote such names (\"Penn, William\"), or save the table with "
       "another delimiter and give it with -d (--ragged would cut such names)\n",
       ""},
      // A first row of numbers above names that are numbers: a header, or the first edge?
      {"1,2\n2,3\n3,1\n",
       {"-q"},
       1,
       "",
       "tabulink: -:1: the first row, '1,2', holds only numbers, as the names below it do: is it a "
       "header, or the first edge? give --no-header if it is data, or --skip 1 --no-header to "
       "skip it as a header\n"},
      {"1,2\n2,3\n",
       {"--no-header", "-q"},
       0,
       "*Vertices 3\r\n1 \"1\"\r\n2 \"2\"\r\n3 \"3\"\r\n*Edges\r\n1 2\r\n2 3\r\n",
       ""},
      {"1,2,2019\nx,y,3\n",
       {"-w", "2019", "-q"},
       0,
       "*Vertices 2\r\n1 \"x\"\r\n2 \"y\"\r\n*Edges\r\n1 2 3\r\n",
       ""},
      // A weight column by number whose first cell is a number as the weights below: the first
      // row may be an edge.
      {"alice,bob,1\ncarol,dave,2\n",
       {"-w", "3"},
       1,
       "",
       "tabulink: -:1: the first row's cell in the weight column 3, '1', is a number, as the "
       "weights below it are: is the first row a header, or the first edge? give --no-header if "
       "it is data, or give the header's cell a name that is no number to confirm the header\n"},
      {"alice,bob,2019\ncarol,dave,2\n",
       {"-w", "3"},
       1,
       "",
       "tabulink: -:1: the first row's cell in the weight column 3, '2019', is a number, as the "
       "weights below it are: is the first row a header, or the first edge? give --no-header if "
       "it is data, or name the weight column by its header (-w '2019') to confirm the header\n"},
      {"alice,bob,1\ncarol,dave,2\n",
       {"-w", "3", "--no-header", "-q"},
       0,
       "*Vertices 4\r\n1 \"alice\"\r\n2 \"bob\"\r\n3 \"carol\"\r\n4 \"dave\"\r\n*Edges\r\n"
       "1 2 1\r\n3 4 2\r\n",
       ""},
      {"a,b,w\nx,y,3\n",
       {"-w", "3", "-q"},
       0,
       "*Vertices 2\r\n1 \"x\"\r\n2 \"y\"\r\n*Edges\r\n1 2 3\r\n",
       ""},
      // One column as source and target would make every row a loop.
      {"name,partner\nx,y\n",
       {"-s", "1", "-t", "name"},
       2,
       "",
       "tabulink: '--source' and '--target' name the same column, 1 (name), so that every row "
       "would join a name to itself; give two different columns\nThe columns are:\n  1  name\n"
       "  2  partner\n" +
           kTryHelp},
      {"x,y\n",
       {"--no-header", "-s", "2"},
       2,
       "",
       "tabulink: '--source' and '--target' name the same column, 2, so that every row would "
       "join a name to itself; give two different columns\nWithout a header, columns are numbers "
       "from 1; the first row has 2.\n" +
           kTryHelp},
      // Line breaks at a quoted cell's ends are trimmed as blanks are.
      {"a,b\n\"y \n\",x\n\"\r\nx\",y\n",
       {"-q"},
       0,
       "*Vertices 2\r\n1 \"y\"\r\n2 \"x\"\r\n*Edges\r\n1 2\r\n2 1\r\n",
       ""},
      {"a,b\n\"y \n\",x\n",
       {"-q", "--no-trim"},
       0,
       "*Vertices 2\r\n1 \"y  \"\r\n2 \"x\"\r\n*Edges\r\n1 2\r\n",
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.input.substr(0, 60));
    std::vector<std::string> args{"-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// Rows that differ from the header only by empty cells at their ends end with a delimiter: no
// title line, so no --skip, which would take the first data row as the header.
TEST_F(MessyTablesTest, RowsEndingWithADelimiterAreNoTitleLines) {
  const std::string rows_wider = "from,to,w\nx,y,1,\nx,z,2,\nq,r,3,\n";
  const std::string ragged_advice =
      "tabulink: -:2: this row has 4 fields, the header 3, and its cells past the header's are "
      "empty (a delimiter at the end of the row?); give --ragged to read the rows by their first 3 "
      "fields (the cells cut are counted in the summary)\n";
  const struct {
    std::string input;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {rows_wider,
       {"-w", "3"},
       1,
       "",
       "tabulink: -: cannot detect the delimiter: with comma the first row has 3 fields and line 2 "
       "has 4; the rows differ only by empty cells at their ends (a delimiter at the end of some "
       "rows?): give -d comma --ragged to read the rows by the first row's 3 fields (the cells cut "
       "are counted in the summary)\n"},
      {rows_wider, {"-w", "3", "-d", ","}, 1, "", ragged_advice},
      {"from,to,w\nx,y,1,\nx,z,2,\nq,r,3\n", {"-w", "3", "-d", ","}, 1, "", ragged_advice},
      {rows_wider,
       {"-w", "3", "-d", ",", "--ragged"},
       0,
       "*Vertices 5\r\n1 \"x\"\r\n2 \"y\"\r\n3 \"z\"\r\n4 \"q\"\r\n5 \"r\"\r\n*Edges\r\n1 2 1\r\n"
       "1 3 2\r\n4 5 3\r\n",
       "tabulink: 5 vertices, 3 edges from 3 rows (delimiter ',' from -d); 3 rows cut to the "
       "header's width by --ragged (the first at line 2)\n"},
      // A header wider than its rows by an empty last cell reads as it should once -d is given:
      // a header may have more cells than the rows.
      {"a;b;w;\nx;y;1\nx;z;2\n",
       {"-w", "3"},
       1,
       "",
       "tabulink: -: cannot detect the delimiter: with semicolon the first row has 4 fields and "
       "line 2 has 3; the rows differ only by empty cells at their ends (a delimiter at the end "
       "of some rows?): give -d semicolon\n"},
      {"a;b;w;\nx;y;1\nx;z;2\n",
       {"-w", "3", "-d", ";"},
       0,
       "*Vertices 3\r\n1 \"x\"\r\n2 \"y\"\r\n3 \"z\"\r\n*Edges\r\n1 2 1\r\n1 3 2\r\n",
       "tabulink: 3 vertices, 2 edges from 2 rows (delimiter ';' from -d)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.input);
    std::vector<std::string> args{"-", "-o", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// A line break in a name is written as a blank, and a double quote in a relation value as an
// apostrophe: two spellings that differ only there stop the run with both lines, in either order.
TEST_F(MessyTablesTest, NamesAndRelationsThatSanitizingWritesAlikeAreRefused) {
  const std::string break_first =
      "tabulink: -:4: the names 'x\\ny' (line 2) and 'x y' would both be written as the label "
      "\"x y\" (a label cannot hold a line break) and become one vertex; spell them alike in the "
      "table\n";
  const struct {
    std::string input;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {"a,b\n\"x\ny\",q\nx y,r\n", {}, 1, break_first},
      {"a,b\n\"x\r\ny\",q\nq,X Y\n", {}, 1,
       "tabulink: -:4: the names 'x\\r\\ny' (line 2) and 'X Y' would both be written as the label "
       "\"x y\" (a label cannot hold a line break) and become one vertex; spell them alike in the "
       "table\n"},
      {"a,b\nx y,r\n\"x\ny\",q\n", {}, 1,
       "tabulink: -:3: the names 'x y' (line 2) and 'x\\ny' would both be written as the label "
       "\"x y\" (a label cannot hold a line break) and become one vertex; spell them alike in the "
       "table\n"},
      {"a,b\n\"x\ny\",q\n\"x\ny\",r\n", {"-q"}, 0, ""},
      {"s,t,r\na,b,\"say \"\"hi\"\"\"\nb,c,say 'hi'\n", {"--relation", "r"}, 1,
       "tabulink: -:3: the relation values 'say \"hi\"' (line 2) and 'say 'hi'' would both be "
       "written as the relation name \"say 'hi'\" (a relation name cannot hold a double quote) and "
       "become one relation; spell them alike in the table, or give --quotes=strip to drop quotes "
       "and apostrophes from every value\n"},
      {"s,t,r\na,b,\"x\ny\"\nb,c,x y\n", {"--relation", "r", "--vertices", "v.csv"}, 1,
       "tabulink: -:4: the relation values 'x\\ny' (line 2) and 'x y' would both be written as the "
       "relation name \"x y\" (a relation name cannot hold a line break) and become one relation; "
       "spell them alike in the table\n"},
      {"s,t,r\na,b,Friend\nb,c,friend\n", {"--relation", "r", "-q"}, 0, ""},
  };
  WriteFile(work_ / "v.csv", "id\na\nb\nc\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.input);
    std::vector<std::string> args{"-", "-o", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.status != 0) {
      EXPECT_EQ(r.out, "");
    }
  }
}

// A template's empty cell follows --empty (an edge line ending in a bare keyword misleads its
// readers), and a template that would break its line is a usage error.
TEST_F(MessyTablesTest, TemplatesWithEmptyCellsOrLineBreaks) {
  WriteFile(work_ / "v.csv", "id,col\na,\nb,red\nc,blue\n");
  const std::string edges = "s,t,c\na,b,\nb,c,red\n";
  const std::string two = "*Vertices 3\r\n1 \"a\"\r\n2 \"b\"\r\n3 \"c\"\r\n*Edges\r\n";
  const struct {
    std::string input;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {edges, {"--append", "c {c}"}, 1, "",
       "tabulink: -:2: empty cell in column 3 (c), which --append writes; use --empty=drop or "
       "--empty=keep\n"},
      {edges, {"--append", "c {c}", "--empty=drop", "-q"}, 0,
       "*Vertices 2\r\n1 \"b\"\r\n2 \"c\"\r\n*Edges\r\n1 2 c red\r\n", ""},
      {edges, {"--append", "c {c}", "--empty=keep", "-q"}, 0, two + "1 2 c \r\n2 3 c red\r\n", ""},
      {edges, {"--append", "x\ny"}, 2, "",
       "tabulink: --append 'x\\ny' holds a line break or another control character, which would "
       "break the line it is written on; give the template on one line without them\n" +
           kTryHelp},
      {"s,t\na,b\nb,c\n", {"--vertices", "v.csv", "--vertex-append", "ic {col}"}, 1, "",
       "tabulink: v.csv:2: empty cell in column 2 (col), which --vertex-append writes; use "
       "--empty=keep to write the template without it (a vertex is not dropped)\n"},
      {"s,t\na,b\nb,c\n",
       {"--vertices", "v.csv", "--vertex-append", "ic {col}", "--empty=keep", "-q"}, 0,
       "*Vertices 3\r\n1 \"a\" ic \r\n2 \"b\" ic red\r\n3 \"c\" ic blue\r\n*Edges\r\n1 2\r\n"
       "2 3\r\n",
       ""},
      {"s,t\na,b\n", {"--vertices", "v.csv", "--vertex-append", "ic\r{col}"}, 2, "",
       "tabulink: --vertex-append 'ic\\r{col}' holds a line break or another control character, "
       "which would break the line it is written on; give the template on one line without them\n" +
           kTryHelp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.input);
    std::vector<std::string> args{"-", "-o", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

// An empty first column, header cell and all, holds no names: -s and -t are the advice, and
// --empty=keep writes no vertex made up of nothing.
TEST_F(MessyTablesTest, AnEmptyLeadingColumnAsksForTheNameColumns) {
  const std::string table = ",a,b\n,x,y\n,y,z\n";
  const std::string advice =
      "give the columns that hold them with -s and -t (e.g. -s 2 -t 3)\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{},
       2,
       "tabulink: column 1 has no header and is empty in each of the first 2 rows: it holds no "
       "names; " +
           advice + "The columns are:\n  1  \n  2  a\n  3  b\n" + kTryHelp},
      {{"--empty=keep"},
       2,
       "tabulink: column 1 has no header and is empty in each of the first 2 rows: it holds no "
       "names; " +
           advice + "The columns are:\n  1  \n  2  a\n  3  b\n" + kTryHelp},
      {{"--no-header", "-s", "3", "-t", "1"},
       2,
       "tabulink: column 1 is empty in each of the first 3 rows: it holds no names; " + advice +
           "Without a header, columns are numbers from 1; the first row has 3.\n" + kTryHelp},
      {{"-s", "2", "-t", "3", "-q"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args{"-", "-o", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args, table);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
  // A named column with empty cells below it is an empty cell, as before.
  const Result named = Run({"-", "-o", "-"}, "n,a,b\n,x,y\n");
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(named.err,
            "tabulink: -:2: empty cell in column 1 (n); use --empty=drop or --empty=keep\n");
}

// Text after a closing quote is a quote meant as text: refused with the cell, on any thread count
// (a table of 4 MB and more is read in ranges).
TEST_F(MessyTablesTest, TextAfterAClosingQuoteIsRefused) {
  const std::string advice =
      " goes on after its closing quote (under --quotes csv a quote closes a cell only before the "
      "delimiter or the line end); double the quotes inside it (\"\"), or give --quotes none to "
      "read quotes as text\n";
  Result r = Run({"-", "-o", "-"}, "a,b\nx,\"5\" screen\"\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tabulink: -:2: the cell '\"5\" screen\"'" + advice);
  r = Run({"-", "-o", "-", "--quotes", "none", "-q"}, "a,b\nx,\"abc\"d\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "*Vertices 2\r\n1 \"x\"\r\n2 \"'abc'd\"\r\n*Edges\r\n1 2\r\n");
  std::string table = "from,to\n";
  for (int k = 0; table.size() < (5u << 20); ++k) {
    table += "\"n" + std::to_string(k) + "\",\"m" + std::to_string(k % 977) + "\nx\"\n";
  }
  const size_t lines = static_cast<size_t>(std::count(table.begin(), table.end(), '\n'));
  table += "\"a\",\"b\"c\nq,r\n";
  WriteFile(work_ / "big.csv", table);
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    r = Run({"big.csv", "-o", "big.net", "--threads", threads});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tabulink: big.csv:" + std::to_string(lines + 1) + ": the cell '\"b\"c'" + advice);
    EXPECT_FALSE(fs::exists(work_ / "big.net"));
  }
}

// Tables joined one after another: a header row again in the middle, or a second file's byte
// order mark at the start of a line, is refused at its line, on any thread count.
TEST_F(MessyTablesTest, TablesJoinedOneAfterAnotherAreRefused) {
  const struct {
    std::string input;
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {"src,dst\nx,y\nsrc,dst\nq,r\n", {}, 1,
       "tabulink: -:3: line 3 repeats the header: tables joined one after another? remove the "
       "line\n"},
      {"src,dst\nx,y\n\xEF\xBB\xBFSRC , dst\nq,r\n", {}, 1,
       "tabulink: -:3: line 3 repeats the header: tables joined one after another? remove the "
       "line\n"},
      {"src,dst\nx,y\n\xEF\xBB\xBFq,r\n", {}, 1,
       "tabulink: -:3: the name '<U+FEFF>q' holds a byte order mark (U+FEFF, invisible in "
       "labels): a second file joined to this one? remove the mark\n"},
      // Without a header there is none to repeat; a header name as a vertex's is no repetition.
      {"src,dst\nx,y\nsrc,dst\n", {"--no-header", "-q"}, 0, ""},
      {"src,dst\nsrc,y\n", {"-q"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " " + c.input);
    std::vector<std::string> args{"-", "-o", "-"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Result r = Run(args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
  }
  std::string table = "from,to\n";
  for (int k = 0; table.size() < (5u << 20); ++k) {
    table.append("n").append(std::to_string(k)).append(",m").append(std::to_string(k % 977));
    table += '\n';
  }
  const size_t line = static_cast<size_t>(std::count(table.begin(), table.end(), '\n')) + 1;
  table += "From,To\nq,r\n";
  WriteFile(work_ / "big.csv", table);
  for (const char* threads : {"1", "4"}) {
    SCOPED_TRACE(threads);
    const Result r = Run({"big.csv", "-o", "big.net", "--threads", threads});
    EXPECT_EQ(r.status, 1);
    const std::string at = std::to_string(line);
    EXPECT_EQ(r.err, "tabulink: big.csv:" + at + ": line " + at +
                         " repeats the header: tables joined one after another? remove the line\n");
    EXPECT_FALSE(fs::exists(work_ / "big.net"));
  }
}

// A row of one field with the delimiter given: the advice names -d as given, not as missing.
TEST_F(MessyTablesTest, OneFieldWithTheDelimiterGivenIsToldSo) {
  const Result given = Run({"-", "-o", "-", "--quotes", "none", "-d", ","}, "a b\nx y\n");
  EXPECT_EQ(given.status, 2);
  EXPECT_EQ(given.err,
            "tabulink: column '2' for '--target' is past the last column: the table has 1, as the "
            "delimiter comma does not split it, nor does another of comma, semicolon, tab and "
            "pipe: give -d the delimiter the table was saved with\nThe columns are:\n  1  a b\n" +
                kTryHelp);
  const Result row = Run({"-", "-o", "-", "-d", ","}, "a,b\nx y\n");
  EXPECT_EQ(row.status, 1);
  EXPECT_EQ(row.err,
            "tabulink: -:2: this row has one field: the delimiter comma does not split it, nor "
            "does another of comma, semicolon, tab and pipe: give -d the delimiter the table was "
            "saved with\n");
}

// A legend of partitions whose values are all numbers has no class to list: the summary says why
// the file is empty.
TEST_F(MessyTablesTest, AnEmptyLegendIsToldSo) {
  const Result r =
      Run({"-", "-o", "l.net", "--partition", "g", "--legend", "l.txt"}, "s,t,g\na,b,1\nb,c,2\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "tabulink: 3 vertices, 2 edges from 2 rows (delimiter ',' detected); wrote l.g.clu, "
            "l.txt (an empty legend: every partition value is a number, which is its own class)\n");
  EXPECT_EQ(ReadFile(work_ / "l.txt"), "");
}

// A vertex table's key and an edge name that labels would write alike are two names too.
TEST_F(MessyTablesTest, AVertexTablesKeyAndAnEdgeNameThatLabelsWriteAlike) {
  WriteFile(work_ / "nodes.csv", "id,group\nO'Brien,1\nx,2\n");
  const Result r = Run({"-", "--vertices", "nodes.csv", "-q"}, "a,b\nx,\"O\"\"Brien\"\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "tabulink: -:2: the names 'O'Brien' (nodes.csv line 2) and 'O\"Brien' would both be "
            "written as the label \"O'Brien\" (a label cannot hold a double quote) and become one "
            "vertex; spell them alike in the table, or give --quotes=strip to drop quotes and "
            "apostrophes from every name\n");
  const Result joined = Run({"-", "--vertices", "nodes.csv", "-q"}, "a,b\nx,O'brien\n");
  EXPECT_EQ(joined.status, 0);
  EXPECT_EQ(joined.out, "*Vertices 2\r\n1 \"O'Brien\"\r\n2 \"x\"\r\n*Edges\r\n2 1\r\n");
}

// A table longer than what is read ahead (64 KiB), with LF and CR LF by turns and a CR as the
// last byte of the first 64 KiB, which the decoding holds back: every row arrives once.
TEST_F(MessyTablesTest, ALongTableWithMixedLineEndsLosesNoRow) {
  std::string rows;
  for (int k = 0; k < 6000; ++k) {
    const std::string number = std::to_string(k);
    rows.append("a").append(number).append("\tb").append(number).append(k % 2 ? "\r\n" : "\n");
  }
  constexpr size_t kAhead = 65536;
  std::string header = "from\tto";
  const size_t cr = rows.rfind('\r', kAhead - 1 - header.size() - 2);
  header.append(kAhead - 1 - header.size() - 1 - cr, 'x');  // header, LF, rows: the CR at 65535
  const std::string table = header + "\n" + rows;
  ASSERT_EQ(table[kAhead - 1], '\r');
  const Result r = Run({"-", "-o", "-", "-d", "tab"}, table);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "tabulink: 12000 vertices, 6000 edges from 6000 rows (delimiter tab from -d)\n");
}

// A workbook's sheet has the cells it has: a row longer than its header is no unquoted delimiter.
TEST_F(MessyTablesTest, ASheetsLongerRowsAreNoRaggedRows) {
  fs::copy_file(fs::path(TABULINK_TEST_DATA) / "workbooks" / "prefixed.xlsx", work_ / "book.xlsx");
  const Result r = Run({"book.xlsx", "-o", "-", "-q", "--empty=drop"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("*Vertices 7\r\n")) << r.out;
}

// The Windows program has no window: its help offers none, and /? asks for it as Windows programs
// do.
TEST_F(MessyTablesTest, TheWindowsProgramsHelp) {
  if (!Windows()) GTEST_SKIP() << "the Windows program only";
  for (const char* ask : {"/?", "--help"}) {
    SCOPED_TRACE(ask);
    const Result r = Run({ask});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out.starts_with("Usage: tabulink INPUT OUTPUT SEPARATOR")) << r.out;
    EXPECT_EQ(r.out.find("main window"), std::string::npos);
  }
}

// Merging duplicates keeps the side files' values: each vertex's from its first row.
TEST_F(MessyTablesTest, SideFilesUnderMergingTakeEachVertexsFirstRow) {
  WriteFile(work_ / "t.csv", "a,b,w,class,size\nA,B,1,X,2.5\nB,A,2,Y,3\nA,C,3,Y,4\nC,A,1,X,5\n");
  for (const char* how : {"keep", "count", "sum", "max"}) {
    SCOPED_TRACE(how);
    const Result r = Run({"t.csv", "-o", "n.net", "-w", "w", "--duplicates", how, "--partition",
                          "class,class", "--vector", "size,size", "-q"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(work_ / "n.class.clu"), "*Vertices 3\r\n1\r\n1\r\n2\r\n");
    EXPECT_EQ(ReadFile(work_ / "n.size.vec"), "*Vertices 3\r\n2.5\r\n2.5\r\n4\r\n");
  }
}

TEST_F(MessyTablesTest, AnOutputThatIsTheInputOrAnotherOutputIsRefused) {
  const std::string table = "a,b,c\nx,y,P\ny,z,Q\n";
  WriteFile(work_ / "t.csv", table);
  WriteFile(work_ / "n.net", "old network");
  fs::create_directory(work_ / "sub");
  const std::string same_input = "tabulink: Error: The output file is the input file!\n";
  struct Case {
    std::vector<std::string> args;
    bool stdin_is_table;
    int status;
    std::string err;
  };
  std::vector<Case> cases = {
      {{"-", "-o", "t.csv"}, true, 1, same_input},
      {{"-", "-o", "./sub/../t.csv"}, true, 1, same_input},
      {{"-", "-o", "x.net", "--partition", "c", "--legend", "t.csv"},
       true,
       1,
       "tabulink: Error: The output file is the input file!\n"
       "tabulink: 't.csv' (--legend) is the table on standard input; give --legend another "
       "name\n"},
      {{"t.csv", "-o", "n.net", "--partition", "c", "--legend", "./n.net"},
       false,
       2,
       "tabulink: two outputs are the same file: 'n.net' (-o) and './n.net' (--legend); give "
       "--legend or -o another name\n" +
           kTryHelp},
      {{"t.csv", "-o", "sub/../n.net", "--partition", "c", "--legend", "n.net"},
       false,
       2,
       "tabulink: two outputs are the same file: 'sub/../n.net' (-o) and 'n.net' (--legend); "
       "give --legend or -o another name\n" +
           kTryHelp},
      {{"t.csv", "-o", "n.net", "--partition", "c", "--legend", "n.c.clu"},
       false,
       2,
       "tabulink: two outputs are the same file: 'n.c.clu' (--partition c) and 'n.c.clu' "
       "(--legend); give --legend or -o another name\n" +
           kTryHelp},
  };
  if (Windows()) {
    cases.push_back({{"t.csv", "-o", "n.net", "--partition", "c", "--legend", "N.NET"},
                     false,
                     2,
                     "tabulink: two outputs are the same file: 'n.net' (-o) and 'N.NET' "
                     "(--legend); give --legend or -o another name\n" +
                         kTryHelp});
    cases.push_back({{"t.csv", "-o", "T.CSV"}, false, 1, same_input});
    for (const char* device : {"nul", "NUL.net", "aux.txt", "con", "Prn.net", "lpt1", "COM9.x"}) {
      cases.push_back({{"t.csv", "-o", device},
                       false,
                       1,
                       "tabulink: Invalid filename (" + std::string(device) + ")\n"});
    }
    cases.push_back({{"t.csv", "-o", "n.net", "--partition", "c", "--legend", "sub\\con.txt"},
                     false,
                     1,
                     "tabulink: Invalid filename (sub\\con.txt)\n"});
  }
  for (const Case& c : cases) {
    // Wine hands a program a Unix descriptor as its standard input, which no Win32 call can tell
    // a file of: there the program cannot see what it reads.
    if (c.stdin_is_table && !Runner().empty()) continue;
    SCOPED_TRACE(::testing::PrintToString(c.args));
    stdin_file_ = c.stdin_is_table ? work_ / "t.csv" : fs::path();
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(ReadFile(work_ / "t.csv"), table);
    EXPECT_EQ(ReadFile(work_ / "n.net"), "old network");
    EXPECT_EQ(Files(), (std::vector<std::string>{"n.net", "sub", "t.csv"}));
  }
  stdin_file_.clear();
}

}  // namespace
