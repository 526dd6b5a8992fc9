// SPDX-License-Identifier: MIT
// Real-world tables through the named options: encodings, line ends, tables with nothing to
// convert, weights out of range, and outputs that would be the input or one another. Every
// refusal is checked for its exit status, its message, and that no file changed.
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
      {{"-", "-o", "x.net", "--partition", "c", "--legend", "t.csv"}, true, 1, same_input},
      {{"t.csv", "-o", "n.net", "--partition", "c", "--legend", "./n.net"},
       false,
       2,
       "tabulink: two outputs are the same file: 'n.net' and './n.net'; give --legend or -o "
       "another name\n" +
           kTryHelp},
      {{"t.csv", "-o", "sub/../n.net", "--partition", "c", "--legend", "n.net"},
       false,
       2,
       "tabulink: two outputs are the same file: 'sub/../n.net' and 'n.net'; give --legend or -o "
       "another name\n" +
           kTryHelp},
      {{"t.csv", "-o", "n.net", "--partition", "c", "--legend", "n.c.clu"},
       false,
       2,
       "tabulink: two outputs are the same file: 'n.c.clu' and 'n.c.clu'; give --legend or -o "
       "another name\n" +
           kTryHelp},
  };
  if (Windows()) {
    cases.push_back({{"t.csv", "-o", "n.net", "--partition", "c", "--legend", "N.NET"},
                     false,
                     2,
                     "tabulink: two outputs are the same file: 'n.net' and 'N.NET'; give --legend "
                     "or -o another name\n" +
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
