// SPDX-License-Identifier: MIT
#include "engine/conversion_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/messages.h"
#include "engine/run_error.h"
#include "tests/support/memory_source.h"
#include "tests/support/run_fakes.h"
#include "tests/support/run_folder.h"

namespace tabulink {
namespace {

namespace fs = std::filesystem;
using testing::FakeSettings;
using testing::ReadFile;
using testing::WriteFile;

// Records every feedback call as one line, in order.
class RecordingFeedback : public RunFeedback {
 public:
  // Each override hands its text to Add under a fixed kind word, and tests later ask Of() for that
  // same word. A changed word here breaks both the full event lists and the filtered ones.
  void AppendReportLine(std::string_view line) override { Add("report", line); }
  void SetStatusText(std::string_view text) override { Add("status", text); }
  void SetProgress(int percent) override { Add("progress", std::to_string(percent)); }
  void MessageBox(std::string_view text) override { Add("box", text); }
  void ErrorBox(std::string_view message) override { Add("error", message); }

  // Public so that tests can compare the whole sequence or clear it. Nothing here clears it
  // between runs, so a test that converts twice sees the events of both runs unless it empties the
  // list itself.
  std::vector<std::string> events;
  // Returns the texts of one kind in call order, without the prefix. The match includes the ": ",
  // and the same two characters are cut off with the kind: Of("progress") turns "progress: 12"
  // into "12".
  std::vector<std::string> Of(std::string_view kind) const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (e.starts_with(std::string(kind) + ": ")) out.push_back(e.substr(kind.size() + 2));
    }
    return out;
  }

 private:
  void Add(std::string_view kind, std::string_view text) {
    events.push_back(std::string(kind) + ": " + std::string(text));
  }
};

// Fixture for whole conversions in a folder of the test's own. The members below are the arguments
// of CreateNetwork; a test changes them, calls Run, and then looks at the outcome, the recorded
// events and the bytes of the output.
class ConversionRunTest : public testing::RunFolderTest {
 protected:
  ConversionRunTest() : RunFolderTest("tabulink-run-") {}

  void SetUp() override {
    RunFolderTest::SetUp();
    settings_.input = Path("in.txt");
    settings_.output = Path("out.net");
  }

  // Writes the table anew and converts with the members as they stand at that moment. Settings,
  // mode and recorded events carry over to the next call in the same test, so a second Run must
  // set back whatever it does not want.
  RunOutcome Run(std::string_view table) {
    WriteFile(settings_.input, table);
    return CreateNetwork(settings_, feedback_, mode_);
  }
  // Reads whatever stands at settings_.output, also after a failed run, which lets tests check
  // that earlier content survived.
  std::string Output() const { return ReadFile(settings_.output); }

  FakeSettings settings_;
  RecordingFeedback feedback_;
  // Tests that look at reports, status or progress switch to kWindow first, as a successful
  // command-line run records no event at all.
  RunMode mode_ = RunMode::kCommandLine;
};

// Ann and Rome both come back in the third row, so that row must find existing numbers. Bob enters
// before Rome but after Oslo, which makes the 1-mode and 2-mode numberings differ: Oslo is 2 in
// one and 3 in the other.
constexpr std::string_view kAnnTable = "Ann;Oslo;5\r\nBob;Rome;2\r\nAnn;Rome;7\r\n";

// Under the named-option rules the dictionaries fold a to z or compare names exactly, in both
// modes, for the batched pass and for the merging one; loops follow the same comparison.
TEST_F(ConversionRunTest, NamedRulesFoldNamesOrKeepEverySpelling) {
  // Rows 1 and 3 are loops only when case is ignored. The bytes C9 and E9 lie outside a to z, so
  // row 4 joins two different vertices even under folding.
  const std::string table = "Ann;ANN\nann;Bob\nBOB;bob\n\xC9mile;\xE9mile\nbob;ANN\n";
  // Builds vertex lines numbered from 1 in the order given, so a case states just its labels.
  const auto vertices = [](std::initializer_list<const char*> labels) {
    std::string text;
    int number = 0;
    for (const char* label : labels) {
      text += std::to_string(++number) + " \"" + label + "\"\r\n";
    }
    return text;
  };
  // Without folding the eight spellings are eight vertices. They are numbered row by row, the
  // first column's name before the second's.
  const std::string exact_labels =
      vertices({"Ann", "ANN", "ann", "Bob", "BOB", "bob", "\xC9mile", "\xE9mile"});
  // With folding and kCount, "ann;Bob" and "bob;ANN" are the same undirected edge, so they merge
  // into "1 2 2", and the loops stay as "1 1 1" and "2 2 1". The 2-mode cases run under kError and
  // still convert: there "Ann;ANN" joins a vertex of the first set to one of the second and is no
  // loop.
  const struct {
    bool fold;
    bool two_mode;
    LoopPolicy loops;
    DuplicatePolicy duplicates;
    std::string network;
    // Two in the first case, for "Ann;ANN" and "BOB;bob"; the same rows are ordinary edges when
    // names are compared exactly.
    int64_t dropped_loops;
  } cases[] = {
      {true, false, LoopPolicy::kDrop, DuplicatePolicy::kKeep,
       // A dropped loop makes no vertex: the first spelling is that of the second row.
       "*Vertices 4\r\n" + vertices({"ann", "Bob", "\xC9mile", "\xE9mile"}) +
           "*Edges\r\n1 2\r\n3 4\r\n2 1\r\n",
       2},
      {false, false, LoopPolicy::kDrop, DuplicatePolicy::kKeep,
       "*Vertices 8\r\n" + exact_labels + "*Edges\r\n1 2\r\n3 4\r\n5 6\r\n7 8\r\n6 2\r\n", 0},
      {true, false, LoopPolicy::kKeep, DuplicatePolicy::kCount,
       "*Vertices 4\r\n" + vertices({"Ann", "Bob", "\xC9mile", "\xE9mile"}) +
           "*Edges\r\n1 1 1\r\n1 2 2\r\n2 2 1\r\n3 4 1\r\n",
       0},
      {false, false, LoopPolicy::kKeep, DuplicatePolicy::kCount,
       "*Vertices 8\r\n" + exact_labels + "*Edges\r\n1 2 1\r\n3 4 1\r\n5 6 1\r\n7 8 1\r\n6 2 1\r\n",
       0},
      {true, true, LoopPolicy::kError, DuplicatePolicy::kKeep,
       "*Vertices 6 3\r\n" + vertices({"Ann", "BOB", "\xC9mile", "ANN", "Bob", "\xE9mile"}) +
           "*Edges\r\n1 4\r\n1 5\r\n2 5\r\n3 6\r\n2 4\r\n",
       0},
      {false, true, LoopPolicy::kError, DuplicatePolicy::kKeep,
       "*Vertices 9 5\r\n" +
           vertices({"Ann", "ann", "BOB", "\xC9mile", "bob", "ANN", "Bob", "bob", "\xE9mile"}) +
           "*Edges\r\n1 6\r\n2 7\r\n3 8\r\n4 9\r\n5 6\r\n",
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "fold " << c.fold << ", 2-mode " << c.two_mode
                                      << ", duplicates " << static_cast<int>(c.duplicates));
    // Options are filled in directly instead of going through settings_ and CreateNetwork, because
    // folding, loop and duplicate policies are chosen here one by one.
    RunOptions options;
    options.output_name = settings_.output;
    options.input_path = "in.txt";
    options.two_mode = c.two_mode;
    options.layout.separator = std::string(";");
    options.layout.quotes = QuoteRule::kCsv;
    // No value or side column is asked for, so the two name columns are all that the run needs
    // from a row.
    options.layout.max_fields = 2;
    options.rules.active = true;
    options.rules.trim = true;
    options.rules.sanitize = true;
    options.rules.fold = c.fold;
    options.rules.empty = EmptyPolicy::kError;
    options.rules.loops = c.loops;
    options.rules.duplicates = c.duplicates;
    testing::MemorySource bytes(table, 7);
    TableRequest request;
    request.path = options.input_path;
    request.separator = options.layout.separator;
    request.quotes = options.layout.quotes;
    OpenedTable input(request, bytes);
    const RunTotals totals = ConvertTable(input, options);
    EXPECT_EQ(Output(), c.network);
    EXPECT_EQ(totals.counts.dropped_loops, c.dropped_loops);
  }
}

// Rows from memory, as a source that is no text table delivers them: each row's cells with the
// line it stands for (here ten apart), copies that last until the next row.
class MemoryRows : public RowSource {
 public:
  explicit MemoryRows(std::vector<std::vector<std::string>> rows) : rows_(std::move(rows)) {}
  // Hands out views into rows_, which this object owns and does not change, so they stay valid for
  // as long as the object lives. Once the rows are used up, next_ stays at the end and further
  // calls return kEnd again.
  Row Next(Fields& fields) override {
    if (next_ == rows_.size()) return Row::kEnd;
    const std::vector<std::string>& cells = rows_[next_++];
    // Room must be asked for before the cells are written and SetCount called after. The array
    // counts from 0, whereas column numbers in the options count from 1.
    std::string_view* const out = fields.Room(cells.size());
    for (size_t k = 0; k < cells.size(); ++k) out[k] = cells[k];
    fields.SetCount(cells.size());
    in_buffer_ = false;
    row_line_ = static_cast<int64_t>(next_) * 10;
    // A row without cells is reported as blank, as an empty line of a text file would be.
    return cells.empty() ? Row::kBlank : Row::kFields;
  }

 private:
  std::vector<std::vector<std::string>> rows_;
  size_t next_ = 0;
};

// Runs one table twice, first as rows from memory and then as text, and demands the same bytes in
// the network and in the side file. A third run then fails on purpose and must leave the network
// alone.
TEST_F(ConversionRunTest, RowsFromAnotherSourceConvertThroughTheSameRun) {
  RunOptions options;
  options.output_name = settings_.output;
  options.input_path = "rows";
  options.format.value = ValueKind::kField;
  options.format.value_column = 3;
  options.rules.active = true;
  // The header is switched on here for the conversion and once more in the request for the opening
  // of the table.
  options.rules.header = true;
  options.rules.trim = true;
  options.rules.sanitize = true;
  options.rules.empty = EmptyPolicy::kError;
  options.rules.weights = WeightRule::kNumber;
  SideRequest dept;
  // The name becomes part of the file name: with the output out.net the classes go to
  // out.dept.clu.
  dept.name = "dept";
  dept.column = 4;
  options.side.requests.push_back(dept);
  // "Bob" and "bob" must become one vertex here although no fold rule is set, and the empty row
  // checks that blanks are passed over.
  const std::vector<std::vector<std::string>> rows = {{"from", "to", "w", "dept"},
                                                      {},
                                                      {"Ann", "Bob", "1.5", "X"},
                                                      {"bob", "Cy", "2", "Y"},
                                                      {"Cy", "Ann", "3", "X"}};
  TableRequest request;
  request.path = "rows";
  request.header = true;
  // MemoryRows gets a copy of the rows, because the original is compared with the header on the
  // next line. That comparison also shows that the header has been read before the conversion
  // starts.
  OpenedTable opened(request, std::make_unique<MemoryRows>(rows));
  EXPECT_EQ(opened.header(), rows.front());
  const RunTotals totals = ConvertTable(opened, options);
  // Five rows come from the source; the header and the blank one do not count.
  EXPECT_EQ(totals.counts.rows, 3);

  // The same table as text gives the same network and side file.
  const std::string network = Output();
  // Both files are read now, since the text run below writes to the same names.
  const std::string classes = ReadFile(Path("out.dept.clu"));
  testing::MemorySource bytes("from,to,w,dept\n\nAnn,Bob,1.5,X\nbob,Cy,2,Y\nCy,Ann,3,X\n");
  request.separator = std::string(",");
  request.quotes = QuoteRule::kCsv;
  OpenedTable text(request, bytes);
  // The text run takes its layout from the opened table, so the separator and quote rule are
  // stated once, in the request.
  options.layout = text.layout();
  ConvertTable(text, options);
  EXPECT_EQ(Output(), network);
  EXPECT_EQ(ReadFile(Path("out.dept.clu")), classes);
  EXPECT_EQ(network,
            "*Vertices 3\r\n1 \"Ann\"\r\n2 \"Bob\"\r\n3 \"Cy\"\r\n*Edges\r\n"
            "1 2 1.5\r\n2 3 2\r\n3 1 3\r\n");

  // Errors name the source's own lines.
  OpenedTable bad(request, std::make_unique<MemoryRows>(std::vector<std::vector<std::string>>{
                               {"from", "to", "w", "dept"}, {"Ann", "", "1", "X"}}));
  try {
    ConvertTable(bad, options);
    FAIL() << "an empty cell passed";
  } catch (const RunError& error) {
    EXPECT_EQ(error.line(), 20);
  }
  EXPECT_EQ(Output(), network) << "a failed run keeps the old output";
}

// Vertices come from a table of their own and the edges from text. The vertex table's first column
// holds the keys that the edge rows name, the second the labels, the third a number that goes to a
// vector file.
TEST_F(ConversionRunTest, AVertexTableFromAnotherSourceOfRowsNumbersTheVertices) {
  RunOptions options;
  options.output_name = settings_.output;
  options.input_path = "edges";
  options.layout.separator = std::string(",");
  options.layout.quotes = QuoteRule::kCsv;
  options.layout.max_fields = 2;
  options.rules.active = true;
  options.rules.header = true;
  options.rules.trim = true;
  options.rules.sanitize = true;
  options.rules.empty = EmptyPolicy::kError;
  // Index 0 links three things: this flag, the column description in tables[0] and the opened
  // table in sources.tables[0]. They have to be set together.
  options.vertices.active[0] = true;
  VertexColumns& columns = options.vertices.tables[0];
  columns.name = "sheet";
  columns.label = 2;
  SideRequest size;
  size.kind = SideKind::kVector;
  size.name = "size";
  // Counted in the vertex table, since the edge table has two columns only.
  size.column = 3;
  options.side.requests.push_back(size);
  TableRequest vertex_request;
  vertex_request.path = "sheet";
  vertex_request.header = true;
  const auto convert = [&](std::vector<std::vector<std::string>> vertex_rows) {
    OpenedTable vertices(vertex_request, std::make_unique<MemoryRows>(std::move(vertex_rows)));
    testing::MemorySource bytes("a,b\nann,cy\nCY,ann\n");
    TableRequest request;
    request.path = "edges";
    request.separator = std::string(",");
    request.quotes = QuoteRule::kCsv;
    OpenedTable edges(request, bytes);
    VertexSources sources;
    // A plain pointer to a local of this lambda, valid here because the conversion is finished
    // before the lambda returns.
    sources.tables[0] = &vertices;
    return ConvertTable(edges, options, nullptr, nullptr, sources);
  };
  // The table's rows come first, in their order, isolated ones too.
  const RunTotals totals = convert({{"key", "name", "size"},
                                    {"bo", "Bo \"B\"", "1.5"},
                                    {},
                                    {"Ann", "Ann A", "2"},
                                    {"cy", "", ""}});
  // No edge row names bo, so vertex 1 is the one without edges.
  EXPECT_EQ(totals.without_edges, 1u);
  // Double quotes inside a label turn into single ones, as the label itself is written between
  // double quotes. cy has an empty label cell and falls back to its key.
  EXPECT_EQ(Output(),
            "*Vertices 3\r\n1 \"Bo 'B'\"\r\n2 \"Ann A\"\r\n3 \"cy\"\r\n*Edges\r\n2 3\r\n3 2\r\n");
  // One value per vertex in vertex order; the empty size cell of cy gives 0, and the blank row
  // gives no line.
  EXPECT_EQ(ReadFile(Path("out.size.vec")), "*Vertices 3\r\n1.5\r\n2\r\n0\r\n");
  const std::string network = Output();

  // Errors name the vertex table and its own lines; the old output stays.
  const struct {
    std::vector<std::vector<std::string>> rows;
    int64_t line;
    std::string text;
  } errors[] = {
      {{{"key", "name", "size"}, {"ann", "", "1"}, {"ANN", "", "2"}},
       30,
       "key 'ANN' is given twice, on lines 20 and 30; a vertex table holds every vertex once"},
      {{{"key", "name", "size"}, {"ann", "", "x"}, {"cy", "", "2"}},
       20,
       "vector value 'x' in column 3 (size) is not a number"},
      // A name the table lacks is told at the edge table's line.
      {{{"key", "name", "size"}, {"ann", "", "1"}},
       2,
       "'cy' is not in the vertex table sheet; use --unknown=add to add such names or "
       "--unknown=drop to drop their rows"},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.text);
    try {
      convert(e.rows);
      FAIL() << "the run passed";
    } catch (const RunError& error) {
      EXPECT_EQ(error.line(), e.line);
      EXPECT_EQ(messages::ErrorText(error), e.text);
      EXPECT_EQ(error.file(), e.line == 2 ? "" : "sheet");
    }
    // The third error shows up only while edges are being read, and even then the network of the
    // good run is still in place.
    EXPECT_EQ(Output(), network);
  }
}

// Vertices are numbered as they appear, row by row: Ann 1, Oslo 2, Bob 3, Rome 4. The third row
// adds none and becomes "1 4 7".
TEST_F(ConversionRunTest, OneModeWorkedExample) {
  settings_.format.value = ValueKind::kField;
  settings_.format.value_column = 3;
  ASSERT_EQ(Run(kAnnTable), RunOutcome::kWritten);
  EXPECT_EQ(Output(),
            "*Vertices 4\r\n1 \"Ann\"\r\n2 \"Oslo\"\r\n3 \"Bob\"\r\n4 \"Rome\"\r\n*Edges\r\n"
            "1 2 5\r\n3 4 2\r\n1 4 7\r\n");
  EXPECT_TRUE(feedback_.events.empty()) << "command-line mode reports nothing on success";
  // The complete listing also proves that no temporary output stays behind; tmp belongs to the
  // folder in the other listings of these tests too.
  EXPECT_EQ(Files(), (std::vector<std::string>{"in.txt", "out.net", "tmp"}));
}

// The first column's names are numbered before any of the second's, so Oslo becomes 3 because Ann
// and Bob come first. The header gives all vertices and then the size of the first set, "4 2".
TEST_F(ConversionRunTest, TwoModeWorkedExample) {
  settings_.mode = 2;
  settings_.format.value = ValueKind::kField;
  settings_.format.value_column = 3;
  ASSERT_EQ(Run(kAnnTable), RunOutcome::kWritten);
  EXPECT_EQ(Output(),
            "*Vertices 4 2\r\n1 \"Ann\"\r\n2 \"Bob\"\r\n3 \"Oslo\"\r\n4 \"Rome\"\r\n*Edges\r\n"
            "1 3 5\r\n2 4 2\r\n1 4 7\r\n");
}

TEST_F(ConversionRunTest, WindowModeReportsEveryStep) {
  mode_ = RunMode::kWindow;
  settings_.undirected = false;
  ASSERT_EQ(Run("a;b\nA;B\n\nb;a\n"), RunOutcome::kWritten);
  // Reading fills the first half of the bar: four lines, the blank one included, give 12.5, 25,
  // 37.5 and 50, and the halves round to the even number, 12 and 38. Writing fills the rest: 2
  // vertices and 3 arcs are 5 lines, ten percent each.
  EXPECT_EQ(feedback_.events, (std::vector<std::string>{
                                  "report:  ",
                                  "status: Analyse file ...",
                                  "report: Creating 1-mode network...",
                                  "report: 4 lines in the text file",
                                  "status: Create network ...",
                                  "progress: 12",
                                  "progress: 25",
                                  "progress: 38",
                                  "progress: 50",
                                  "status: Save file ...",
                                  "report: 2 vertices created.",
                                  "progress: 60",
                                  "progress: 70",
                                  "progress: 80",
                                  "progress: 90",
                                  "progress: 100",
                                  "status: Ready",
                                  "progress: 100",
                                  "report: Finished.",
                                  "box: Finished!",
                                  "progress: 0",
                              }));
  // "A;B" finds the vertices of "a;b" and stays as a second "1 2", since duplicates are kept.
  // Directed output has the heading *Arcs.
  EXPECT_EQ(Output(), "*Vertices 2\r\n1 \"a\"\r\n2 \"b\"\r\n*Arcs\r\n1 2\r\n1 2\r\n2 1\r\n");
}

// A window run lists, after "Finished.", rows that other programs read otherwise: a quoted name
// that holds the separator (split by the quote rule) and values that are no number; the box
// counts them. The network is the one the command line writes from the same table.
TEST_F(ConversionRunTest, WindowRunWarnsOfQuotedSeparatorsAndValuesThatAreNoNumbers) {
  settings_.format.value = ValueKind::kField;
  settings_.format.value_column = 3;
  // In row 2 the quotes go before the split, so Bob slides into the value column and that row
  // earns two warnings. Rows 3 and 4 earn one each. A padded " 7 ", "1e3" and the empty value of
  // the last row pass without any.
  const std::string table =
      "Ann;Bob;1\n\"Lee; Ann\";Bob;2\nCy;Dan;N/A\nCy;Dan;0,5\n Eve ; Fay ; 7 \n"
      "\"Gil\";\"H\"\"al\";1e3\nIda;Jo;\n";
  ASSERT_EQ(Run(table), RunOutcome::kWritten);
  const std::string command_line = Output();
  mode_ = RunMode::kWindow;
  ASSERT_EQ(Run(table), RunOutcome::kWritten);
  EXPECT_EQ(Output(), command_line);
  std::vector<std::string> reports = feedback_.Of("report");
  const auto finished = std::find(reports.begin(), reports.end(), "Finished.");
  // Needed before finished + 1 below, which would be invalid if the line were not found.
  ASSERT_NE(finished, reports.end());
  EXPECT_EQ(std::vector<std::string>(finished + 1, reports.end()),
            (std::vector<std::string>{
                "Warning: Separator inside quotes! (row number 2: \"Lee; Ann\")",
                std::string(messages::kQuotedSeparatorHint),
                "Warning: Line value is not a number! (row number 2: Bob)",
                "Warning: Line value is not a number! (row number 3: N/A)",
                "Warning: Line value is not a number! (row number 4: 0,5)",
                std::string(messages::kValueNotANumberHint),
                "4 warnings.",
            }));
  // One box only, although two runs were made: the command-line run before it recorded nothing.
  EXPECT_EQ(feedback_.Of("box"), (std::vector<std::string>{"Finished with 4 warnings!"}));
  EXPECT_EQ(feedback_.events.back(), "progress: 0");

  // Ten rows of a kind are listed, the rest counted; row numbers count from the first row after
  // the lines ignored, as the Info lines do.
  feedback_.events.clear();
  // Without a value column the rows below can raise one kind of warning only.
  settings_.format = EdgeFormat();
  settings_.top_lines = 1;
  std::string quoted = "name;coauthor\n";
  // Thirteen rows against a list of ten leave three for the "more such rows" line.
  for (int row = 1; row <= 13; ++row) quoted += "\"Lee;" + std::to_string(row) + "\";Bob\n";
  ASSERT_EQ(Run(quoted), RunOutcome::kWritten);
  reports = feedback_.Of("report");
  // The end of the report is ten listed rows, the line for the rest, the hint and the total, 13
  // lines together. That puts row 1 at size - 13 and row 10 at size - 4.
  ASSERT_GE(reports.size(), 13u);
  EXPECT_EQ(reports[reports.size() - 13],
            "Warning: Separator inside quotes! (row number 1: \"Lee;1\")");
  EXPECT_EQ(reports[reports.size() - 4],
            "Warning: Separator inside quotes! (row number 10: \"Lee;10\")");
  EXPECT_EQ(std::vector<std::string>(reports.end() - 3, reports.end()),
            (std::vector<std::string>{"... and 3 more such rows",
                                      std::string(messages::kQuotedSeparatorHint),
                                      "13 warnings."}));
  EXPECT_EQ(feedback_.Of("box"), (std::vector<std::string>{"Finished with 13 warnings!"}));

  // The command line says nothing of them.
  feedback_.events.clear();
  mode_ = RunMode::kCommandLine;
  ASSERT_EQ(Run(quoted), RunOutcome::kWritten);
  EXPECT_TRUE(feedback_.events.empty());
}

TEST_F(ConversionRunTest, AssemblyProgressOfFourLines) {
  mode_ = RunMode::kWindow;
  settings_.mode = 2;
  ASSERT_EQ(Run("a;b\nc;b\n"), RunOutcome::kWritten);  // 2 + 1 vertices, 2 edges: 5 lines
  const std::vector<std::string> progress = feedback_.Of("progress");
  // Two rows give 25 and 50, and the five output lines go up by ten. The second 100 and the final
  // 0 belong to the end of the run, not to a line.
  EXPECT_EQ(progress,
            (std::vector<std::string>{"25", "50", "60", "70", "80", "90", "100", "100", "0"}));
  ASSERT_EQ(Run("a;b\na;b\na;b\n"), RunOutcome::kWritten);  // 2 vertices... 1 + 1 and 3 edges
  EXPECT_EQ(Output(), "*Vertices 2 1\r\n1 \"a\"\r\n2 \"b\"\r\n*Edges\r\n1 2\r\n1 2\r\n1 2\r\n");
  feedback_.events.clear();
  settings_.mode = 1;
  ASSERT_EQ(Run("a;b\na;b\n"), RunOutcome::kWritten);  // 2 vertices, 2 edges: 4 lines
  const std::vector<std::string> four = feedback_.Of("progress");
  // Four output lines share the second half at 12.5 each: 62.5 is shown as 62 and 87.5 as 88,
  // rounded to the even number.
  EXPECT_EQ(four, (std::vector<std::string>{"25", "50", "62", "75", "88", "100", "100", "0"}));
}

// The refusal depends on the mode: with the same default settings the command line turns empty
// cells into unknown vertices, as the next test shows.
TEST_F(ConversionRunTest, EmptyCellEndsAWindowRunWhenNotAllowed) {
  mode_ = RunMode::kWindow;
  WriteFile(settings_.output, "old content");
  ASSERT_EQ(Run("x;y\nu;v\n;Rome\nlast;row\n"), RunOutcome::kAborted);
  const std::vector<std::string> reports = feedback_.Of("report");
  ASSERT_GE(reports.size(), 2u);
  // Two blanks before Rome: one follows the colon, the other stands between the empty first cell
  // and the second.
  EXPECT_EQ(reports[reports.size() - 2],
            "Info: Dataset contains an empty cell! (row number 3:  Rome)");
  EXPECT_EQ(reports.back(), "-> No .net file created!");
  const std::vector<std::string> tail(feedback_.events.end() - 3, feedback_.events.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      "progress: 100",
                      "box: Error: Dataset contains an empty cell! (row number 3:  Rome)",
                      "status: Ready"}));
  EXPECT_EQ(Output(), "old content");
}

// In 1-mode the empty cells of both columns share one vertex, so the row ";" becomes the loop "2
// 2". In 2-mode each set has its own unknown name, and the same row becomes the edge "2 3".
TEST_F(ConversionRunTest, EmptyCellsBecomeUnknownVertices) {
  const std::string table = "a;\n;b\n;\n";
  ASSERT_EQ(Run(table), RunOutcome::kWritten);
  EXPECT_EQ(Output(),
            "*Vertices 3\r\n1 \"a\"\r\n2 \"***UNKNOWN***\"\r\n3 \"b\"\r\n*Edges\r\n"
            "1 2\r\n2 3\r\n2 2\r\n");
  settings_.mode = 2;
  ASSERT_EQ(Run(table), RunOutcome::kWritten);
  EXPECT_EQ(Output(),
            "*Vertices 4 2\r\n1 \"a\"\r\n2 \"***UNKNOWN1***\"\r\n3 \"***UNKNOWN2***\"\r\n"
            "4 \"b\"\r\n*Edges\r\n1 3\r\n2 4\r\n2 3\r\n");
}

// Both cells get the same replacement name before loops are looked for, so the row is reported
// twice. The empty cell is allowed and stays an Info line; the loop is what stops the run and
// fills the box.
TEST_F(ConversionRunTest, BothCellsEmptyIsAlsoALoopInWindowMode) {
  mode_ = RunMode::kWindow;
  settings_.empty_allowed = true;
  settings_.loops_allowed = false;
  ASSERT_EQ(Run("a;b\n;\n"), RunOutcome::kAborted);
  const std::vector<std::string> reports = feedback_.Of("report");
  EXPECT_EQ(std::vector<std::string>(reports.end() - 3, reports.end()),
            (std::vector<std::string>{
                "Info: Dataset contains an empty cell! (row number 2:  )",
                "Info: Dataset contains a loop! (row number 2: ***UNKNOWN*** ***UNKNOWN***)",
                "-> No .net file created!"}));
  EXPECT_EQ(feedback_.Of("box"),
            (std::vector<std::string>{
                "Error: Dataset contains a loop! (row number 2: ***UNKNOWN*** ***UNKNOWN***)"}));
  EXPECT_FALSE(fs::exists(settings_.output));
}

TEST_F(ConversionRunTest, LoopsAreComparedCaseSensitively) {
  mode_ = RunMode::kWindow;
  settings_.loops_allowed = false;
  // "ann" and "Ann" differ for the loop check, so the run goes on, but the dictionary folds them
  // into one vertex and the edge is written as "1 1".
  ASSERT_EQ(Run("ann;Ann\n"), RunOutcome::kWritten);
  EXPECT_EQ(Output(), "*Vertices 1\r\n1 \"ann\"\r\n*Edges\r\n1 1\r\n");

  settings_.mode = 2;  // in 2-mode the same name is two vertices, but still a loop row
  ASSERT_EQ(Run("x;y\nann;ann\n"), RunOutcome::kAborted);

  feedback_.events.clear();
  settings_.loops_allowed = true;
  ASSERT_EQ(Run("ann;ann\n"), RunOutcome::kWritten);
  // Index 3 is the first line after the three that open a window run: the blank one, the mode and
  // the line count. It holds because the events were cleared above.
  EXPECT_EQ(feedback_.Of("report")[3], "Info: Dataset contains a loop! (row number 1: ann ann)");
  EXPECT_EQ(Output(), "*Vertices 2 1\r\n1 \"ann\"\r\n2 \"ann\"\r\n*Edges\r\n1 2\r\n");
}

TEST_F(ConversionRunTest, EdgeRecordsCarryValueAndLineInformation) {
  mode_ = RunMode::kWindow;
  settings_.mode = 2;
  settings_.format.value = ValueKind::kField;
  settings_.format.value_column = 3;
  // Column, text before, text after. An empty or missing cell still gets both texts: "c;d;;;" and
  // "e;f" end in "[]", the separating blank and the two blanks of info2, and their missing value
  // is written as 0.
  settings_.format.info1 = {4, "[", "]"};
  settings_.format.info2 = {5, "", "  "};
  ASSERT_EQ(Run("a;b;0.5;x;y\nc;d;;;\ne;f\n"), RunOutcome::kWritten);
  EXPECT_EQ(Output(),
            "*Vertices 6 3\r\n1 \"a\"\r\n2 \"c\"\r\n3 \"e\"\r\n4 \"b\"\r\n5 \"d\"\r\n6 \"f\"\r\n"
            "*Edges\r\n1 4 0.5 [x] y  \r\n2 5 0 []   \r\n3 6 0 []   \r\n");

  settings_.format = EdgeFormat{};
  settings_.format.value = ValueKind::kConstantOne;
  ASSERT_EQ(Run("a;b\n"), RunOutcome::kWritten);
  EXPECT_EQ(Output(), "*Vertices 2 1\r\n1 \"a\"\r\n2 \"b\"\r\n*Edges\r\n1 2 1\r\n");
}

// "b" and " b" stay two vertices because the blank counts. Single quotes are removed wherever they
// stand, so the inner one of 'O'Brien' goes as well.
TEST_F(ConversionRunTest, CellsAreNotTrimmedAndQuotesAreRemoved) {
  settings_.separator = std::string(",");
  ASSERT_EQ(Run("a,b\na, b\n\"New York\",'O'Brien'\n"), RunOutcome::kWritten);
  EXPECT_EQ(Output(),
            "*Vertices 5\r\n1 \"a\"\r\n2 \"b\"\r\n3 \" b\"\r\n4 \"New York\"\r\n5 \"OBrien\"\r\n"
            "*Edges\r\n1 2\r\n1 3\r\n4 5\r\n");
}

TEST_F(ConversionRunTest, BlankRowsCountInRowNumbers) {
  mode_ = RunMode::kWindow;
  settings_.top_lines = 1;
  // Counting starts after the ignored header: the empty line is row 1, the blank and tab row 2,
  // the quotes row 3. The quotes keep row 3 from being blank, but once they are removed both of
  // its cells are empty.
  ASSERT_EQ(Run("header;line\n\n \t\n''\n"), RunOutcome::kAborted);
  EXPECT_EQ(feedback_.Of("box"),
            (std::vector<std::string>{"Error: Dataset contains an empty cell! (row number 3:  )"}));
}

TEST_F(ConversionRunTest, ColumnsThatARowLacksReadEmpty) {
  // The first row has 201 empty cells, so columns 3 and 101 exist there and are empty, while "a;b"
  // lacks them. The others are below 1 or beyond both rows, the last one even beyond 32 bits. All
  // must give the same network.
  for (int64_t column :
       {int64_t{0}, int64_t{-1}, int64_t{3}, int64_t{101}, int64_t{10001}, int64_t{1} << 40}) {
    SCOPED_TRACE(column);
    settings_.second = column;
    ASSERT_EQ(Run(std::string(200, ';') + "\na;b\n"), RunOutcome::kWritten);
    EXPECT_EQ(Output(),
              "*Vertices 2\r\n1 \"***UNKNOWN***\"\r\n2 \"a\"\r\n*Edges\r\n1 1\r\n2 1\r\n");
  }
}

TEST_F(ConversionRunTest, MoreTopLinesThanTheFileHoldsGiveAnEmptyNetwork) {
  settings_.top_lines = 50;
  ASSERT_EQ(Run("a;b\n"), RunOutcome::kWritten);
  EXPECT_EQ(Output(), "*Vertices 0\r\n*Edges\r\n");
  settings_.mode = 2;
  ASSERT_EQ(Run("a;b\n"), RunOutcome::kWritten);
  EXPECT_EQ(Output(), "*Vertices 0 0\r\n*Edges\r\n");
}

// A failed check gives kCheckFailed and one box in both modes, and the folder has to look
// afterwards as it did before.
TEST_F(ConversionRunTest, ChecksStopTheRunBeforeAnythingIsCreated) {
  struct Case {
    const char* name;
    std::string input;
    std::string output;
    std::string separator;
    std::string text;
  };
  const std::string existing = (dir_ / "in.txt").string();
  const Case cases[] = {
      {"missing input", (dir_ / "nope.txt").string(), "x.net", ";",
       "Error: Input file does not exist!"},
      {"input is a folder", dir_.string(), "x.net", ";", "Error: Input file does not exist!"},
      {"blank output", existing, " \t ", ";", "Error: No output file selected!"},
      {"no separator", existing, (dir_ / "x.net").string(), "", "Error: No seperator selected!"},
      {"output is the input", existing, " " + existing, ";",
       "Error: The output file is the input file!"},
  };
  WriteFile(existing, "a;b\n");
  for (bool window : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (window ? " (window)" : ""));
      mode_ = window ? RunMode::kWindow : RunMode::kCommandLine;
      feedback_.events.clear();
      settings_.input = c.input;
      settings_.output = c.output;
      settings_.separator = c.separator;
      // Called directly, because Run would first write a table to the input path, which here may
      // be a folder or a file that must not exist.
      EXPECT_EQ(CreateNetwork(settings_, feedback_, mode_), RunOutcome::kCheckFailed);
      EXPECT_EQ(feedback_.Of("box"), std::vector<std::string>{c.text});
      if (window) {
        EXPECT_EQ(feedback_.Of("report").back(), c.text);
        EXPECT_EQ(feedback_.Of("status"), std::vector<std::string>{"Analyse file ..."});
      } else {
        EXPECT_TRUE(feedback_.Of("report").empty());
      }
      EXPECT_EQ(Files(), (std::vector<std::string>{"in.txt", "tmp"}));
      EXPECT_EQ(ReadFile(existing), "a;b\n");
    }
  }
}

TEST_F(ConversionRunTest, InputAndOutputNamesAreTrimmedWhenOpened) {
  WriteFile(settings_.input, "a;b\n");
  settings_.output = "  " + settings_.output + "\t";
  ASSERT_EQ(CreateNetwork(settings_, feedback_, mode_), RunOutcome::kWritten);
  // Read through dir_, as settings_.output now carries the blanks and the tab and is not the name
  // on disk.
  EXPECT_EQ(ReadFile(dir_ / "out.net"), "*Vertices 2\r\n1 \"a\"\r\n2 \"b\"\r\n*Edges\r\n1 2\r\n");
}

// Four ways for an output to fail: no such folder, a folder in its place, a file without write
// permission, and a device on which writing ends with "no space left". All must surface as
// RunError.
TEST_F(ConversionRunTest, AFailedOutputLeavesTheOldFileAndNoTemporaryFile) {
  WriteFile(settings_.input, "a;b\n");
  fs::create_directory(dir_ / "folder");
  WriteFile(dir_ / "readonly.net", "keep me");
  fs::permissions(dir_ / "readonly.net", fs::perms::owner_read | fs::perms::group_read);
  const struct {
    fs::path output;
    const char* message;
  } cases[] = {
      {dir_ / "missing" / "out.net", "File not found"},
      {dir_ / "folder", "File access denied"},
      {dir_ / "readonly.net", "File access denied"},
      {"/dev/full", "Disk full (/dev/full)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    settings_.output = c.output.string();
    try {
      CreateNetwork(settings_, feedback_, mode_);
      // Unlike FAIL(), this does not leave the test, so the other outputs are still tried.
      ADD_FAILURE() << "no error";
    } catch (const RunError& error) {
      EXPECT_TRUE(messages::ErrorText(error).starts_with(c.message)) << messages::ErrorText(error);
    }
  }
  EXPECT_EQ(ReadFile(dir_ / "readonly.net"), "keep me");
  EXPECT_EQ(Files(), (std::vector<std::string>{"folder", "in.txt", "readonly.net", "tmp"}));
  // Windows removes no read-only file, not even with the folder.
  fs::permissions(dir_ / "readonly.net", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(ConversionRunTest, AReplacedOutputKeepsItsPermissions) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows files have no permission bits";
#endif
  WriteFile(settings_.output, "old");
  // Owner-only access is narrower than what a new file usually gets, so a run that put a fresh
  // file in place without carrying the old bits over would show up below.
  fs::permissions(settings_.output, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(Run("a;b\n"), RunOutcome::kWritten);
  EXPECT_EQ(fs::status(settings_.output).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Output(), "*Vertices 2\r\n1 \"a\"\r\n2 \"b\"\r\n*Edges\r\n1 2\r\n");
}

}  // namespace
}  // namespace tabulink
