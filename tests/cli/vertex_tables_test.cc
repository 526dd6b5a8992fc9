// SPDX-License-Identifier: MIT
// Vertex tables and relations end to end: a nodes table joined to an edges table by name, the
// numbering, the policies for names the table lacks, labels, coordinates, side files from the
// vertex rows, and multi-relational or split networks; every refusal writes nothing.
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

// The layout graph tools export: a nodes table keyed by an id, and an edges table.
constexpr char kNodes[] =
    "Id,Label,group,x,y\r\n"
    "1,Ann Lee,Physics,10,20\r\n"
    "2,Bob Stone,Maths,30,40\r\n"
    "3,Carla Diaz,Physics,50,0\r\n"
    "4,Dev Patel,Chemistry,20,10\r\n"
    "5,Eve Kim,Maths,0,30\r\n";
// Vertex 5 is in no row, so it is the one vertex without edges in the runs that join the two
// tables. The replies row stands between cites rows, which shows whether edges are gathered by
// relation or left in row order.
constexpr char kEdges[] =
    "Source,Target,Weight,Type\r\n"
    "1,2,3,cites\r\n"
    "2,3,1,replies\r\n"
    "1,3,2,cites\r\n"
    "4,1,1,cites\r\n";
// The vertex lines of the five nodes with their labels and scaled coordinates.
constexpr char kVertexLines[] =
    "*Vertices 5\r\n"
    "1 \"Ann Lee\" 0.2000 0.5000 0.5000\r\n"
    "2 \"Bob Stone\" 0.6000 1.0000 0.5000\r\n"
    "3 \"Carla Diaz\" 1.0000 0.0000 0.5000\r\n"
    "4 \"Dev Patel\" 0.4000 0.2500 0.5000\r\n"
    "5 \"Eve Kim\" 0.0000 0.7500 0.5000\r\n";

// Every test starts with nodes.csv and edges.csv in the work folder and adds tables of its own
// beside them. Expected messages are whole texts, so a change of wording in the program has to be
// made here too.
class VertexTablesTest : public tabulink::testing::ProgramTest {
 protected:
  VertexTablesTest() : ProgramTest("tabulink-vertices-") {}

  // The override hides the base's SetUp, which must therefore be called by name. It goes first,
  // before anything is written under work_.
  void SetUp() override {
    ProgramTest::SetUp();
    // These two files stand in the folder of every test, also of those that read other tables. A
    // check of the whole folder with Files() has to list both.
    WriteFile(work_ / "nodes.csv", kNodes);
    WriteFile(work_ / "edges.csv", kEdges);
  }
  // The second and third arguments are the same for every run here, so a test states just its
  // command line and looks at the status, out and err it gets back.
  Result Run(const std::vector<std::string>& args) { return RunProgram(args, {}, false); }
};

TEST_F(VertexTablesTest, NodesAndEdgesBecomeOneMultiRelationalNetwork) {
  // Columns are picked by their header names. No --key is given, and the names in edges.csv are
  // matched against the table's first column, Id.
  const Result r =
      Run({"edges.csv", "-o", "net.net", "-w", "Weight", "--vertices", "nodes.csv", "--label",
           "Label", "--partition", "group", "--x", "x", "--y", "y", "--relation", "Type"});
  // An assertion, not an expectation: the files read below make no sense after a failed run, and
  // the program's message is printed to tell why.
  ASSERT_EQ(r.status, 0) << r.err;
  // The summary comes on the error stream. Its wrote part names the partition file, which the
  // program named itself, and not net.net, which the command line gave.
  EXPECT_EQ(r.err,
            "tabulink: 5 vertices, 4 edges from 4 rows (delimiter ',' detected); 1 vertex without "
            "edges; relations: 1 cites, 2 replies; partition group: 1 Physics, 2 Maths, 3 "
            "Chemistry; wrote "
            "net.group.clu\n");
  // x runs from 0 to 50 and y from 0 to 40, so vertex 1 at 10,20 becomes 0.2000 0.5000; with no
  // --z the third number is 0.5000. The cites edges stand together although a replies row came
  // between them, and relations are numbered by first appearance.
  EXPECT_EQ(ReadFile(work_ / "net.net"), std::string(kVertexLines) +
                                             "*Edges :1 \"cites\"\r\n1 2 3\r\n1 3 2\r\n4 1 1\r\n"
                                             "*Edges :2 \"replies\"\r\n2 3 1\r\n");
  // Classes are numbered as they first appear down the table: Physics 1, Maths 2, Chemistry 3. The
  // five rows thus give 1, 2, 1, 3, 2, a line for each vertex, with or without edges.
  EXPECT_EQ(ReadFile(work_ / "net.group.clu"), "*Vertices 5\r\n1\r\n2\r\n1\r\n3\r\n2\r\n");
}

// The same edges go through all three policies. With drop, a row goes if either name is missing:
// 7,1 and 8,9 and 7,3 fall, leaving 1,2 and vertices 3, 4 and 5 without edges. With add, 7, 8 and
// 9 become vertices 6, 7 and 8, so 7,3 is written as 6 3.
TEST_F(VertexTablesTest, NumberingPoliciesAndLabels) {
  // Names 7, 8 and 9 are not in the table; 4 and 5 have no edge.
  WriteFile(work_ / "e.csv", "Source,Target\n1,2\n7,1\n8,9\n7,3\n");
  // Without --label a vertex shows its key, here the same digits as its number. The labelled text
  // below is expected both for --label Label and for --label 2, which picks the column by its
  // position.
  const std::string keyed =
      "*Vertices 5\r\n1 \"1\"\r\n2 \"2\"\r\n3 \"3\"\r\n4 \"4\"\r\n5 \"5\"\r\n";
  const std::string labelled =
      "*Vertices 5\r\n1 \"Ann Lee\"\r\n2 \"Bob Stone\"\r\n3 \"Carla Diaz\"\r\n4 \"Dev Patel\"\r\n"
      "5 \"Eve Kim\"\r\n";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string network;  // empty: none written
    std::string err;
  } cases[] = {
      // Isolated vertices stay, numbered by the table's rows; labels default to the key.
      {{"edges.csv", "--vertices", "nodes.csv"},
       0,
       keyed + "*Edges\r\n1 2\r\n2 3\r\n1 3\r\n4 1\r\n",
       "tabulink: 5 vertices, 4 edges from 4 rows (delimiter ',' detected); 1 vertex without "
       "edges\n"},
      // Without isolated vertices: every key has an edge.
      {{"e.csv", "--vertices", "nodes.csv", "--unknown", "drop", "--label", "2"},
       0,
       labelled + "*Edges\r\n1 2\r\n",
       "tabulink: 5 vertices, 1 edge from 4 rows (delimiter ',' detected); 3 dropped (3 not in the "
       "vertex table); 3 "
       "vertices without edges\n"},
      // Added names come after the table's vertices, in order of first appearance.
      {{"e.csv", "--vertices", "nodes.csv", "--unknown=add", "--label", "Label"},
       0,
       "*Vertices 8\r\n1 \"Ann Lee\"\r\n2 \"Bob Stone\"\r\n3 \"Carla Diaz\"\r\n4 \"Dev Patel\"\r\n"
       "5 \"Eve Kim\"\r\n6 \"7\"\r\n7 \"8\"\r\n8 \"9\"\r\n*Edges\r\n1 2\r\n6 1\r\n7 8\r\n6 3\r\n",
       "tabulink: 8 vertices, 4 edges from 4 rows (delimiter ',' detected); 2 vertices without "
       "edges\n"},
      // The default refuses the first missing name at its line and counts the others.
      {{"e.csv", "--vertices", "nodes.csv"},
       1,
       "",
       "tabulink: e.csv:3: '7' is not in the vertex table nodes.csv (nor are 2 more names); use "
       "--unknown=add to add such names or --unknown=drop to drop their rows\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    std::vector<std::string> args = c.args;
    // The output goes after the case's own words, so the trace above ends with the option that
    // sets the case apart.
    args.insert(args.end(), {"-o", "out.net"});
    // Without this the network of the case before would still be there, and the check that a
    // refusal wrote nothing would fail.
    fs::remove(work_ / "out.net");
    const Result r = Run(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    if (c.network.empty()) {
      EXPECT_FALSE(fs::exists(work_ / "out.net"));
    } else {
      EXPECT_EQ(ReadFile(work_ / "out.net"), c.network);
    }
  }
}

TEST_F(VertexTablesTest, KeysMatchAsNamesDoAndAreGivenOnce) {
  // Keys are trimmed and folded as the edge names are: " ann " is Ann.
  WriteFile(work_ / "people.csv", "name;dept\n ann ;Phys\nBOB;Math\n");
  // This table has commas and people.csv semicolons, so each file's delimiter must be detected on
  // its own.
  WriteFile(work_ / "links.csv", "a,b\nAnn,bob\n");
  // The labels come from the vertex table's spelling, trimmed but in their own case: BOB stays BOB
  // though the edge says bob, and ann stays ann though the edge says Ann.
  Result r = Run({"links.csv", "-o", "out.net", "--vertices", "people.csv", "-q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(work_ / "out.net"),
            "*Vertices 2\r\n1 \"ann\"\r\n2 \"BOB\"\r\n*Edges\r\n1 2\r\n");

  WriteFile(work_ / "twice.csv", "name\nann\nbob\n\nANN\n");
  r = Run({"links.csv", "-o", "out.net", "--vertices", "twice.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tabulink: twice.csv:5: key 'ANN' is given twice, on lines 2 and 5; a vertex table "
            "holds every vertex once\n");
  WriteFile(work_ / "nokey.csv", "name,dept\nann,x\n,y\n");
  // A fresh output name, since out.net is left from the first run; only so does the missing file
  // show that the refusal wrote nothing.
  r = Run({"links.csv", "-o", "new.net", "--vertices", "nokey.csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tabulink: nokey.csv:3: empty key in column 1 (name); every row of a vertex table "
            "needs a key\n");
  EXPECT_FALSE(fs::exists(work_ / "new.net"));
}

TEST_F(VertexTablesTest, LabelsGivenTwiceAreWarnedOf) {
  // Each vertex keeps its number; the warning tells of the first pair and counts the others, with
  // -q too, since it is no summary.
  WriteFile(work_ / "n.csv", "Id,Label\n1,Ann Lee\n2,Bob\n3,Ann Lee\n4,Bob\n");
  WriteFile(work_ / "e.csv", "Source,Target\n1,2\n3,4\n");
  // The status stays 0 and the network is written in full: repeated labels are not refused as
  // repeated keys are.
  Result r = Run({"e.csv", "-o", "out.net", "-q", "--vertices", "n.csv", "--label", "Label"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "tabulink: n.csv:4: warning: vertices 1 and 3 are both labelled 'Ann Lee' (lines 2 and "
            "4; 1 more vertex repeats a label); programs that read vertices by label (networkx) "
            "merge them\n");
  EXPECT_EQ(ReadFile(work_ / "out.net"),
            "*Vertices 4\r\n1 \"Ann Lee\"\r\n2 \"Bob\"\r\n3 \"Ann Lee\"\r\n4 \"Bob\"\r\n"
            "*Edges\r\n1 2\r\n3 4\r\n");
  // A name added from the edges that is another vertex's label: the label is a key mistaken.
  WriteFile(work_ / "n.csv", "Id,Label\n1,Ann Lee\n2,Bob\n");
  // Ann Lee is no key of the table, so --unknown=add makes it vertex 3, labelled with its own
  // name, which is already the label of vertex 1. The two come from different files, so the
  // message gives a file with each line.
  WriteFile(work_ / "e.csv", "Source,Target\n1,2\n2,Ann Lee\n");
  r = Run({"e.csv", "-o", "out.net", "--vertices", "n.csv", "--label", "Label", "--unknown=add"});
  EXPECT_EQ(r.status, 0);
  // Without -q the summary follows the warning on the same stream, and both are compared as one
  // text in that order.
  EXPECT_EQ(r.err,
            "tabulink: e.csv:3: warning: vertices 1 and 3 are both labelled 'Ann Lee' (n.csv:2 and "
            "e.csv:3); programs that read vertices by label (networkx) merge them\n"
            "tabulink: 3 vertices, 2 edges from 2 rows (delimiter ',' detected)\n");
}

TEST_F(VertexTablesTest, VertexTablesAreReadByTheEdgeTablesRules) {
  WriteFile(work_ / "e.csv", "a,b\n1,2\n");
  // FC is the u with umlaut in cp1252, and alone it is not valid UTF-8. The escape ends before the
  // l, which is no hex digit; a name going on with a letter from a to f would need the literal
  // split in two.
  WriteFile(work_ / "ansi.csv", "id;name\n1;M\xFCller\n2;Ann\n");
  // The unquoted comma in Lee, Ann gives that row three fields against two in the header and in
  // Bob's row. So detection fails, a given delimiter gets as far as the row's own refusal, and
  // --ragged takes Lee and leaves the rest.
  WriteFile(work_ / "ragged.csv", "id,name\n1,Lee, Ann\n2,Bob\n");
  const struct {
    std::vector<std::string> extra;
    int status;
    // The status decides which it is: the network when 0, else the whole of the error output.
    std::string result;  // the network, or the message
  } cases[] = {
      // An encoding is never guessed; the advice names the vertex table's own options.
      {{"--vertices", "ansi.csv"},
       1,
       "tabulink: ansi.csv:2: not UTF-8: byte FC here is no UTF-8 character; for a table saved as "
       "Windows \"ANSI\" (Excel's CSV) use --vertex-encoding cp1252, for ISO 8859-1 "
       "--vertex-encoding latin1\n"},
      {{"--vertices", "ansi.csv", "--vertex-encoding", "cp1252"},
       0,
       "*Vertices 2\r\n1 \"M\xC3\xBCller\"\r\n2 \"Ann\"\r\n*Edges\r\n1 2\r\n"},
      {{"--vertices", "ragged.csv"},
       1,
       "tabulink: ragged.csv: cannot detect the delimiter: none of comma, semicolon, tab and pipe "
       "splits the first rows into the same number of fields; use --vertex-delimiter\n"},
      {{"--vertices", "ragged.csv", "--vertex-delimiter", "comma"},
       1,
       "tabulink: ragged.csv:2: this row has 3 fields, the header 2 (a cell with the delimiter in "
       "it, unquoted?); quote such cells, or give --ragged to read every row by its first "
       "fields\n"},
      {{"--vertices", "ragged.csv", "--vertex-delimiter", "comma", "--ragged"},
       0,
       "*Vertices 2\r\n1 \"Lee\"\r\n2 \"Bob\"\r\n*Edges\r\n1 2\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra.back());
    // The options all cases share. Both vertex tables have a column called name, so one --label
    // serves for either.
    std::vector<std::string> args = {"e.csv", "-o", "out.net", "-q", "--label", "name"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    // The cases take turns at success and refusal on one output name, so each must start without
    // the file.
    fs::remove(work_ / "out.net");
    const Result r = Run(args);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 0) {
      EXPECT_EQ(ReadFile(work_ / "out.net"), c.result);
    } else {
      EXPECT_EQ(r.err, c.result);
      EXPECT_FALSE(fs::exists(work_ / "out.net"));
    }
  }
}

TEST_F(VertexTablesTest, TwoModeWithTwoVertexTables) {
  // cid here and G3 in the next table have no edge. Both must stay in the network, which shows
  // that the sets are numbered from the tables and not from the edges.
  WriteFile(work_ / "people.csv", "name,dept\nann,Phys\nbob,Math\ncid,Chem\n");
  WriteFile(work_ / "groups.csv",
            "gid;title;kind\nG1;Group one;club\nG2;Group two;team\nG3;Empty;club\n");
  WriteFile(work_ / "m.csv", "who,grp\nAnn,G1\nbob,G1\nAnn,G2\n");
  // Each pair gives the first table's column, then the second's. --key is needed for no more than
  // to show the pair form: name and gid are the first columns anyway.
  const Result r =
      Run({"m.csv", "-o", "m.net", "--two-mode", "--vertices", "people.csv", "--vertices2",
           "groups.csv", "--key", "name,gid", "--label", "name,title", "--partition", "dept,kind"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The heading gives 6 vertices, of which the first 3 are people; groups go on from 4 in their
  // table's order. So Ann,G2 becomes 1 5. The partition numbers its classes on through both tables
  // too: Phys 1, Math 2, Chem 3, club 4, team 5, and it is named after the first column, dept.
  EXPECT_EQ(ReadFile(work_ / "m.net"),
            "*Vertices 6 3\r\n1 \"ann\"\r\n2 \"bob\"\r\n3 \"cid\"\r\n4 \"Group one\"\r\n"
            "5 \"Group two\"\r\n6 \"Empty\"\r\n*Edges\r\n1 4\r\n2 4\r\n1 5\r\n");
  // One partition over both sets: COL from the first table, COL2 from the second.
  EXPECT_EQ(ReadFile(work_ / "m.dept.clu"), "*Vertices 6\r\n1\r\n2\r\n3\r\n4\r\n5\r\n4\r\n");
  // COL alone names a column of both tables.
  const Result one = Run({"m.csv", "-o", "x.net", "--two-mode", "--vertices", "people.csv",
                          "--vertices2", "groups.csv", "--key", "name,gid", "--label", "dept"});
  // dept is a column of people.csv but not of groups.csv, so the refusal lists the columns of the
  // second table. An unknown column counts as wrong usage, with status 2 and the hint to --help.
  EXPECT_EQ(one.status, 2);
  EXPECT_EQ(
      one.err,
      "tabulink: unknown column 'dept' for '--label'\nThe columns are:\n  1  gid\n  2  title\n"
      "  3  kind\n(in the --vertices2 table groups.csv; COL,COL2 names a column of each "
      "table)\nTry 'tabulink --help' for more information.\n");
}

TEST_F(VertexTablesTest, CoordinatesScaledUnscaledAndMissing) {
  // x runs from -2 to 2, y is 5 throughout and z runs from 1 to 3. So c at 0,5,2 lies in the
  // middle of every axis, and d has empty cells only.
  WriteFile(work_ / "xyz.csv", "id,x,y,z\na,-2,5,1\nb,2,5,3\nc,0,5,2\nd,,,\n");
  WriteFile(work_ / "abc.csv", "s,t\na,b\nb,c\n");
  const struct {
    std::vector<std::string> extra;
    int status;
    // With --no-scale, d still gets 0.5000 0.5000, while the others keep their cells as written
    // and no z is added. With {z} appended, d's empty cell leaves a blank at the end of its line.
    std::string vertices;  // the vertex lines, or the message
  } cases[] = {
      // d has no coordinates while the others have.
      {{"--x", "x", "--y", "y"},
       1,
       "tabulink: xyz.csv:5: vertex 'd' has no coordinates, while other vertices have them; "
       "give them or use --missing-xy=center\n"},
      // One axis's single value is the middle; the plane's z is 0.5.
      {{"--x", "x", "--y", "y", "--missing-xy", "center"},
       0,
       "1 \"a\" 0.0000 0.5000 0.5000\r\n2 \"b\" 1.0000 0.5000 0.5000\r\n"
       "3 \"c\" 0.5000 0.5000 0.5000\r\n4 \"d\" 0.5000 0.5000 0.5000\r\n"},
      {{"--x", "x", "--y", "y", "--z", "z", "--missing-xy", "center"},
       0,
       "1 \"a\" 0.0000 0.5000 0.0000\r\n2 \"b\" 1.0000 0.5000 1.0000\r\n"
       "3 \"c\" 0.5000 0.5000 0.5000\r\n4 \"d\" 0.5000 0.5000 0.5000\r\n"},
      // Unscaled: the numbers as written.
      {{"--x", "x", "--y", "y", "--no-scale", "--missing-xy", "center"},
       0,
       "1 \"a\" -2 5\r\n2 \"b\" 2 5\r\n3 \"c\" 0 5\r\n4 \"d\" 0.5000 0.5000\r\n"},
      // With shape and colour words from the table after them (d's empty one kept).
      {{"--x", "x", "--y", "y", "--missing-xy", "center", "--empty=keep", "--vertex-append",
        "ellipse ic {z}"},
       0,
       "1 \"a\" 0.0000 0.5000 0.5000 ellipse ic 1\r\n2 \"b\" 1.0000 0.5000 0.5000 ellipse ic 3\r\n"
       "3 \"c\" 0.5000 0.5000 0.5000 ellipse ic 2\r\n4 \"d\" 0.5000 0.5000 0.5000 ellipse ic \r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra.back());
    std::vector<std::string> args = {"abc.csv", "-o", "xyz.net", "-q", "--vertices", "xyz.csv"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    fs::remove(work_ / "xyz.net");
    const Result r = Run(args);
    EXPECT_EQ(r.status, c.status);
    // A refusal is compared by its message and has no network to read, so the loop goes on to the
    // next case.
    if (c.status != 0) {
      EXPECT_EQ(r.err, c.vertices);
      EXPECT_FALSE(fs::exists(work_ / "xyz.net"));
      continue;
    }
    // The edges are a-b and b-c in every case; only the vertex lines change with the options.
    EXPECT_EQ(ReadFile(work_ / "xyz.net"),
              "*Vertices 4\r\n" + c.vertices + "*Edges\r\n1 2\r\n2 3\r\n");
  }
  WriteFile(work_ / "bad.csv", "id,x,y\na,1,2\nb,N/A,3\nc,4,\n");
  Result r = Run({"abc.csv", "-o", "xyz.net", "--vertices", "bad.csv", "--x", "x", "--y", "y"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tabulink: bad.csv:3: coordinate 'N/A' in column 2 (x) is not a number\n");
  // With b mended, the run gets to c, which has an x but no y. Such a vertex is refused as
  // incomplete, not treated as one without coordinates.
  WriteFile(work_ / "bad.csv", "id,x,y\na,1,2\nb,2,3\nc,4,\n");
  r = Run({"abc.csv", "-o", "xyz.net", "--vertices", "bad.csv", "--x", "x", "--y", "y"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "tabulink: bad.csv:4: coordinate in column 2 (x) but none in column 3 (y); a vertex "
            "has all its coordinates or none\n");
}

// Scaling must hold where plain arithmetic on doubles would not: 1.7e308 less -1.7e308 is 3.4e308,
// beyond the largest double of about 1.8e308, and would become infinity. Yet 0 must come out as
// 0.5000 between them. In the second case c's x is half the largest double, three quarters of the
// way along: 0.7500.
TEST_F(VertexTablesTest, CoordinatesAtTheEndsOfTheRange) {
  WriteFile(work_ / "abc.csv", "s,t\na,b\nb,c\n");
  const struct {
    // Each string holds two cells with their comma and goes into the row as it stands.
    std::vector<std::string> xy;  // the x and y cells of vertices a, b and c
    std::vector<std::string> extra;
    // Three entries mean success, one for each vertex; a single entry means a refusal. The loop
    // tells the two apart by the size alone.
    std::vector<std::string> written;  // their coordinates, or the one message of a refusal
  } cases[] = {
      // A range wider than the largest number is scaled as any other.
      {{"-1.7e308,0", "1.7e308,1", "0,2"}, {}, {"0.0000 0.0000", "1.0000 0.5000", "0.5000 1.0000"}},
      {{"-1.7976931348623157e308,-1e-300", "1.7976931348623157e308,1e-300",
        "8.98846567431158e307,0"},
       {},
       {"0.0000 0.0000", "1.0000 1.0000", "0.7500 0.5000"}},
      // All at one place: the middle of the axis.
      {{"3,3", "3,3", "3,3"}, {}, {"0.5000 0.5000", "0.5000 0.5000", "0.5000 0.5000"}},
      // A negative zero is zero; unscaled, it is written as given.
      {{"-0,-0.0", "0,0", "2,-0"}, {}, {"0.0000 0.5000", "0.0000 0.5000", "1.0000 0.5000"}},
      {{"-0,-0.0", "0,0", "2,-0"}, {"--no-scale"}, {"-0 -0.0", "0 0", "2 -0"}},
      {{"1,1", "inf,2", "3,3"}, {}, {"t.csv:3: coordinate 'inf' in column 2 (x) is not a number"}},
      {{"1,1", "2,2", "3,NaN"}, {}, {"t.csv:4: coordinate 'NaN' in column 3 (y) is not a number"}},
      {{"-Infinity,1", "2,2", "3,3"},
       {},
       {"t.csv:2: coordinate '-Infinity' in column 2 (x) is not a number"}},
      {{"1,1", "2,-1e309", "3,3"},
       {},
       {"t.csv:3: coordinate '-1e309' in column 3 (y) is beyond the range of a number (about "
        "-1.8e308 to 1.8e308)"}},
  };
  const char* const ids[] = {"a", "b", "c"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xy[0] + " " + c.xy[1] + " " + c.xy[2]);
    std::string table = "id,x,y\n";
    for (int v = 0; v < 3; ++v) table += std::string(ids[v]) + "," + c.xy[v] + "\n";
    WriteFile(work_ / "t.csv", table);
    std::vector<std::string> args = {"abc.csv", "-o",  "t.net", "-q",  "--vertices",
                                     "t.csv",   "--x", "x",     "--y", "y"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    fs::remove(work_ / "t.net");
    const Result r = Run(args);
    if (c.written.size() == 1) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "tabulink: " + c.written[0] + "\n");
      EXPECT_FALSE(fs::exists(work_ / "t.net"));
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expected = "*Vertices 3\r\n";
    // Scaled vertices get the middle z of 0.5000 after x and y; unscaled ones get no third number.
    // The only extra option used in these cases is --no-scale, so an empty list means scaled.
    for (int v = 0; v < 3; ++v) {
      expected += std::to_string(v + 1) + " \"" + ids[v] + "\" " + c.written[v] +
                  (c.extra.empty() ? " 0.5000" : "") + "\r\n";
    }
    EXPECT_EQ(ReadFile(work_ / "t.net"), expected + "*Edges\r\n1 2\r\n2 3\r\n");
  }
}

TEST_F(VertexTablesTest, DuplicatesMergeWithinOneRelation) {
  // One pair of vertices in three rows: twice as friend, in opposite directions, and once as
  // colleague.
  WriteFile(work_ / "r.csv", "a,b,w,kind\nx,y,1,friend\nx,y,2,colleague\ny,x,4,friend\n");
  // Directed, x to y and y to x are different arcs, so no two rows merge and the weights 1 and 4
  // stay apart.
  const Result r = Run({"r.csv", "-o", "r.net", "-w", "w", "--relation", "kind", "--duplicates",
                        "sum", "--directed"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(work_ / "r.net"),
            "*Vertices 2\r\n1 \"x\"\r\n2 \"y\"\r\n*Arcs :1 \"friend\"\r\n1 2 1\r\n2 1 4\r\n"
            "*Arcs :2 \"colleague\"\r\n1 2 2\r\n");
  // Undirected, the two friend rows are one edge of weight 1 + 4 = 5, written in the direction of
  // the first row. The colleague row joins the same vertices but keeps its 2, since merging stops
  // at the relation.
  const Result u =
      Run({"r.csv", "-o", "u.net", "-w", "w", "--relation", "kind", "--duplicates", "sum"});
  ASSERT_EQ(u.status, 0) << u.err;
  EXPECT_EQ(ReadFile(work_ / "u.net"),
            "*Vertices 2\r\n1 \"x\"\r\n2 \"y\"\r\n*Edges :1 \"friend\"\r\n1 2 5\r\n"
            "*Edges :2 \"colleague\"\r\n1 2 2\r\n");
  EXPECT_EQ(u.err,
            "tabulink: 2 vertices, 2 edges from 3 rows (delimiter ',' detected); 1 duplicate "
            "merged; relations: 1 friend, 2 colleague\n");
}

TEST_F(VertexTablesTest, RelationValuesMatchAsNamesDo) {
  // Trimmed, and a to z in any case, unless --fold none; a relation is named by its first spelling.
  WriteFile(work_ / "f.csv", "a,b,kind\nx,y, Friend\ny,z,friend \ny,x,FRIEND\nz,x,colleague\n");
  // With --fold none the values are still trimmed, but Friend, friend and FRIEND become three
  // relations, each with its own number and heading. x,y and y,x then no longer share a relation.
  const struct {
    std::vector<std::string> extra;
    std::string edges;
  } cases[] = {
      {{}, "*Edges :1 \"Friend\"\r\n1 2\r\n2 3\r\n2 1\r\n*Edges :2 \"colleague\"\r\n3 1\r\n"},
      // y,x merges with x,y: they are one relation.
      {{"--duplicates", "count"},
       "*Edges :1 \"Friend\"\r\n1 2 2\r\n2 3 1\r\n*Edges :2 \"colleague\"\r\n3 1 1\r\n"},
      {{"--fold", "none"},
       "*Edges :1 \"Friend\"\r\n1 2\r\n*Edges :2 \"friend\"\r\n2 3\r\n*Edges :3 \"FRIEND\"\r\n2 1\r\n"
       "*Edges :4 \"colleague\"\r\n3 1\r\n"},
  };
  for (const auto& c : cases) {
    // The first case has no extra options, and back() on an empty vector is undefined, hence the
    // check.
    SCOPED_TRACE(c.extra.empty() ? "" : c.extra.back());
    std::vector<std::string> args = {"f.csv", "-o", "f.net", "-q", "--relation", "kind"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const Result r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(work_ / "f.net"),
              "*Vertices 3\r\n1 \"x\"\r\n2 \"y\"\r\n3 \"z\"\r\n" + c.edges);
  }
}

TEST_F(VertexTablesTest, SplitRelationsAndTheProject) {
  // All but the output, which each of the two runs below adds for itself.
  const std::vector<std::string> common = {
      "edges.csv", "-w",         "Weight", "--vertices",
      "nodes.csv", "--label",    "Label",  "--partition",
      "group",     "--x",        "x",      "--y",
      "y",         "--relation", "Type",   "--split-relations"};
  std::vector<std::string> args = common;
  args.insert(args.end(), {"-o", "s.net"});
  Result r = Run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole folder is compared, which also shows that no s.net is written: with split relations
  // the -o name is only the stem for the others.
  EXPECT_EQ(Files(), (std::vector<std::string>{"edges.csv", "nodes.csv", "s.cites.net",
                                               "s.group.clu", "s.replies.net"}));
  EXPECT_NE(r.err.find("; wrote s.cites.net, s.replies.net, s.group.clu\n"), std::string::npos)
      << r.err;
  // Each split network repeats all five vertices, also those without an edge in that relation. The
  // numbers thus mean the same in both files, and the one partition file fits either.
  EXPECT_EQ(ReadFile(work_ / "s.cites.net"),
            std::string(kVertexLines) + "*Edges\r\n1 2 3\r\n1 3 2\r\n4 1 1\r\n");
  EXPECT_EQ(ReadFile(work_ / "s.replies.net"), std::string(kVertexLines) + "*Edges\r\n2 3 1\r\n");

  args = common;
  // With --project everything goes into p.paj, named after the -o file: a network for each
  // relation, then the partition once. The networks carry the names their own files would have
  // had, without .net.
  args.insert(args.end(), {"-o", "p.net", "--project"});
  r = Run(args);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      ReadFile(work_ / "p.paj"),
      "*Network p.cites\r\n" + std::string(kVertexLines) +
          "*Edges\r\n1 2 3\r\n1 3 2\r\n4 1 1\r\n\r\n*Network p.replies\r\n" + kVertexLines +
          "*Edges\r\n2 3 1\r\n\r\n*Partition group\r\n*Vertices 5\r\n1\r\n2\r\n1\r\n3\r\n2\r\n");
}

TEST_F(VertexTablesTest, RefusalsWriteNothing) {
  // An earlier result at the output name. A refused run must leave it as it was, so the loop
  // checks its content and not just that it exists.
  WriteFile(work_ / "old.net", "old");
  const struct {
    std::vector<std::string> args;
    // 1 is a refusal over the files, such as a missing or empty table or an output that would
    // overwrite one. 2 is a wrong command line, an unknown column included.
    int status;
    std::string err;
  } cases[] = {
      {{"edges.csv", "-o", "nodes.csv", "--vertices", "nodes.csv"},
       1,
       "tabulink: Error: The output file is the vertex table!\n"},
      {{"edges.csv", "-o", "old.net", "--vertices", "nodes.csv", "--partition", "group", "--legend",
        "./nodes.csv"},
       1,
       "tabulink: Error: The output file is the vertex table!\n"
       "tabulink: './nodes.csv' (--legend) is the vertex table 'nodes.csv'; give --legend another "
       "name\n"},
      {{"edges.csv", "-o", "old.net", "--label", "Label"},
       2,
       "tabulink: --label needs --vertices FILE (a table of vertices)\n"},
      {{"edges.csv", "-o", "old.net", "--vertices", "nodes.csv", "--x", "x"},
       2,
       "tabulink: coordinates need --x COL and --y COL (and --z COL only with both)\n"},
      {{"edges.csv", "-o", "old.net", "--vertices", "nodes.csv", "--vertices2", "nodes.csv"},
       2,
       "tabulink: --vertices2 describes the second set of a 2-mode network; give --two-mode\n"},
      {{"edges.csv", "--relation", "Type", "--split-relations"},
       2,
       "tabulink: --split-relations names a network after -o OUT.net for every relation; give -o "
       "FILE or --project FILE\n"},
      {{"edges.csv", "-o", "old.net", "--vertices", "nodes.csv", "--label", "Name"},
       2,
       "tabulink: unknown column 'Name' for '--label'\nThe columns are:\n  1  Id\n  2  Label\n"
       "  3  group\n  4  x\n  5  y\n"},
      {{"edges.csv", "-o", "old.net", "--vertices", "missing.csv"},
       1,
       "tabulink: File not found (missing.csv)\n"},
      {{"edges.csv", "-o", "old.net", "--vertices", "empty.csv"},
       1,
       "tabulink: empty.csv: the vertex table is empty; it needs a header row naming its columns, "
       "then a row a vertex\n"},
      // Relations split into one file each: a relation's file that is the vertex table.
      {{"edges.csv", "-o", "nodes.net", "--vertices", "nodes.cites.net", "--relation", "Type",
        "--split-relations"},
       1,
       "tabulink: Error: The output file is the vertex table!\n"},
  };
  // The last case needs this vertex table under the very name that -o nodes.net and the relation
  // cites lead to. The clash shows only once the relation values are known, as nodes.net itself
  // would be harmless.
  fs::copy_file(work_ / "nodes.csv", work_ / "nodes.cites.net");
  WriteFile(work_ / "empty.csv", "");
  for (const auto& c : cases) {
    // Every case has at least three words, so args[2] exists; a shorter one added to the table
    // would read past the end.
    SCOPED_TRACE(c.args[2] + " " + c.args.back());
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status);
    // Cases with status 2 end in the same hint, which is added here so that the table need not
    // repeat it.
    const std::string try_help =
        c.status == 2 ? "Try 'tabulink --help' for more information.\n" : "";
    EXPECT_EQ(r.err, c.err + try_help);
    EXPECT_EQ(ReadFile(work_ / "nodes.csv"), kNodes);
    EXPECT_EQ(ReadFile(work_ / "old.net"), "old");
    // The full list after each case catches any file left behind, such as a half-written network
    // or a legend, and shows that missing.csv was not created.
    EXPECT_EQ(Files(), (std::vector<std::string>{"edges.csv", "empty.csv", "nodes.cites.net",
                                                 "nodes.csv", "old.net"}));
  }
}

// Vertex tables and relations number in table order; a table of some megabytes, which plain runs
// read on threads, gives the same files and summary on one thread and on four.
TEST_F(VertexTablesTest, ThreadsGiveTheSameNetwork) {
  std::string nodes = "Id,Label,x,y\n";
  // The labels repeat after 997 rows, so V0, V1 and V2 each occur twice. That brings the warning
  // about repeated labels into the comparison as well.
  for (int i = 0; i < 1000; ++i) {
    nodes += std::to_string(i) + ",V" + std::to_string(i % 997) + "," + std::to_string(i % 31) +
             "," + std::to_string(i % 17) + "\n";
  }
  WriteFile(work_ / "n.csv", nodes);
  std::string edges = "Source,Target,Weight,Type\n";
  const char* const types[] = {"cites", "Replies", "replies", "quotes"};
  // Rows are added until the text reaches 5 MiB. Sources run to 1200 but keys only to 999, so 201
  // names are unknown and both add and drop have work to do; targets are always known. Replies and
  // replies fold into one relation, whose name depends on which spelling came first.
  for (int i = 0; edges.size() < (size_t{5} << 20); ++i) {
    edges += std::to_string(i % 1201) + "," + std::to_string((i * 7) % 1000) + "," +
             std::to_string(i % 9) + "," + types[i % 4] + "\n";
  }
  WriteFile(work_ / "e.csv", edges);
  const std::vector<std::string> runs[] = {
      {"--label", "Label", "--x", "x", "--y", "y", "--missing-xy", "center", "--unknown", "add",
       "--partition", "Label"},
      {"--relation", "Type", "--unknown", "drop", "--duplicates", "sum"},
      {"--relation", "Type", "--unknown", "add", "--duplicates", "count", "--partition", "Label"},
  };
  for (const auto& extra : runs) {
    std::string trace;
    for (const std::string& word : extra) trace += word + " ";
    SCOPED_TRACE(trace);
    std::string files[2];
    std::string errs[2];
    // Both runs write the same names, since the summary names the partition file and must come out
    // equal. The files are read into memory before the second run replaces them.
    for (int t = 0; t < 2; ++t) {
      std::vector<std::string> args = {"e.csv", "-o",        "t.net",
                                       "-w",    "Weight",    "--vertices",
                                       "n.csv", "--threads", t == 0 ? "1" : "4"};
      args.insert(args.end(), extra.begin(), extra.end());
      const Result r = Run(args);
      ASSERT_EQ(r.status, 0) << r.err;
      errs[t] = r.err;
      files[t] = ReadFile(work_ / "t.net");
      // The partition is joined to the network's text, so one comparison covers both files.
      if (fs::exists(work_ / "t.Label.clu")) files[t] += ReadFile(work_ / "t.Label.clu");
    }
    EXPECT_EQ(errs[1], errs[0]);
    // Not EXPECT_EQ, which on a difference would print both texts, and these can run to megabytes.
    EXPECT_TRUE(files[1] == files[0]);
  }
}

TEST_F(VertexTablesTest, InspectShowsBothTablesAndTheJoin) {
  // Keys 1, 2 and 3 count as having edges, 3 by the row 7,3 alone, although its other name is
  // missing from the table. 7 is listed once, with the line where it first stands.
  WriteFile(work_ / "e.csv", "Source,Target\n1,2\n7,1\n8,9\n7,3\n");
  // No output is named: the report goes to the standard output, and the sample cells in it are
  // those of the first three rows.
  const Result r = Run({"e.csv", "--vertices", "nodes.csv", "--inspect"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nvertex table nodes.csv:\ndelimiter: comma (detected)\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  2  Label  text  | Ann Lee | Bob Stone | Carla Diaz |\n"),
            std::string::npos)
      << r.out;
  const std::string join =
      "join: 3 of 5 vertex-table keys have edges\n"
      "  keys without edges: 2: 4, 5\n"
      "  edge names not in the vertex table: 3: 7 (line 3), 8 (line 4), 9 (line 4)\n";
  // The join must be the very end of the report, with nothing after it. The subtraction relies on
  // the output being at least as long as the expected text.
  EXPECT_EQ(r.out.substr(r.out.size() - join.size()), join);
  // Inspecting writes no file: besides e.csv there are only the two tables from SetUp.
  EXPECT_EQ(Files(), (std::vector<std::string>{"e.csv", "edges.csv", "nodes.csv"}));
}

}  // namespace
