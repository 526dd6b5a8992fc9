// SPDX-License-Identifier: MIT
// Side files: the values a vertex takes from the row where it first appears, the classes and
// numbers they become, the names of the files, the project file read back, and the outputs that
// appear all together or not at all.
#include "engine/side_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/file_io.h"
#include "engine/messages.h"
#include "engine/number_text.h"
#include "engine/pajek_writer.h"
#include "engine/run_error.h"
#include "engine/vertex_dictionary.h"
#include "engine/weight.h"
#include "tests/support/run_fakes.h"
#include "tests/support/run_folder.h"

namespace tabulink {
namespace {

namespace fs = std::filesystem;
using testing::FakeSettings;
using testing::ReadFile;
using testing::SilentFeedback;
using testing::WriteFile;

// "*Vertices n" and the values, each line ended by CR LF.
std::string Values(const std::vector<std::string>& values) {
  std::string text = "*Vertices " + std::to_string(values.size()) + "\r\n";
  for (const std::string& value : values) text += value + "\r\n";
  return text;
}

TEST(NumberTextTest, DecimalNumbers) {
  const struct {
    const char* text;
    DecimalMark mark;
    std::optional<std::string> number;
  } cases[] = {
      {"3", DecimalMark::kPoint, "3"},
      {" -2.50\t", DecimalMark::kPoint, "-2.50"},
      {"+7", DecimalMark::kPoint, "7"},
      {"1e-3", DecimalMark::kPoint, "1e-3"},
      {"6.02E+23", DecimalMark::kPoint, "6.02E+23"},
      {"2,5", DecimalMark::kComma, "2.5"},
      {"2,5", DecimalMark::kPoint, std::nullopt},
      {"2.5", DecimalMark::kComma, std::nullopt},
      {"1,000.5", DecimalMark::kPoint, std::nullopt},
      // The weights' rule: a decimal point needs digits on one side only (and is written with
      // digits on both, or not at all), and with a decimal comma "." separates thousands.
      {".5", DecimalMark::kPoint, "0.5"},
      {"5.", DecimalMark::kPoint, "5"},
      {".", DecimalMark::kPoint, std::nullopt},
      {"1.000,5", DecimalMark::kComma, "1000.5"},
      {"+1.000", DecimalMark::kComma, "1000"},
      {"1.00", DecimalMark::kComma, std::nullopt},
      {"-", DecimalMark::kPoint, std::nullopt},
      {"1e", DecimalMark::kPoint, std::nullopt},
      {"0x10", DecimalMark::kPoint, std::nullopt},
      {"nan", DecimalMark::kPoint, std::nullopt},
      {"12 kg", DecimalMark::kPoint, std::nullopt},
      {"", DecimalMark::kPoint, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizeNumber(c.text, c.mark), c.number) << "'" << c.text << "'";
  }
}

TEST(NumberTextTest, VectorValuesAndWeightsFollowOneRule) {
  for (const bool comma : {false, true}) {
    for (const char* text : {"3", "-2.5", "+7", "1e-3", ".5", "5.", "2,5", "1.000,5", "1.000",
                             "1.5", "1,000.5", "12.345.678", "-", "1e", "0x10", "N/A", ""}) {
      std::string written;
      const bool weight = CheckWeight(text, comma, written);
      const std::optional<std::string> number =
          NormalizeNumber(text, comma ? DecimalMark::kComma : DecimalMark::kPoint);
      EXPECT_EQ(number.has_value(), weight) << "'" << text << "'" << (comma ? " (comma)" : "");
      if (number && weight && written[0] != '+') {
        EXPECT_EQ(*number, written) << "'" << text << "'";
      }
    }
  }
}

TEST(NumberTextTest, WholeNumbers) {
  const struct {
    const char* text;
    std::optional<int32_t> value;
  } cases[] = {
      {"0", 0},
      {" 42 ", 42},
      {"+5", 5},
      {"-7", -7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"99999999999", std::nullopt},
      {"1.0", std::nullopt},
      {"x1", std::nullopt},
      {"$10", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
      {"1 2", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseDecimalInteger(c.text), c.value) << "'" << c.text << "'";
}

TEST(SideFileNamesTest, ColumnNamesBecomeSafeFileNames) {
  const struct {
    std::string name;
    std::string safe;
  } cases[] = {
      {"department", "department"},
      {"Dept / Unit", "Dept _ Unit"},
      {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
      {"tab\there\r\n", "tab_here__"},
      {" .hidden. ", "hidden"},
      {"..", "_"},
      {"", "_"},
      {"Größe", "Größe"},
      {std::string(70, 'x'), std::string(64, 'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(SafeFileName(c.name), c.safe) << "'" << c.name << "'";
  // A long name is not cut inside a character: 63 ASCII bytes, then a two-byte letter.
  EXPECT_EQ(SafeFileName(std::string(63, 'a') + "ö" + "b"), std::string(63, 'a'));
}

TEST(SideFileNamesTest, NamesBesideTheNetwork) {
  const auto request = [](SideKind kind, std::string name) {
    SideRequest r;
    r.kind = kind;
    r.name = std::move(name);
    return r;
  };
  const struct {
    const char* output;
    std::vector<SideRequest> requests;
    std::vector<std::string> names;
  } cases[] = {
      {"out.net",
       {request(SideKind::kPartition, "department"), request(SideKind::kVector, "age"),
        request(SideKind::kModePartition, "ignored")},
       {"out.department.clu", "out.age.vec", "out.modes.clu"}},
      {"dir.v2/Out.NET", {request(SideKind::kPartition, "x")}, {"dir.v2/Out.x.clu"}},
      {"out", {request(SideKind::kVector, "a/b")}, {"out.a_b.vec"}},
      {".net", {request(SideKind::kPartition, "x")}, {".net.x.clu"}},
      // The same file twice (letter case aside) is not asked for twice; another kind is another
      // file.
      {"out.net",
       {request(SideKind::kPartition, "dept"), request(SideKind::kPartition, "Dept"),
        request(SideKind::kPartition, "dept"), request(SideKind::kVector, "dept")},
       {"out.dept.clu", "out.Dept-2.clu", "out.dept-3.clu", "out.dept.vec"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SideFileNames(c.output, c.requests), c.names) << c.output;
  }
  EXPECT_EQ(ProjectNetworkName("some/where/coauthors.paj"), "coauthors");
  EXPECT_EQ(ProjectNetworkName("plain"), "plain");
}

// A project file taken apart: the sections by their star lines, each with its lines. Checks on
// the way that every line ends with CR LF.
struct Project {
  std::string network_name;
  std::string network;  // the network's lines, as a .net file holds them
  std::vector<std::pair<std::string, std::string>> sections;  // "*Partition NAME", its lines
};

Project ReadProject(const std::string& bytes) {
  Project project;
  std::string* current = nullptr;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = bytes.find("\r\n", at);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF at the end";
    if (end == std::string::npos) break;
    const std::string line = bytes.substr(at, end - at);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
    at = end + 2;
    if (line.starts_with("*Network ")) {
      EXPECT_TRUE(project.network_name.empty()) << "two networks";
      project.network_name = line.substr(9);
      current = &project.network;
    } else if (line.starts_with("*Partition ") || line.starts_with("*Vector ")) {
      project.sections.emplace_back(line, "");
      current = &project.sections.back().second;
    } else if (line.empty()) {
      // between sections
    } else if (current == nullptr) {
      ADD_FAILURE() << "a line before the first section: " << line;
    } else {
      *current += line + "\r\n";
    }
  }
  return project;
}

// No hidden temporary file or backup may be left beside the outputs either.
class SideRunTest : public testing::RunFolderTest {
 protected:
  SideRunTest() : RunFolderTest("tabulink-side-") {}

  void SetUp() override {
    RunFolderTest::SetUp();
    settings_.input = Path("in.txt");
    settings_.output = Path("out.net");
  }
  void TearDown() override {
    for (const std::string& name : Files()) {
      EXPECT_EQ(name.find(".tabulink-"), std::string::npos) << "left behind: " << name;
    }
    RunFolderTest::TearDown();
  }

  std::string Read(std::string_view name) const { return ReadFile(dir_ / name); }
  RunOutcome Run(std::string_view table, RunMode mode = RunMode::kCommandLine) {
    WriteFile(settings_.input, table);
    summary_ = {};
    return CreateNetwork(settings_, feedback_, mode, side_, &summary_);
  }
  SideRequest& Ask(SideKind kind, std::string name, int64_t column, int64_t second_column = 0) {
    SideRequest& request = side_.requests.emplace_back();
    request.kind = kind;
    request.name = std::move(name);
    request.column = column;
    request.second_column = second_column;
    return request;
  }

  FakeSettings settings_;
  SilentFeedback feedback_;
  SideOptions side_;
  SideSummary summary_;
};

// Co-authorship: author, co-author, the author's department, the co-author's department.
constexpr std::string_view kCoauthors =
    "Ann;Bob;Physics;Maths\n"
    "bob;Cid;Chemistry;Physics\n"  // Bob exists already: his first row's value stays
    "Dan;Ann;;Maths\n"             // Dan has no department
    "Cid;Eve;Maths;\n";

TEST_F(SideRunTest, AVertexTakesTheValueOfTheRowWhereItFirstAppears) {
  const struct {
    const char* name;
    int64_t second_column;
    std::vector<std::string> classes;  // Ann Bob Cid Dan Eve
    std::vector<std::string> legend;
  } cases[] = {
      // Bob and Cid appear first as second cells and take the fourth column; Eve has no value.
      {"second column given", 4, {"1", "2", "1", "0", "0"}, {"Physics", "Maths"}},
      // Without a second column a vertex made by a second cell has no value.
      {"no second column", 0, {"1", "0", "0", "0", "0"}, {"Physics"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    side_.requests.clear();
    Ask(SideKind::kPartition, "department", 3, c.second_column);
    ASSERT_EQ(Run(kCoauthors), RunOutcome::kWritten);
    EXPECT_EQ(Read("out.department.clu"), Values(c.classes));
    ASSERT_EQ(summary_.legends.size(), 1u);
    EXPECT_EQ(summary_.legends[0].name, "department");
    EXPECT_EQ(summary_.legends[0].texts, c.legend);
    EXPECT_EQ(summary_.files,
              (std::vector<std::string>{Path("out.net"), Path("out.department.clu")}));
  }
  // The network is the one a run without side files writes.
  const std::string with_side = Read("out.net");
  side_.requests.clear();
  ASSERT_EQ(Run(kCoauthors), RunOutcome::kWritten);
  EXPECT_EQ(Read("out.net"), with_side);
}

TEST_F(SideRunTest, PartitionClassesAndMissingValues) {
  const struct {
    const char* name;
    const char* column;  // the values of rows a;b, c;d, e;f for their first cells
    int32_t missing;
    std::vector<std::string> classes;  // a b c d e f (b, d, f: no second column)
    std::vector<std::string> legend;
  } cases[] = {
      {"whole numbers stay as they are", "7|-2|+7", 0, {"7", "0", "-2", "0", "7", "0"}, {}},
      {"one text makes every value a class",
       "7|x|7 ",
       0,
       {"1", "0", "2", "0", "1", "0"},
       {"7", "x"}},
      {"texts by first appearance, blanks aside",
       " b |a|b",
       0,
       {"1", "0", "2", "0", "1", "0"},
       {"b", "a"}},
      {"a chosen class for missing values", "x| |", 99, {"1", "99", "99", "99", "99", "99"}, {"x"}},
      {"a column of nothing", "||", -1, {"-1", "-1", "-1", "-1", "-1", "-1"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    side_.requests.clear();
    Ask(SideKind::kPartition, "p", 3).missing_class = c.missing;
    std::string column = c.column;
    std::vector<std::string> values;
    for (size_t at = 0;;) {
      const size_t bar = column.find('|', at);
      values.push_back(column.substr(at, bar - at));
      if (bar == std::string::npos) break;
      at = bar + 1;
    }
    ASSERT_EQ(values.size(), 3u);
    ASSERT_EQ(Run("a;b;" + values[0] + "\nc;d;" + values[1] + "\ne;f;" + values[2] + "\n"),
              RunOutcome::kWritten);
    EXPECT_EQ(Read("out.p.clu"), Values(c.classes));
    if (c.legend.empty()) {
      EXPECT_TRUE(summary_.legends.empty());
    } else {
      ASSERT_EQ(summary_.legends.size(), 1u);
      EXPECT_EQ(summary_.legends[0].texts, c.legend);
    }
  }
}

TEST_F(SideRunTest, VectorsTakeNumbers) {
  Ask(SideKind::kVector, "size", 3, 4);
  Ask(SideKind::kVector, "weight", 4).missing_number = "-1.5";
  ASSERT_EQ(Run("a;b;2.5;+3\nb;c;9;1e2\nd;a; ;\n"), RunOutcome::kWritten);
  EXPECT_EQ(Read("out.size.vec"), Values({"2.5", "3", "1e2", "0"}));         // a b c d
  EXPECT_EQ(Read("out.weight.vec"), Values({"3", "-1.5", "-1.5", "-1.5"}));  // second cells: none
  EXPECT_TRUE(summary_.legends.empty());

  side_.requests.clear();
  Ask(SideKind::kVector, "size", 3);
  side_.decimal_mark = DecimalMark::kComma;
  settings_.separator = "\t";
  ASSERT_EQ(Run("a\tb\t2,5\nc\td\t-0,25\n"), RunOutcome::kWritten);
  EXPECT_EQ(Read("out.size.vec"), Values({"2.5", "0", "-0.25", "0"}));
}

TEST_F(SideRunTest, AVectorValueThatIsNoNumberEndsTheRunAndChangesNothing) {
  WriteFile(Path("out.net"), "old network");
  WriteFile(Path("out.size.vec"), "old vector");
  Ask(SideKind::kPartition, "p", 3);
  Ask(SideKind::kVector, "size", 3);
  settings_.top_lines = 1;
  try {
    // Line 1 is skipped; the bad value's row begins on line 4. Row 3 repeats a and is no new
    // vertex, so its text does not count.
    Run("head;er;x\na;b;1\na;b;junk\nc;d;twelve\n");
    ADD_FAILURE() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kNotANumber);
    EXPECT_EQ(error.text(), "twelve");
    EXPECT_EQ(error.line(), 4);
    EXPECT_EQ(error.column(), 3);
    EXPECT_EQ(error.file(), Path("in.txt"));
    EXPECT_EQ(messages::ErrorText(error),
              "'twelve' is not a valid number (" + Path("in.txt") + ", line 4)");
  }
  EXPECT_EQ(Read("out.net"), "old network");
  EXPECT_EQ(Read("out.size.vec"), "old vector");
  EXPECT_EQ(Files(), (std::vector<std::string>{"in.txt", "out.net", "out.size.vec", "tmp"}));
}

TEST_F(SideRunTest, TwoModeValuesFollowTheVertexNumbers) {
  settings_.mode = 2;
  Ask(SideKind::kModePartition, "", 0);
  Ask(SideKind::kPartition, "kind", 3, 4);
  Ask(SideKind::kVector, "n", 5);
  // Ann appears in both columns: two vertices, each with the value of its own side.
  ASSERT_EQ(Run("Ann;Oslo;person;city;1\nBob;Ann;person;name;2\nAnn;Rome;x;city;3\n"),
            RunOutcome::kWritten);
  EXPECT_EQ(Read("out.net").substr(0, 15), "*Vertices 5 2\r\n");
  // Ann Bob | Oslo Ann Rome
  EXPECT_EQ(Read("out.modes.clu"), Values({"1", "1", "2", "2", "2"}));
  EXPECT_EQ(Read("out.kind.clu"), Values({"1", "1", "2", "3", "2"}));
  EXPECT_EQ(summary_.legends[0].texts, (std::vector<std::string>{"person", "city", "name"}));
  EXPECT_EQ(Read("out.n.vec"), Values({"1", "2", "0", "0", "0"}));

  // In a 1-mode network every vertex is of the one set.
  settings_.mode = 1;
  side_.requests.resize(1);
  ASSERT_EQ(Run("a;b\nb;c\n"), RunOutcome::kWritten);
  EXPECT_EQ(Read("out.modes.clu"), Values({"1", "1", "1"}));
}

TEST_F(SideRunTest, ValuesSurviveBatchesAndCopiedRows) {
  // Many rows, so that the row pass looks names up in several batches and the reader moves its
  // buffer; rows with quotes are split from a copy, not from the reader's buffer.
  std::string table;
  std::map<std::string, bool> seen;  // names folded to upper case
  std::vector<std::string> expected;
  const auto meet = [&](std::string name, const std::string& value) {
    for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (seen.emplace(name, true).second) expected.push_back(value);
  };
  for (int row = 0; row < 3000; ++row) {
    // Appended rather than "n" + ...: MinGW's GCC 12 warns falsely about the operator+ form.
    std::string a = "n";
    a += std::to_string(row * 7 % 1009);
    std::string b = "N";
    b += std::to_string(row * 13 % 2003);
    const std::string value = std::to_string(row);
    table += row % 5 == 0 ? "\"" + a + "\";" + b + ";'" + value + "';" + value + ".5\n"
                          : a + ";" + b + ";" + value + ";" + value + ".5\n";
    meet(a, value);
    meet(b, value + ".5");
  }
  Ask(SideKind::kVector, "v", 3, 4);
  ASSERT_EQ(Run(table), RunOutcome::kWritten);
  EXPECT_EQ(Read("out.v.vec"), Values(expected));
}

TEST_F(SideRunTest, AProjectFileHoldsTheNetworkAndEverySection) {
  Ask(SideKind::kPartition, "department", 3, 4);
  Ask(SideKind::kVector, "size", 5);
  const std::string table = "Ann;Bob;Physics;Maths;4\nbob;Cid;Chemistry;Physics;2,5\n";
  side_.decimal_mark = DecimalMark::kComma;
  ASSERT_EQ(Run(table), RunOutcome::kWritten);
  const std::string network = Read("out.net");
  const std::string partition = Read("out.department.clu");
  const std::string vector = Read("out.size.vec");
  fs::remove(Path("out.net"));
  fs::remove(Path("out.department.clu"));
  fs::remove(Path("out.size.vec"));

  side_.project_path = Path("coauthors.paj");
  ASSERT_EQ(Run(table), RunOutcome::kWritten);
  EXPECT_EQ(Files(), (std::vector<std::string>{"coauthors.paj", "in.txt", "tmp"}));
  EXPECT_EQ(summary_.files, (std::vector<std::string>{Path("coauthors.paj")}));
  const Project project = ReadProject(Read("coauthors.paj"));
  EXPECT_EQ(project.network_name, "coauthors");
  EXPECT_EQ(project.network, network);
  ASSERT_EQ(project.sections.size(), 2u);
  EXPECT_EQ(project.sections[0].first, "*Partition department");
  EXPECT_EQ(project.sections[0].second, partition);
  EXPECT_EQ(project.sections[1].first, "*Vector size");
  EXPECT_EQ(project.sections[1].second, vector);
}

TEST_F(SideRunTest, TheLegendTable) {
  Ask(SideKind::kPartition, "department", 3);
  Ask(SideKind::kPartition, "year", 4);  // whole numbers: no legend
  Ask(SideKind::kPartition, "city", 5);
  side_.legend_path = Path("legend.txt");
  ASSERT_EQ(Run("a;b;Physics;2001;Oslo\nc;d;Maths;2002;Rome\ne;f;Physics;2001;Oslo\n"),
            RunOutcome::kWritten);
  EXPECT_EQ(Read("legend.txt"),
            "class\tdepartment\r\n1\tPhysics\r\n2\tMaths\r\n"
            "\r\n"
            "class\tcity\r\n1\tOslo\r\n2\tRome\r\n");
  EXPECT_EQ(summary_.files.back(), Path("legend.txt"));
}

TEST_F(SideRunTest, ASideFileThatCannotBeWrittenLeavesEveryFileAsItWas) {
  WriteFile(Path("out.net"), "old network");
  fs::create_directory(Path("out.department.clu"));  // a folder where the partition would go
  Ask(SideKind::kPartition, "department", 3);
  Ask(SideKind::kVector, "size", 4);
  try {
    Run("a;b;x;1\n");
    ADD_FAILURE() << "no error";
  } catch (const RunError& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kFile);
    EXPECT_EQ(error.file(), Path("out.department.clu"));
    EXPECT_EQ(error.undo(), Undo::kNone);
  }
  EXPECT_EQ(Read("out.net"), "old network");
  EXPECT_EQ(Files(), (std::vector<std::string>{"in.txt", "out.department.clu", "out.net", "tmp"}));
}

// The group on its own, with a failure while its files are put in place: the target of the third
// output becomes a folder after it was opened, so that renaming onto it fails.
class OutputGroupTest : public SideRunTest {};

TEST_F(OutputGroupTest, AFailureWhilePlacingPutsBackWhatWasPlaced) {
  WriteFile(Path("a.net"), "old a");
  WriteFile(Path("c.clu"), "old c");
  {
    OutputGroup group;
    group.Add(Path("a.net")).Write("new a");
    group.Add(Path("b.clu")).Write("new b");  // did not exist
    group.Add(Path("c.clu")).Write("new c");
    group.Add(Path("d.vec")).Write("new d");
    fs::create_directory(Path("d.vec"));
    WriteFile(Path("d.vec/inside"), "so that the folder is not empty");
    try {
      group.Commit();
      ADD_FAILURE() << "no error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.file(), Path("d.vec"));
      EXPECT_EQ(error.undo(), Undo::kComplete);
      const std::string text = messages::ErrorText(error);
      EXPECT_TRUE(text.ends_with(messages::kUndoComplete)) << text;
    }
  }
  EXPECT_EQ(Read("a.net"), "old a");
  EXPECT_EQ(Read("c.clu"), "old c");
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.net", "c.clu", "d.vec", "tmp"}));
}

TEST_F(OutputGroupTest, ACommittedGroupReplacesEveryFileAndKeepsNoCopy) {
  WriteFile(Path("a.net"), "old a");
#ifndef _WIN32
  fs::permissions(Path("a.net"), fs::perms(0640));
#endif
  {
    OutputGroup group;
    group.Add(Path("a.net")).Write("new a");
    group.Add(Path("b.clu")).Write("new b");
    group.Commit();
  }
  EXPECT_EQ(Read("a.net"), "new a");
  EXPECT_EQ(Read("b.clu"), "new b");
#ifndef _WIN32  // Windows files have no permission bits
  EXPECT_EQ(fs::status(Path("a.net")).permissions() & fs::perms::all, fs::perms(0640));
#endif
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.net", "b.clu", "tmp"}));

  // A group that is dropped before its commit leaves nothing.
  {
    OutputGroup group;
    group.Add(Path("a.net")).Write("newer a");
    group.Add(Path("e.clu")).Write("e");
  }
  EXPECT_EQ(Read("a.net"), "new a");
  EXPECT_EQ(Files(), (std::vector<std::string>{"a.net", "b.clu", "tmp"}));
}

}  // namespace
}  // namespace tabulink

namespace tabulink {
namespace {

class StringSink : public ByteSink {
 public:
  void Write(const char* data, size_t size) override { text.append(data, size); }
  std::string text;
};

// Side records of parts of the input, merged in input order through the dictionaries' maps, hold
// the values of one pass over the whole: each vertex the value of the row where it first appears.
TEST(SideRecordsMerge, PartsMergedInOrderKeepEachVertexsFirstValue) {
  SideOptions options;
  SideRequest classes;
  classes.name = "dept";
  classes.column = 3;
  classes.second_column = 3;
  SideRequest numbers;
  numbers.kind = SideKind::kVector;
  numbers.name = "w";
  numbers.column = 4;
  numbers.second_column = 4;
  options.requests = {classes, numbers};
  struct Row {
    std::string first, second, dept, w;
  };
  const std::vector<Row> rows = {{"Ann", "Bob", "X", "1"}, {"Bob", "Cy", "Y", "2.5"},
                                 {"Cy", "Dan", "Z", "3"},  {"Ann", "Eve", "Y", "4"},
                                 {"Eve", "Fay", "", "5"},  {"Gus", "Ann", "X", ""}};
  const auto number = [&](VertexDictionary& names, SideRecords& side, size_t begin, size_t end) {
    for (size_t r = begin; r < end; ++r) {
      const std::string_view values[] = {rows[r].dept, rows[r].w};
      const auto line = static_cast<int64_t>(r + 1);
      const uint32_t before = names.size();
      const uint32_t from = names.FindOrAdd(rows[r].first);
      if (from > before) side.NewVertex(false, from, false, values, line);
      const uint32_t seen = names.size();
      const uint32_t to = names.FindOrAdd(rows[r].second);
      if (to > seen) side.NewVertex(false, to, true, values, line);
    }
  };
  const auto written = [](const SideRecords& side, uint32_t count) {
    std::string text;
    for (size_t i = 0; i < 2; ++i) {
      StringSink sink;
      {
        BufferedWriter out(sink);
        PajekWriter pajek(out);
        side.WriteValues(i, pajek, count, 0);
        out.Flush();
      }
      text += sink.text;
    }
    return text;
  };
  VertexDictionary whole_names;
  SideRecords whole(options, false, "in.csv");
  number(whole_names, whole, 0, rows.size());

  VertexDictionary names;
  SideRecords merged(options, false, "in.csv");
  for (const auto& [begin, end] : {std::pair<size_t, size_t>{0, 2}, {2, 5}, {5, 6}}) {
    VertexDictionary part_names;
    SideRecords part(options, false, "in.csv");
    number(part_names, part, begin, end);
    merged.AddAll(part, names.AddAll(part_names), nullptr);
  }
  ASSERT_EQ(names.size(), whole_names.size());
  EXPECT_EQ(written(merged, names.size()), written(whole, whole_names.size()));
  EXPECT_EQ(written(whole, whole_names.size()),
            "*Vertices 7\r\n1\r\n1\r\n2\r\n3\r\n2\r\n0\r\n1\r\n"
            "*Vertices 7\r\n1\r\n1\r\n2.5\r\n3\r\n4\r\n5\r\n0\r\n");
}

}  // namespace
}  // namespace tabulink
