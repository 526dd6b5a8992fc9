// SPDX-License-Identifier: MIT
// Files that cannot serve as a run asks: a folder as the table or as an output, an output whose
// folder is missing, a side file that is the input, an output into a folder nobody may write, and
// standard output on a pipe whose reader has gone. Every case is checked for its exit status, its
// message, and that no file changed and no temporary file is left.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/program_test.h"
#include "tests/support/run_fakes.h"

namespace {

namespace fs = std::filesystem;
using tabulink::testing::ReadFile;
using tabulink::testing::WriteFile;
using Result = tabulink::testing::ProgramResult;

const std::string kTable = "a,b,c\nx,y,P\ny,z,Q\n";

class OutputFilesTest : public tabulink::testing::ProgramTest {
 protected:
  OutputFilesTest() : ProgramTest("tabulink-files-") {}

  void SetUp() override {
    ProgramTest::SetUp();
    WriteFile(work_ / "t.csv", kTable);
    WriteFile(work_ / "n.net", "old network");
    fs::create_directory(work_ / "sub");
  }
  // The Windows build, run under wine: no links, no other user, no signals.
  static bool Windows() { return !Runner().empty(); }
  // The work folder's names and every file's content.
  std::vector<std::string> Snapshot() const {
    std::vector<std::string> entries;
    for (const std::string& name : Files()) {
      const fs::path path = work_ / name;
      std::string entry = name;
      if (fs::is_regular_file(path)) {
        entry += '=';
        entry += ReadFile(path);
      } else {
        entry += '/';
      }
      entries.push_back(std::move(entry));
    }
    return entries;
  }
};

TEST_F(OutputFilesTest, FoldersMissingFoldersAndSideFilesOnTheInputAreRefusedBeforeAnyWrite) {
  WriteFile(work_ / "n.c.clu", kTable);
  if (!Windows()) {
    fs::create_symlink("t.csv", work_ / "link.csv");
    fs::create_hard_link(work_ / "t.csv", work_ / "hard.csv");
    fs::create_hard_link(work_ / "t.csv", work_ / "h.c.clu");
  }
  const std::vector<std::string> before = Snapshot();
  const std::string nine[] = {"comma", "1", "2", "0", "1", "1", "1"};
  const auto nine_parameters = [&nine](const std::string& input, const std::string& output) {
    std::vector<std::string> args{input, output};
    args.insert(args.end(), std::begin(nine), std::end(nine));
    return args;
  };
  struct Case {
    std::vector<std::string> args;
    std::string err;
    bool links = false;         // needs links, which the Windows cases do without
    bool stdin_is_sub = false;  // standard input is the folder sub
  };
  std::vector<Case> cases = {
      {{"sub", "-o", "n.net"}, "tabulink: sub: is a folder, not a table\n"},
      {{"sub/", "-o", "n.net"}, "tabulink: sub/: is a folder, not a table\n"},
      {{"t.csv", "-o", "n.net", "--vertices", "sub"}, "tabulink: sub: is a folder, not a table\n"},
      {{"-", "-o", "n.net"}, "tabulink: standard input: is a folder, not a table\n", true, true},
      {{"t.csv", "-o", "nodir/n.net"},
       "tabulink: nodir/n.net: the folder 'nodir' does not exist\n"},
      {{"t.csv", "-o", "sub/nodir/n.net"},
       "tabulink: sub/nodir/n.net: the folder 'sub/nodir' does not exist\n"},
      {{"t.csv", "-o", "t.csv/n.net"}, "tabulink: t.csv/n.net: 't.csv' is a file, not a folder\n"},
      {{"t.csv", "-o", "sub"}, "tabulink: sub: is a folder, not a file; give -o another name\n"},
      {{"t.csv", "-o", "n.net", "--partition", "c", "--legend", "sub/"},
       "tabulink: sub/: is a folder, not a file; give --legend another name\n"},
      {{"t.csv", "-o", "n.net", "--partition", "c", "--legend", "nodir/legend.txt"},
       "tabulink: nodir/legend.txt: the folder 'nodir' does not exist\n"},
      {{"t.csv", "-o", "n.net", "--partition", "c", "--legend", "t.csv"},
       "tabulink: Error: The output file is the input file!\n"
       "tabulink: 't.csv' (--legend) is the input table 't.csv'; give --legend another name\n"},
      {{"t.csv", "-o", "n.net", "--partition", "c", "--legend", "link.csv"},
       "tabulink: Error: The output file is the input file!\n"
       "tabulink: 'link.csv' (--legend) is the input table 't.csv'; give --legend another name\n",
       true},
      {{"t.csv", "-o", "n.net", "--partition", "c", "--legend", "hard.csv"},
       "tabulink: Error: The output file is the input file!\n"
       "tabulink: 'hard.csv' (--legend) is the input table 't.csv'; give --legend another name\n",
       true},
      {{"n.c.clu", "-o", "n.net", "--partition", "c"},
       "tabulink: Error: The output file is the input file!\n"
       "tabulink: 'n.c.clu' (--partition c) is the input table 'n.c.clu'; give -o another name\n"},
      {{"t.csv", "-o", "h.net", "--partition", "c"},
       "tabulink: Error: The output file is the input file!\n"
       "tabulink: 'h.c.clu' (--partition c) is the input table 't.csv'; give -o another name\n",
       true},
      {{"t.csv", "-o", "hard.csv"}, "tabulink: Error: The output file is the input file!\n", true},
      // The nine parameters keep their texts.
      {nine_parameters("sub", "n.net"), "Error: Input file does not exist!\n"},
      {nine_parameters("t.csv", "nodir/n.net"), "File not found (nodir/n.net)\n"},
      {nine_parameters("t.csv", "sub"), "File access denied (sub)\n"},
      {nine_parameters("t.csv", "hard.csv"), "Error: The output file is the input file!\n", true},
      {nine_parameters("t.csv", "link.csv"), "Error: The output file is the input file!\n", true},
  };
  const std::string try_help = "Try 'tabulink --help' for more information.\n";
  // Usage errors.
  cases.push_back({{"t.csv", "-o", " "},
                   "tabulink: the name given to -o is blank; give a file name\n" + try_help});
  cases.push_back({{"t.csv", "-o", "n.net", "--partition", "c", "--legend", " "},
                   "tabulink: the name given to --legend is blank; give a file name\n" + try_help});
  for (const Case& c : cases) {
    if (Windows() && c.links) continue;
    SCOPED_TRACE(::testing::PrintToString(c.args));
    stdin_file_ = c.stdin_is_sub ? work_ / "sub" : fs::path();
    const Result r = RunProgram(c.args, "", false);
    EXPECT_EQ(r.status, c.err.ends_with(try_help) ? 2 : 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Snapshot(), before);
  }
  stdin_file_.clear();
}

// Side files are named after their columns; on Windows, whose file systems compare names
// regardless of letter case (beyond a to z too), two columns that differ only so get two files, and
// a legend that one of them is refused.
TEST_F(OutputFilesTest, SideFilesThatOnlyLetterCaseTellApartAreKeptApart) {
  WriteFile(work_ / "u.csv", "a,b,\xC3\x84rger,\xC3\xA4rger\nx,y,P,Q\n");
  Result r = RunProgram({"u.csv", "-o", "n.net", "--partition", "\xC3\x84rger", "--partition",
                         "\xC3\xA4rger", "-q"},
                        "", false);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string second = Windows() ? "n.\xC3\xA4rger-2.clu" : "n.\xC3\xA4rger.clu";
  EXPECT_EQ(ReadFile(work_ / "n.\xC3\x84rger.clu"), "*Vertices 2\r\n1\r\n0\r\n");
  EXPECT_EQ(ReadFile(work_ / second), "*Vertices 2\r\n1\r\n0\r\n");
  if (!Windows()) return;
  const std::vector<std::string> before = Snapshot();
  r = RunProgram({"u.csv", "-o", "n.net", "--partition", "\xC3\x84rger", "--legend",
                  "N.\xC3\xA4RGER.CLU"},
                 "", false);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "tabulink: two outputs are the same file: 'n.\xC3\x84rger.clu' (--partition "
            "\xC3\x84rger) and 'N.\xC3\xA4RGER.CLU' (--legend); give --legend or -o another "
            "name\nTry 'tabulink --help' for more information.\n");
  EXPECT_EQ(Snapshot(), before);
}

// A folder where nobody but its owner may make files; root may write anywhere, so the run is
// another user's.
TEST_F(OutputFilesTest, AnOutputInAFolderThatRefusesNewFilesChangesNothing) {
  if (Windows() || geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  // The run's own temporary folder is open to it.
  fs::permissions(root_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
  const std::vector<std::string> before = Snapshot();
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"t.csv", "-o", "new.net"},
       "tabulink: new.net: File access denied: no file can be made in the folder '.'; write "
       "elsewhere\n"},
      {{"t.csv", "-o", "n.net", "--partition", "c", "--legend", "sub/legend.txt"},
       "tabulink: n.c.clu: File access denied: no file can be made in the folder '.'; write "
       "elsewhere\n"},
      // An output that exists is replaced by a new file beside it.
      {{"t.csv", "-o", "n.net"}, "tabulink: File access denied (n.net)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Result r = RunProgram(c.args, "", true);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Snapshot(), before);
  }
}

// Standard output on a pipe that nobody reads: the run ends as other programs end there, by
// SIGPIPE without a word (on Windows, which has no such signal, with status 1), and leaves nothing.
TEST_F(OutputFilesTest, APipeWithoutAReaderEndsTheRunQuietly) {
  const std::vector<std::string> before = Snapshot();
  stdout_reader_gone_ = true;
  const int status = Windows() ? 1 : 128 + SIGPIPE;
  const std::string failed =
      Windows() ? "tabulink: writing to standard output failed; the text there is incomplete\n"
                : "";
  const struct {
    std::vector<std::string> args;
    std::string err;
    bool posix_only = false;
  } cases[] = {
      {{"t.csv", "-o", "-"}, ""},
      {{"t.csv", "-o", "-", "--threads", "1", "--duplicates", "count"}, ""},
      {{"t.csv", "-o", "/dev/stdout"}, "", true},
      {{"t.csv", "-", "comma", "1", "2", "0", "1", "1", "1"}, ""},
      {{"t.csv", "--inspect"}, failed},
      {{"--help"}, failed},
  };
  for (const auto& c : cases) {
    if (Windows() && c.posix_only) continue;
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Result r = RunProgram(c.args, "", false);
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(Snapshot(), before);
  }
  // Started with SIGPIPE ignored, as the starter asks, the run reports the write instead.
  if (!Windows()) {
    ignore_sigpipe_ = true;
    const struct {
      std::vector<std::string> args;
      std::string err;
    } told[] = {
        {{"t.csv", "-o", "-"},
         "tabulink: standard output: the pipe was closed by its reader before everything was "
         "written\n"},
        {{"t.csv", "-", "comma", "1", "2", "0", "1", "1", "1"}, "I/O error 32 (standard output)\n"},
        {{"t.csv", "--inspect"},
         "tabulink: writing to standard output failed; the text there is incomplete\n"},
    };
    for (const auto& c : told) {
      SCOPED_TRACE(::testing::PrintToString(c.args));
      const Result r = RunProgram(c.args, "", false);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(Snapshot(), before);
    }
    ignore_sigpipe_ = false;
  }
  stdout_reader_gone_ = false;
}

}  // namespace
