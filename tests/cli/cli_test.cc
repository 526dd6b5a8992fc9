// SPDX-License-Identifier: MIT
// The nine-parameter command line end to end (tests/cli/program_test.h): its exit status, its
// messages, the bytes it writes, and that it leaves nothing else behind.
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

// Runs the program in a work folder that holds a copy of the sample table, and compares exit
// status, both output streams and the files left behind with exact expectations. SetUp prepares
// the folder before each test, and Run passes the arguments on with empty standard input. The
// arguments are input, output and separator, then six numbers, of which the eighth argument picks
// a 1-mode or 2-mode network and the ninth edges (1) or arcs (2). Listing the folder after a run
// catches stray files.
class CliTest : public tabulink::testing::ProgramTest {
 protected:
  CliTest() : ProgramTest("tabulink-cli-") {}

  void SetUp() override {
    ProgramTest::SetUp();
    // The base class is set up first, since the copy goes into its work folder. A copy for each
    // test lets it change permissions or risk the table without touching the shared data.
    fs::copy_file(fs::path(TABULINK_TEST_DATA) / "ann.txt", work_ / "ann.txt");
  }

  // Runs tabulink with no standard input; as an unprivileged user when asked.
  Result Run(const std::vector<std::string>& args, bool unprivileged = false) {
    return RunProgram(args, {}, unprivileged);
  }
};

std::vector<std::string> Args(std::initializer_list<std::string> args) { return args; }

TEST_F(CliTest, WritesTheWorkedExampleInBothModes) {
  const struct {
    const char* mode;
    const char* golden;
  } cases[] = {{"1", "ann-1mode.net"}, {"2", "ann-2mode.net"}};
  // Both runs write the same ann.net, so the second must replace the first in full; anything left
  // over would break the comparison.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    const Result r = Run({"ann.txt", "ann.net", "semicolon", "1", "2", "3", "0", c.mode, "1"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(work_ / "ann.net"), ReadFile(fs::path(TABULINK_TEST_DATA) / c.golden));
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"ann.net", "ann.txt"}));
}

TEST_F(CliTest, ReadsParametersAsGiven) {
  // Hexadecimal numbers, a blank-padded output name, extra parameters ignored, a directed network.
  Result r =
      Run({"ann.txt", " ann.net ", "semicolon", "$1", "0x2", "-1", " 0", "x2", "2", "extra"});
  EXPECT_EQ(r.status, 0) << r.err;
  // "4 2" means four vertices, the first two from the source column. Ann and Bob are 1 and 2, Oslo
  // and Rome 3 and 4, so the row Ann;Rome becomes 1 4. The weight column -1 leaves the lines
  // without a weight.
  EXPECT_EQ(ReadFile(work_ / "ann.net"),
            "*Vertices 4 2\r\n1 \"Ann\"\r\n2 \"Bob\"\r\n3 \"Oslo\"\r\n4 \"Rome\"\r\n*Arcs\r\n"
            "1 3\r\n2 4\r\n1 4\r\n");
  // "Semicolon" is not a separator word: every row is one field, the second column is empty.
  r = Run({"ann.txt", "-", "Semicolon", "1", "2", "-1", "0", "1", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole rows become vertices 1, 3 and 4, while the three empty second columns share vertex
  // 2, so every edge ends in 2.
  EXPECT_EQ(r.out,
            "*Vertices 4\r\n1 \"Ann;Oslo;5\"\r\n2 \"***UNKNOWN***\"\r\n3 \"Bob;Rome;2\"\r\n"
            "4 \"Ann;Rome;7\"\r\n*Edges\r\n1 2\r\n3 2\r\n4 2\r\n");
}

TEST_F(CliTest, DashWritesToStandardOutput) {
  const Result r = Run({"ann.txt", "-", "semicolon", "1", "2", "3", "0", "1", "1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, ReadFile(fs::path(TABULINK_TEST_DATA) / "ann-1mode.net"));
  // No file named "-" may appear.
  EXPECT_EQ(Files(), (std::vector<std::string>{"ann.txt"}));
}

TEST_F(CliTest, ErrorsExitWithOneAndChangeNothing) {
  // Earlier content under the output's name shows whether a refused run truncates or replaces it.
  WriteFile(work_ / "old.net", "previous network");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {Args({"missing.txt", "old.net", "semicolon", "1", "2", "3", "0", "1", "1"}),
       "Error: Input file does not exist!\n"},
      {Args({"ann.txt"}), "Error: No output file selected!\n"},
      {Args({"ann.txt", "  "}), "Error: No output file selected!\n"},
      {Args({"ann.txt", "old.net", "semicolon", "one", "2", "3", "0", "1", "x"}),
       "'one' is not a valid integer value.\n"},
      {Args({"ann.txt", "old.net", "semicolon", "1", "2", "3", "0", "1", ""}),
       "'' is not a valid integer value.\n"},
      // Parameters are read in the order 4, 5, 8, 7, 6, 9.
      {Args({"ann.txt", "old.net", "semicolon", "1", "2", "six", "seven", "eight", "nine"}),
       "'eight' is not a valid integer value.\n"},
      {Args({"ann.txt", "old.net", "semicolon", "1", "2", "six", "seven", "1", "nine"}),
       "'seven' is not a valid integer value.\n"},
      {Args({"ann.txt", "old.net", "semicolon", "1", "2", "six", "0", "1", "nine"}),
       "'six' is not a valid integer value.\n"},
      {Args({"ann.txt", "old.net", "semicolon", "1", "2", "3", "0", "1"}),
       "'' is not a valid integer value.\n"},
      {Args({"ann.txt", "no/such/folder/x.net", "semicolon", "1", "2", "3", "0", "1", "1"}),
       "File not found (no/such/folder/x.net)\n"},
      {Args({"ann.txt", "/dev/full", "semicolon", "1", "2", "3", "0", "1", "1"}),
       "Disk full (/dev/full)\n"},
      {Args({"ann.txt", ".", "semicolon", "1", "2", "3", "0", "1", "1"}),
       "File access denied (.)\n"},
  };
  for (const auto& c : cases) {
    // One case has a single argument and so no args[1], hence the size test.
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadFile(work_ / "old.net"), "previous network");
    EXPECT_EQ(Files(), (std::vector<std::string>{"ann.txt", "old.net"}));
  }
}

TEST_F(CliTest, AnOutputThatIsTheInputIsRefused) {
  const std::string table = ReadFile(work_ / "ann.txt");
  fs::create_symlink("ann.txt", work_ / "link.txt");
  fs::create_hard_link(work_ / "ann.txt", work_ / "hard.txt");
  // The same file is reached by its plain name, a dotted path, blank padding, a symbolic link and
  // a hard link; comparing the names as plain text would miss four of these five.
  for (const std::string output : {"ann.txt", "./ann.txt", " ann.txt ", "link.txt", "hard.txt"}) {
    SCOPED_TRACE("'" + output + "'");
    const Result r = Run(Args({"ann.txt", output, "semicolon", "1", "2", "3", "0", "1", "1"}));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error: The output file is the input file!\n");
    EXPECT_EQ(ReadFile(work_ / "ann.txt"), table);
    EXPECT_EQ(Files(), (std::vector<std::string>{"ann.txt", "hard.txt", "link.txt"}));
  }
  // The numbers are checked first.
  const Result r = Run(Args({"ann.txt", "ann.txt", "semicolon", "1", "2", "3", "0", "1", "x"}));
  // Output and input are the same file here too, yet the message about the number wins.
  EXPECT_EQ(r.err, "'x' is not a valid integer value.\n");
}

TEST_F(CliTest, AFullDiskAfterTheRowPassIsAnError) {
  // Writing starts only after the row pass; a full disk then must not count as done.
  std::string big;
  // Gives 200000 different names and the seven partners x0 to x6, so 200007 vertices, from about
  // 2.7 MB of input.
  for (int i = 0; i < 200000; ++i)
    big += "name" + std::to_string(i) + ";x" + std::to_string(i % 7) + "\n";
  WriteFile(work_ / "big.txt", big);
  // /dev/full can be opened, but writes to it fail for lack of space, so the error can only show
  // once output is really written.
  const Result r = Run({"big.txt", "/dev/full", "semicolon", "1", "2", "-1", "0", "1", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Disk full (/dev/full)\n");
}

TEST_F(CliTest, ReadOnlyOutputsAndFoldersAreRefused) {
  // A read-only file is refused even for root, as it would be when written in place.
  WriteFile(work_ / "locked.net", "locked");
  fs::permissions(work_ / "locked.net", fs::perms::owner_read);
  Result r = Run({"ann.txt", "locked.net", "semicolon", "1", "2", "3", "0", "1", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "File access denied (locked.net)\n");
  EXPECT_EQ(ReadFile(work_ / "locked.net"), "locked");
  // Another user's rights need the program to run as that user, which a runner does not do.
  if (!Runner().empty()) return;

  // This is mode 755: others may enter and list a folder but not write to it.
  const auto everyone = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                        fs::perms::others_read | fs::perms::others_exec;
  // The other user needs search permission on each folder along the way; without it the run would
  // fail before it reached the one under test.
  fs::permissions(root_, everyone);
  fs::permissions(work_, everyone);
  fs::permissions(root_ / "tmp", fs::perms::all);
  // The input must be readable for the other user, or the run would fail on it and not on the
  // output.
  fs::permissions(work_ / "ann.txt", fs::perms::owner_read | fs::perms::others_read);
  fs::create_directory(work_ / "ro");
  // 755 without the owner's write bit is 555, so the mode lets nobody create a file there.
  fs::permissions(work_ / "ro", everyone & ~fs::perms::owner_write);
  // Run unprivileged, since root may write whatever the mode bits say.
  r = Run({"ann.txt", "ro/x.net", "semicolon", "1", "2", "3", "0", "1", "1"}, true);
  // The owner's rights come back before the checks, so that the folder can be listed and removed
  // even when an expectation fails.
  fs::permissions(work_ / "ro", fs::perms::owner_all);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "File access denied (ro/x.net)\n");
  // A refused run must not leave a partial or temporary file beside its target either.
  EXPECT_TRUE(fs::is_empty(work_ / "ro"));
}

TEST_F(CliTest, HelpAndVersion) {
  for (const char* flag : {"--help", "-h"}) {
    const Result r = Run({flag});
    EXPECT_EQ(r.status, 0);
    // Only the opening words and one heading are looked for, so the rest of the help text can
    // change without breaking this test.
    EXPECT_TRUE(r.out.starts_with("Usage: tabulink INPUT OUTPUT SEPARATOR")) << r.out;
    EXPECT_NE(r.out.find("Example:"), std::string::npos);
    EXPECT_EQ(r.err, "");
  }
  const Result r = Run({"--version"});
  EXPECT_EQ(r.status, 0);
  // The version number after the name is left open, so a new release needs no change here.
  EXPECT_TRUE(r.out.starts_with("Tabulink ")) << r.out;
  // A parameter that starts with "--" selects the named options, where --help wins over the rest.
  const Result named = Run({"--help", "x.net"});
  EXPECT_EQ(named.status, 0);
  EXPECT_EQ(named.err, "");
}

}  // namespace
