// SPDX-License-Identifier: MIT
// Workbooks on the named-option command line, end to end: a workbook that LibreOffice saved as
// .xlsx and .ods converts into the same network as LibreOffice's CSV export of the same sheet;
// messages name the sheet and its row; options for text tables, unknown sheets and unreadable
// workbooks are refused and nothing is written.
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/program_test.h"
#include "tests/support/run_fakes.h"

namespace {

namespace fs = std::filesystem;
using tabulink::testing::ReadFile;
using Result = tabulink::testing::ProgramResult;

const fs::path kWorkbooks = fs::path(TABULINK_TEST_DATA) / "workbooks";

class WorkbookCliTest : public tabulink::testing::ProgramTest {
 protected:
  WorkbookCliTest() : ProgramTest("tabulink-workbook-") {}

  // Copies fixtures into the work folder, under another name when `as` is given.
  void Copy(const std::string& fixture, const std::string& as = {}) {
    fs::copy_file(kWorkbooks / fixture,
                  work_ / (as.empty() ? fs::path(fixture).filename().string() : as),
                  fs::copy_options::overwrite_existing);
  }

  Result Run(const std::vector<std::string>& args, const std::string& input = {}) {
    return RunProgram(args, input, false);
  }
};

TEST_F(WorkbookCliTest, SheetsConvertAsTheirCsvExports) {
  for (const std::string f : {"book.xlsx", "book.ods", "book-Edges.csv", "book-Nodes.csv"}) {
    Copy(f);
  }
  // LibreOffice's export writes the sheet's empty rows as rows of empty cells.
  const Result edges_csv = Run({"book-Edges.csv", "-w", "papers", "--empty=drop", "-o", "csv.net"});
  ASSERT_EQ(edges_csv.status, 0) << edges_csv.err;
  const Result nodes_csv =
      Run({"book-Nodes.csv", "-s", "name", "-t", "department", "--two-mode", "-o", "nodes.net"});
  ASSERT_EQ(nodes_csv.status, 0) << nodes_csv.err;
  for (const std::string book : {"book.xlsx", "book.ods"}) {
    SCOPED_TRACE(book);
    const Result edges = Run({book, "--sheet", "Edges", "-w", "papers", "-o", "edges.net"});
    EXPECT_EQ(edges.status, 0) << edges.err;
    EXPECT_EQ(edges.err, "tabulink: 6 vertices, 7 edges from 7 rows; 3 empty rows skipped\n");
    EXPECT_EQ(ReadFile(work_ / "edges.net"), ReadFile(work_ / "csv.net"));
    // The first sheet by default; the second by its number.
    const Result first = Run({book, "-w", "3", "-q"});
    EXPECT_EQ(first.out, ReadFile(work_ / "csv.net"));
    const Result nodes =
        Run({book, "--sheet", "2", "-s", "name", "-t", "department", "--two-mode", "-q"});
    EXPECT_EQ(nodes.status, 0) << nodes.err;
    EXPECT_EQ(nodes.out, ReadFile(work_ / "nodes.net"));
    // From standard input too.
    const Result piped = Run({"-", "--sheet", "Nodes", "-s", "1", "-t", "2", "--two-mode", "-q"},
                             ReadFile(work_ / book));
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, ReadFile(work_ / "nodes.net"));
  }
}

TEST_F(WorkbookCliTest, OneWorkbookHoldsTheEdgesAndTheVertices) {
  for (const std::string f : {"book.xlsx", "book.ods", "book-Edges.csv", "book-Nodes.csv"}) {
    Copy(f);
  }
  const Result csv = Run({"book-Edges.csv", "-w", "papers", "--empty=drop", "--vertices",
                          "book-Nodes.csv", "--partition", "department", "-o", "csv.net"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  for (const std::string book : {"book.xlsx", "book.ods"}) {
    SCOPED_TRACE(book);
    const Result r =
        Run({book, "--sheet", "Edges", "-w", "papers", "--vertices", book, "--vertex-sheet",
             "Nodes", "--partition", "department", "-o", "book.net"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(work_ / "book.net"), ReadFile(work_ / "csv.net"));
    EXPECT_EQ(ReadFile(work_ / "book.department.clu"), ReadFile(work_ / "csv.department.clu"));
    // A vertex table's row is named by its sheet.
    const Result twice = Run({book, "--sheet", "Edges", "--vertices", book, "--vertex-sheet", "2",
                              "--key", "department", "-o", "out.net"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.err, "tabulink: " + book +
                             ":Nodes:4: key 'Physics' is given twice, on lines 2 and 4; a vertex "
                             "table holds every vertex once\n");
  }
  const Result text = Run(
      {"book.xlsx", "--vertices", "book-Nodes.csv", "--vertex-sheet", "Nodes", "-o", "out.net"});
  EXPECT_EQ(text.status, 2);
  EXPECT_EQ(text.err,
            "tabulink: --vertex-sheet picks a sheet of a workbook (.xlsx or .ods); "
            "'book-Nodes.csv' is a text table\nTry 'tabulink --help' for more information.\n");
  EXPECT_FALSE(fs::exists(work_ / "out.net"));
}

TEST_F(WorkbookCliTest, TheKindIsToldByTheContent) {
  Copy("book.xlsx", "exported.csv");
  Copy("book-Edges.csv", "table.xlsx");
  // A name beyond ASCII, which Windows opens by its UTF-16 form.
  Copy("book.ods", "Ωmega täble.ods");
  const Result workbook = Run({"exported.csv", "-w", "3", "-q"});
  const Result text = Run({"table.xlsx", "-w", "3", "--empty=drop", "-q"});
  const Result named = Run({"Ωmega täble.ods", "-w", "3", "-q"});
  EXPECT_EQ(workbook.status, 0) << workbook.err;
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(workbook.out, text.out);
  EXPECT_EQ(named.out, text.out);
  EXPECT_NE(workbook.out, "");
}

TEST_F(WorkbookCliTest, MessagesNameTheSheetAndItsRow) {
  Copy("book.xlsx");
  Copy("book.ods");
  for (const std::string book : {"book.xlsx", "book.ods"}) {
    const Result r = Run({book, "--sheet", "Edges", "-t", "note", "-o", "out.net"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tabulink: " + book +
                         ":Edges:3: empty cell in column 5 (note); use --empty=drop or "
                         "--empty=keep\n");
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"book.ods", "book.xlsx"}));
}

TEST_F(WorkbookCliTest, OptionsThatDoNotFitAreUsageErrors) {
  Copy("book.xlsx");
  Copy("book-Edges.csv");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"book.xlsx", "--sheet", "Vertices", "-o", "out.net"},
       "no sheet 'Vertices' in 'book.xlsx'; its sheets: 1 'Edges', 2 'Nodes'"},
      {{"book.xlsx", "--sheet", "3", "-o", "out.net"},
       "no sheet '3' in 'book.xlsx'; its sheets: 1 'Edges', 2 'Nodes'"},
      {{"book.xlsx", "-d", ";", "-o", "out.net"},
       "-d is for text tables; 'book.xlsx' is a workbook, whose cells need no delimiter"},
      {{"book.xlsx", "--quotes", "none", "-o", "out.net"},
       "--quotes is for text tables; 'book.xlsx' is a workbook, whose cells need no quoting"},
      {{"book.xlsx", "--encoding", "utf-8", "-o", "out.net"},
       "--encoding is for text tables; 'book.xlsx' is a workbook, whose cells need no encoding"},
      {{"book-Edges.csv", "--sheet", "Edges", "-o", "out.net"},
       "--sheet picks a sheet of a workbook (.xlsx or .ods); 'book-Edges.csv' is a text table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "tabulink: " + c.message + "\nTry 'tabulink --help' for more information.\n");
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"book-Edges.csv", "book.xlsx"}));
}

TEST_F(WorkbookCliTest, UnreadableWorkbooksAreRefused) {
  const struct {
    std::string file;
    std::string message;
  } cases[] = {
      {"bomb.xlsx",
       "damaged workbook: part 'xl/worksheets/sheet1.xml' unpacks to more than the 2000 bytes its "
       "directory declares (a zip bomb?)"},
      {"zip64.xlsx",
       "the workbook's zip archive needs ZIP64 (over 4 GB or over 65535 parts), which is not read"},
      {"encrypted.xlsx", "the workbook is encrypted; save it again without a password"},
      {"compound.xlsx",
       "an encrypted workbook or an old binary spreadsheet (.xls); save it as .xlsx without a "
       "password, or as .ods"},
      {"outside.xlsx",
       "refused: the zip archive holds a path outside itself ('../../outside.txt')"},
      {"cut-short.xlsx", "damaged workbook: no zip directory at its end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Copy("hostile/" + c.file);
    const Result r = Run({c.file, "-o", "out.net"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tabulink: " + c.file + ": " + c.message + "\n");
    EXPECT_FALSE(fs::exists(work_ / "out.net"));
  }
}

TEST_F(WorkbookCliTest, ChoosingTheSheet) {
  Copy("sheets.xlsx");
  Copy("sheets.ods");
  for (const std::string book : {"sheets.xlsx", "sheets.ods"}) {
    SCOPED_TRACE(book);
    // A first sheet of one column is rarely the table of edges: the sheets to pick from.
    const Result one = Run({book, "-o", "out.net"});
    EXPECT_EQ(one.status, 2);
    EXPECT_EQ(one.err,
              "tabulink: column '2' for '--target' is past the last column: sheet 'Names' has "
              "one column; pick the sheet with --sheet: 1 'Names' (3 rows, 1 column), 2 'Edges' "
              "(4 rows, 4 columns)\nTry 'tabulink --help' for more information.\n");
    // A name in another letter case, when no other sheet has it so.
    const Result folded = Run({book, "--sheet", "edges", "-w", "3", "--empty=drop", "-q"});
    EXPECT_EQ(folded.status, 0) << folded.err;
    EXPECT_EQ(folded.out, "*Vertices 2\r\n1 \"Ann Lee\"\r\n2 \"Bob Stone\"\r\n*Edges\r\n1 2 2\r\n");
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"sheets.ods", "sheets.xlsx"}));
}

TEST_F(WorkbookCliTest, ErrorValuesAreEmptyCellsThatSaySo) {
  Copy("sheets.xlsx");
  Copy("sheets.ods");
  for (const std::string book : {"sheets.xlsx", "sheets.ods"}) {
    SCOPED_TRACE(book);
    const struct {
      std::vector<std::string> args;
      std::string message;
    } cases[] = {
        {{"-w", "3"},
         ":Edges:3: empty cell in column 3 (weight) (the cell holds #DIV/0!); use --empty=drop "
         "or --empty=keep"},
        {{"-s", "target", "-t", "source"},
         ":Edges:4: empty cell in column 1 (source) (the cell holds #N/A); use --empty=drop or "
         "--empty=keep"},
        // Kept, an empty weight is 0; an error value is no weight of 0.
        {{"-w", "3", "--empty=keep"},
         ":Edges:3: the weight in column 3 (weight) is the error value #DIV/0!, which "
         "--empty=keep does not write as 0; mend the cell, or use --empty=drop"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.message);
      std::vector<std::string> args = {book, "--sheet", "Edges", "-o", "out.net"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const Result r = Run(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "tabulink: " + book + c.message + "\n");
    }
    // An error value where a name is expected is an empty cell under --empty=keep, as any.
    const Result kept = Run({book, "--sheet", "Edges", "--empty=keep", "-q"});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.out.find("3 \"***UNKNOWN***\""), std::string::npos) << kept.out;
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"sheets.ods", "sheets.xlsx"}));
}

TEST_F(WorkbookCliTest, InspectListsTheSheets) {
  Copy("book.ods");
  const Result r = Run({"book.ods", "--inspect"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "sheets:\n"
            "  1  Edges  8 rows with text, 5 columns (the last is row 11)\n"
            "  2  Nodes  7 rows with text, 4 columns\n"
            "sheet: Edges\n"
            "columns: 5 (names from the header)\n"
            "  1  author  text  | Ann Lee | Zoë Öst | ann lee |\n"
            "  2  coauthor  text  | Bob Stone | Łukasz Żak | 北京 Wang |\n"
            "  3  papers  integer  | 3 | 1 | 2 |\n"
            "  4  first  text  | 2019-03-14 | 2019-03-14T08:30:00 | 2020-01-31 |\n"
            "  5  note  text  | met at a workshop |  | Beijing |\n");
}

}  // namespace
