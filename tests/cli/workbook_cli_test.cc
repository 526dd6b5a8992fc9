// SPDX-License-Identifier: MIT
// Workbooks on the named-option command line, end to end: a workbook that LibreOffice saved as
// .xlsx and .ods converts into the same network as LibreOffice's CSV export of the same sheet;
// messages name the sheet and its row; options for text tables, unknown sheets and unreadable
// workbooks are refused and nothing is written.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/cli/program_test.h"
#include "tests/support/run_fakes.h"
#include "tests/support/stored_zip.h"

namespace {

namespace fs = std::filesystem;
using tabulink::testing::ReadFile;
using Result = tabulink::testing::ProgramResult;

// The fixtures' folder comes from a macro that the build must define. Tests copy files out of it
// into the work folder and run the program on the copies, so the fixtures themselves stay
// unchanged.
const fs::path kWorkbooks = fs::path(TABULINK_TEST_DATA) / "workbooks";

// A sheet of a workbook written by the test: its name, whether it is hidden, its rows of text
// cells from column A on (an empty text is no cell) and its merged ranges ("A2:A3").
struct MadeSheet {
  // The name goes into the markup unescaped, as do the texts of the rows, so neither may hold
  // characters that XML reserves, such as & or <, and the name no double quote.
  std::string name;
  bool hidden = false;
  // Row r of the vector is row r + 1 of the sheet. The rows may differ in length, and a sheet
  // without rows is allowed.
  std::vector<std::vector<std::string>> rows;
  // Each range must stay within one column of a single letter, written with the top cell first,
  // because MadeOds cuts the row numbers out of the text by position.
  std::vector<std::string> merged;
};

// Both indexes count from 0, while the sheet's rows count from 1: CellName(0, 1) is "A2". The
// column must be below 26, since it becomes one letter.
std::string CellName(size_t column, size_t row) {
  std::string name = std::to_string(row + 1);
  name.insert(name.begin(), static_cast<char>('A' + column));
  return name;
}

// Builds the workbook as one worksheet part for each sheet, then the workbook part that lists the
// sheets in order and the relationships part that leads from each listed sheet to its worksheet.
// The position in `sheets` is thus the number that --sheet takes.
std::string MadeXlsx(const std::vector<MadeSheet>& sheets) {
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  std::string entries, targets;
  std::vector<std::pair<std::string, std::string>> parts;
  for (size_t k = 0; k < sheets.size(); ++k) {
    // The same id stands in the sheet's entry and in its relationship, which is what ties the name
    // to the part. The target is relative to xl/, so "sheet1.xml" must be stored as
    // "xl/sheet1.xml" below.
    const std::string id = "rId" + std::to_string(k + 1);
    const std::string part = "sheet" + std::to_string(k + 1) + ".xml";
    entries += "<sheet name=\"" + sheets[k].name + "\" r:id=\"" + id + "\"" +
               (sheets[k].hidden ? " state=\"hidden\"" : "") + "/>";
    targets += "<Relationship Id=\"" + id + "\" Type=\"" + rel + "/worksheet\" Target=\"" + part +
               "\"/>";
    std::string data;
    for (size_t r = 0; r < sheets[k].rows.size(); ++r) {
      data += "<row r=\"" + std::to_string(r + 1) + "\">";
      for (size_t c = 0; c < sheets[k].rows[r].size(); ++c) {
        // Leaving the cell out does not shift the ones after it, because each written cell carries
        // its own address: the row {"", "Carl"} at index 2 gives just B3.
        if (sheets[k].rows[r][c].empty()) continue;
        data += "<c r=\"" + CellName(c, r) + "\" t=\"inlineStr\"><is><t>" + sheets[k].rows[r][c] +
                "</t></is></c>";
      }
      data += "</row>";
    }
    std::string merged;
    for (const std::string& range : sheets[k].merged) merged += "<mergeCell ref=\"" + range + "\"/>";
    // A sheet without merged ranges gets no mergeCells element at all, rather than an empty one.
    if (!merged.empty()) merged = "<mergeCells>" + merged + "</mergeCells>";
    // The merged ranges follow the sheet data, which is the order the worksheet format prescribes
    // for these elements.
    parts.emplace_back("xl/" + part, "<worksheet xmlns=\"" + main + "\"><sheetData>" + data +
                                         "</sheetData>" + merged + "</worksheet>");
  }
  parts.emplace_back("xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                                            "\"><sheets>" + entries + "</sheets></workbook>");
  parts.emplace_back("xl/_rels/workbook.xml.rels",
                     "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                     "relationships\">" + targets + "</Relationships>");
  return tabulink::StoredZip(parts);
}

// The same as an OpenDocument spreadsheet: a hidden sheet by a table style that does not display
// it, a merged range (of one column) by its top cell's span and the covered cells below it.
std::string MadeOds(const std::vector<MadeSheet>& sheets) {
  std::string tables;
  for (const MadeSheet& sheet : sheets) {
    // The two style names must match those defined in the automatic styles of `content` below; ta2
    // is the one with display off.
    tables += "<table:table table:name=\"" + sheet.name + "\" table:style-name=\"" +
              (sheet.hidden ? "ta2" : "ta1") + "\">";
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
      tables += "<table:table-row>";
      for (size_t c = 0; c < sheet.rows[r].size(); ++c) {
        std::string span;
        bool covered = false;
        for (const std::string& range : sheet.merged) {
          // For "A2:A3" the colon is at 2, so the text before it is the top cell "A2", and
          // skipping the colon and the column letter leaves the bottom row, "3".
          const size_t colon = range.find(':');
          if (range.substr(0, colon) == CellName(c, r)) {
            const int bottom = std::stoi(range.substr(colon + 2));
            // `bottom` counts from 1 and r from 0, so the difference already includes both ends:
            // A2:A3 is met at r = 1 and spans 3 - 1 = 2 rows.
            span = " table:number-rows-spanned=\"" + std::to_string(bottom - static_cast<int>(r)) +
                   "\"";
          } else if (range[0] == static_cast<char>('A' + c) &&
                     static_cast<int>(r) + 1 > std::stoi(range.substr(1, colon - 1)) &&
                     static_cast<int>(r) + 1 <= std::stoi(range.substr(colon + 2))) {
            // Reached for rows below the top one down to the bottom one: with A2:A3, r = 2 is row
            // 3, which is past 2 and not past 3.
            covered = true;
          }
        }
        // Covering comes before the text, so a text given for a covered cell would be lost here,
        // though MadeXlsx would write it. Sheets meant to be equal in both formats leave such
        // cells empty.
        if (covered) {
          tables += "<table:covered-table-cell/>";
        } else if (sheet.rows[r][c].empty()) {
          // Cells here have no address and are placed by counting, so an empty one must still be
          // written or the cells after it would move left. The span is not written on this branch,
          // so a merged range needs a text in its top cell.
          tables += "<table:table-cell/>";
        } else {
          tables += "<table:table-cell office:value-type=\"string\"" + span + "><text:p>" +
                    sheet.rows[r][c] + "</text:p></table:table-cell>";
        }
      }
      tables += "</table:table-row>";
    }
    tables += "</table:table>";
  }
  // The styles stand before the body whose tables refer to them. They differ in table:display
  // alone, which is how a sheet is hidden in this format.
  const std::string content =
      "<office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:automatic-styles>"
      "<style:style style:name=\"ta1\" style:family=\"table\"><style:table-properties "
      "table:display=\"true\"/></style:style><style:style style:name=\"ta2\" "
      "style:family=\"table\"><style:table-properties table:display=\"false\"/></style:style>"
      "</office:automatic-styles><office:body><office:spreadsheet>" +
      tables + "</office:spreadsheet></office:body></office:document-content>";
  // The mimetype entry comes first, as the OpenDocument package format asks.
  return tabulink::StoredZip(
      {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
}

// Tests put their input into the work folder with Copy or Books, run the program with Run on bare
// file names, and read its output files back through `work_`. Most then check that a refused run
// left no output behind.
class WorkbookCliTest : public tabulink::testing::ProgramTest {
 protected:
  WorkbookCliTest() : ProgramTest("tabulink-workbook-") {}

  // Copies fixtures into the work folder, under another name when `as` is given.
  void Copy(const std::string& fixture, const std::string& as = {}) {
    // Without `as` the fixture's own folder is dropped: "hostile/bomb.xlsx" lands as "bomb.xlsx".
    // A fixture that is not there makes copy_file throw, which fails the test at once.
    fs::copy_file(kWorkbooks / fixture,
                  work_ / (as.empty() ? fs::path(fixture).filename().string() : as),
                  fs::copy_options::overwrite_existing);
  }

  // The result is returned unchecked, since many tests expect a failure; each caller compares the
  // status itself. `input` is what the program reads when it is given "-" as its file.
  Result Run(const std::vector<std::string>& args, const std::string& input = {}) {
    return RunProgram(args, input, false);
  }

  // Writes `sheets` into the work folder as book.xlsx and book.ods; returns their names.
  std::vector<std::string> Books(const std::vector<MadeSheet>& sheets) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test runs the program on it. Binary mode keeps the zip's bytes from line-end
    // translation on Windows. A second call in one test replaces both files.
    std::ofstream(work_ / "book.xlsx", std::ios::binary) << MadeXlsx(sheets);
    std::ofstream(work_ / "book.ods", std::ios::binary) << MadeOds(sheets);
    return {"book.xlsx", "book.ods"};
  }
};

TEST_F(WorkbookCliTest, SheetsConvertAsTheirCsvExports) {
  for (const std::string f : {"book.xlsx", "book.ods", "book-Edges.csv", "book-Nodes.csv"}) {
    Copy(f);
  }
  // LibreOffice's export writes the sheet's empty rows as rows of empty cells.
  const Result edges_csv = Run({"book-Edges.csv", "-w", "papers", "--empty=drop", "-o", "csv.net"});
  // An ASSERT, because the comparisons below would mean nothing without this network to compare
  // with.
  ASSERT_EQ(edges_csv.status, 0) << edges_csv.err;
  const Result nodes_csv =
      Run({"book-Nodes.csv", "-s", "name", "-t", "department", "--two-mode", "-o", "nodes.net"});
  ASSERT_EQ(nodes_csv.status, 0) << nodes_csv.err;
  for (const std::string book : {"book.xlsx", "book.ods"}) {
    SCOPED_TRACE(book);
    const Result edges = Run({book, "--sheet", "Edges", "-w", "papers", "-o", "edges.net"});
    EXPECT_EQ(edges.status, 0) << edges.err;
    // The numbers fit the sheet: a header, 7 rows of edges and 3 empty rows make 11 rows. The
    // empty rows are skipped here without --empty=drop, which the CSV run needed.
    EXPECT_EQ(edges.err, "tabulink: 6 vertices, 7 edges from 7 rows; 3 empty rows skipped\n");
    EXPECT_EQ(ReadFile(work_ / "edges.net"), ReadFile(work_ / "csv.net"));
    // The first sheet by default; the second by its number.
    const Result first = Run({book, "-w", "3", "-q"});
    // Column 3 is `papers`, so choosing it by number and leaving out --sheet must give the same
    // network. Without -o the network goes to standard output.
    EXPECT_EQ(first.out, ReadFile(work_ / "csv.net"));
    const Result nodes =
        Run({book, "--sheet", "2", "-s", "name", "-t", "department", "--two-mode", "-q"});
    EXPECT_EQ(nodes.status, 0) << nodes.err;
    EXPECT_EQ(nodes.out, ReadFile(work_ / "nodes.net"));
    // From standard input too.
    const Result piped = Run({"-", "--sheet", "Nodes", "-s", "1", "-t", "2", "--two-mode", "-q"},
                             ReadFile(work_ / book));
    // Standard input has no file name, so nothing but the bytes can show that this is a workbook.
    // The columns are given by number here and must be the same two as by name above.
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
  // The text tables give the expected network and partition. The partition's file is named after
  // the output and the column: csv.net and `department` give csv.department.clu.
  ASSERT_EQ(csv.status, 0) << csv.err;
  for (const std::string book : {"book.xlsx", "book.ods"}) {
    SCOPED_TRACE(book);
    // One file serves as both tables, each with its own sheet option: --sheet picks the edges and
    // --vertex-sheet the vertices.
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
    // The sheet was asked for as 2, yet the message gives its name. The row after it is that of
    // the second 'Physics', where the repetition shows.
    EXPECT_EQ(twice.err, "tabulink: " + book +
                             ":Nodes:4: key 'Physics' is given twice, on lines 2 and 4; a vertex "
                             "table holds every vertex once\n");
  }
  const Result text = Run(
      {"book.xlsx", "--vertices", "book-Nodes.csv", "--vertex-sheet", "Nodes", "-o", "out.net"});
  // A wrong use of options ends with status 2 and the hint at --help; trouble with the data
  // itself, as just above, ends with status 1 and no hint.
  EXPECT_EQ(text.status, 2);
  EXPECT_EQ(text.err,
            "tabulink: --vertex-sheet picks a sheet of a workbook (.xlsx or .ods); "
            "'book-Nodes.csv' is a text table\nTry 'tabulink --help' for more information.\n");
  // This covers the runs with the repeated key as well, since they were given the same output
  // name.
  EXPECT_FALSE(fs::exists(work_ / "out.net"));
}

TEST_F(WorkbookCliTest, TheKindIsToldByTheContent) {
  // Each file takes the other kind's extension, so a choice by name would read both of them
  // wrongly.
  Copy("book.xlsx", "exported.csv");
  Copy("book-Edges.csv", "table.xlsx");
  // A name beyond ASCII, which Windows opens by its UTF-16 form.
  Copy("book.ods", "Ωmega täble.ods");
  const Result workbook = Run({"exported.csv", "-w", "3", "-q"});
  // The text table still needs --empty=drop for its rows of empty cells, even under the name of a
  // workbook.
  const Result text = Run({"table.xlsx", "-w", "3", "--empty=drop", "-q"});
  const Result named = Run({"Ωmega täble.ods", "-w", "3", "-q"});
  EXPECT_EQ(workbook.status, 0) << workbook.err;
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(workbook.out, text.out);
  EXPECT_EQ(named.out, text.out);
  // Without this, three empty outputs would pass the comparisons above.
  EXPECT_NE(workbook.out, "");
}

TEST_F(WorkbookCliTest, MessagesNameTheSheetAndItsRow) {
  Copy("book.xlsx");
  Copy("book.ods");
  for (const std::string book : {"book.xlsx", "book.ods"}) {
    const Result r = Run({book, "--sheet", "Edges", "-t", "note", "-o", "out.net"});
    EXPECT_EQ(r.status, 1);
    // Row 3 is the row in the sheet, header included: the second row of data is the first one
    // without a note.
    EXPECT_EQ(r.err, "tabulink: " + book +
                         ":Edges:3: empty cell in column 5 (note); use --empty=drop or "
                         "--empty=keep\n");
  }
  // Comparing the whole folder, rather than looking for out.net, would also show a leftover under
  // any other name.
  EXPECT_EQ(Files(), (std::vector<std::string>{"book.ods", "book.xlsx"}));
}

TEST_F(WorkbookCliTest, OptionsThatDoNotFitAreUsageErrors) {
  Copy("book.xlsx");
  Copy("book-Edges.csv");
  // Each message is just the middle part; the loop adds the program's name before it and the hint
  // at --help after it, which all usage errors here share.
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
  // One check after the loop is enough: a file written by any of the cases would still be there.
  EXPECT_EQ(Files(), (std::vector<std::string>{"book-Edges.csv", "book.xlsx"}));
}

TEST_F(WorkbookCliTest, UnreadableWorkbooksAreRefused) {
  // Each file is a fixture from the hostile folder that must be refused for its own reason. The
  // message names the file alone, without a sheet or row.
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
    // Status 1, not 2: the command line is in order and the trouble lies in the file, so no hint
    // at --help follows.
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
    // No column was given, so the '2' in the message is the default target column, which a sheet
    // of one column cannot have. It counts as a usage error because another --sheet cures it.
    EXPECT_EQ(one.status, 2);
    EXPECT_EQ(one.err,
              "tabulink: column '2' for '--target' is past the last column: sheet 'Names' has "
              "one column; pick the sheet with --sheet: 1 'Names' (3 rows, 1 column), 2 'Edges' "
              "(4 rows, 4 columns)\nTry 'tabulink --help' for more information.\n");
    // A name in another letter case, when no other sheet has it so.
    const Result folded = Run({book, "--sheet", "edges", "-w", "3", "--empty=drop", "-q"});
    EXPECT_EQ(folded.status, 0) << folded.err;
    // One edge is left of three rows of data: row 3 has an error value as its weight and row 4 one
    // as its source, and both count as empty cells, so --empty=drop drops them.
    EXPECT_EQ(folded.out, "*Vertices 2\r\n1 \"Ann Lee\"\r\n2 \"Bob Stone\"\r\n*Edges\r\n1 2 2\r\n");
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"sheets.ods", "sheets.xlsx"}));
}

TEST_F(WorkbookCliTest, ErrorValuesAreEmptyCellsThatSaySo) {
  Copy("sheets.xlsx");
  Copy("sheets.ods");
  for (const std::string book : {"sheets.xlsx", "sheets.ods"}) {
    SCOPED_TRACE(book);
    // Which row is reported depends on the columns in use. With the weight, row 3 stops the run at
    // #DIV/0!; without it that cell is not read, and the run gets as far as #N/A in row 4.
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
      // The arguments common to the cases come first and those of the case are appended, so a case
      // lists nothing but what sets it apart.
      std::vector<std::string> args = {book, "--sheet", "Edges", "-o", "out.net"};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const Result r = Run(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "tabulink: " + book + c.message + "\n");
    }
    // An error value where a name is expected is an empty cell under --empty=keep, as any.
    const Result kept = Run({book, "--sheet", "Edges", "--empty=keep", "-q"});
    // No weight column is given, so the #DIV/0! that --empty=keep refuses above does not matter
    // here, and the run succeeds.
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_NE(kept.out.find("3 \"***UNKNOWN***\""), std::string::npos) << kept.out;
  }
  EXPECT_EQ(Files(), (std::vector<std::string>{"sheets.ods", "sheets.xlsx"}));
}

TEST_F(WorkbookCliTest, InspectListsTheSheets) {
  Copy("book.ods");
  const Result r = Run({"book.ods", "--inspect"});
  EXPECT_EQ(r.status, 0) << r.err;
  // All sheets are listed, but columns are described for the chosen one alone, here the first by
  // default. Its 8 rows with text are the header and 7 edges; the last is row 11 because 3 empty
  // rows lie between. The blank between two bars is the missing note of row 3.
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

TEST_F(WorkbookCliTest, AHiddenFirstSheetIsReadOnlyWhenAskedFor) {
  // A header and no data, so that reading this sheet when asked for fails in a way that differs
  // from the refusal to pick it by default.
  const MadeSheet hidden{"Hidden", true, {{"HID", "DEN"}}, {}};
  const MadeSheet data{"Data", false, {{"src", "dst"}, {"Ann", "Bob"}}, {}};
  for (const std::string& book : Books({hidden, data})) {
    SCOPED_TRACE(book);
    // Shared by the plain run and by --inspect, which must refuse in the same words.
    const std::string refusal =
        "tabulink: the first sheet of '" + book +
        "', 'Hidden', is hidden; give --sheet NAME|N to read it or another: its sheets: 1 "
        "'Hidden' (hidden), 2 'Data'\nTry 'tabulink --help' for more information.\n";
    const Result plain = Run({book, "-o", "out.net"});
    EXPECT_EQ(plain.status, 2);
    EXPECT_EQ(plain.err, refusal);
    EXPECT_FALSE(fs::exists(work_ / "out.net"));
    // --inspect lists the sheets to choose from, the hidden ones marked.
    const Result inspect = Run({book, "--inspect"});
    // The list goes to standard output and the refusal to standard error. The run still counts as
    // refused, since no sheet was chosen whose columns could be described.
    EXPECT_EQ(inspect.status, 2);
    EXPECT_EQ(inspect.out,
              "sheets:\n  1  Hidden  1 row with text, 2 columns; hidden\n"
              "  2  Data  2 rows with text, 2 columns\n");
    EXPECT_EQ(inspect.err, refusal);
    const Result chosen = Run({book, "--sheet", "Data", "-q"});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.out, "*Vertices 2\r\n1 \"Ann\"\r\n2 \"Bob\"\r\n*Edges\r\n1 2\r\n");
    const Result asked = Run({book, "--sheet", "1", "--empty=drop", "-o", "out.net"});
    // Status 1 shows that the hidden sheet was accepted and read: what stops the run now is the
    // lack of data rows.
    EXPECT_EQ(asked.status, 1);
    EXPECT_EQ(asked.err, "tabulink: " + book +
                             ":Hidden: nothing to convert: the table has a header row but no data "
                             "rows; pick the sheet with --sheet: 1 'Hidden' (1 row, 2 columns, "
                             "hidden), 2 'Data' (2 rows, 2 columns)\n");
  }
  // A hidden vertex sheet is refused by default in the same way.
  const Result vertices = Run({"book.xlsx", "--sheet", "2", "--vertices", "book.ods", "-o",
                               "out.net"});
  // The books written for the loop are still in the folder. The edges come from the visible sheet
  // 2, so the vertex table is the one thing left to refuse, and the message must name its option,
  // --vertex-sheet.
  EXPECT_EQ(vertices.status, 2);
  EXPECT_EQ(vertices.err,
            "tabulink: the first sheet of 'book.ods', 'Hidden', is hidden; give --vertex-sheet "
            "NAME|N to read it or another: its sheets: 1 'Hidden' (hidden), 2 'Data'\n"
            "Try 'tabulink --help' for more information.\n");
  EXPECT_FALSE(fs::exists(work_ / "out.net"));
}

TEST_F(WorkbookCliTest, ACellInsideMergedCellsIsNoEmptyCell) {
  // The empty text in row 3 is the covered part of A2:A3. Each of the two sheets has its merged
  // range in a different role, here a vertex name and in `weights` a weight.
  const MadeSheet data{"Data", false, {{"src", "dst"}, {"Anna", "Bob"}, {"", "Carl"}}, {"A2:A3"}};
  const MadeSheet weights{
      "Weights", false, {{"a", "b", "w"}, {"x", "y", "2"}, {"x", "z", ""}}, {"C2:C3"}};
  const std::string merged =
      ":Data:3: empty cell in column 1 (src): it is inside the merged cells A2:A3, whose value is "
      "in A2 only; unmerge the cells in the spreadsheet and fill the value into each row\n";
  for (const std::string& book : Books({data, weights})) {
    SCOPED_TRACE(book);
    // Kept, the cell would be a vertex or a weight that the sheet does not show.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--empty=keep"}, {"-s", "dst", "-t", "src"}}) {
      // The three sets of options must all end in the same message: by default, with empty cells
      // kept, and with the columns swapped so that the merged one is the target.
      std::vector<std::string> args = {book, "-o", "out.net"};
      args.insert(args.end(), options.begin(), options.end());
      const Result r = Run(args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, "tabulink: " + book + merged);
    }
    const Result weight = Run({book, "--sheet", "Weights", "-w", "w", "--empty=keep", "-o",
                               "out.net"});
    // Even --empty=keep, which takes a plain empty weight as 0, must not turn C3 into a weight of
    // 0.
    EXPECT_EQ(weight.status, 1);
    EXPECT_EQ(weight.err, "tabulink: " + book +
                              ":Weights:3: empty cell in column 3 (w): it is inside the merged cells "
                              "C2:C3, whose value is in C2 only; unmerge the cells in the "
                              "spreadsheet and fill the value into each row\n");
    EXPECT_FALSE(fs::exists(work_ / "out.net"));
    // Dropped when asked.
    const Result dropped = Run({book, "--empty=drop", "-o", "dropped.net"});
    EXPECT_EQ(dropped.status, 0) << dropped.err;
    // Row 3 goes as a whole, so Carl is no vertex either: Anna and Bob remain with one edge. The
    // other output name keeps this file apart from the check for out.net.
    EXPECT_EQ(dropped.err, "tabulink: 2 vertices, 1 edge from 2 rows; 1 dropped (1 empty cell)\n");
  }
}

TEST_F(WorkbookCliTest, DigitsThatNameOneSheetAndNumberAnotherAreAmbiguous) {
  // The sheet named "2" stands first and another one second, so the argument 2 fits both, one by
  // name and one by number.
  const MadeSheet two{"2", false, {{"a", "b"}, {"x", "y"}}, {}};
  const MadeSheet other{"Other", false, {{"c", "d"}, {"p", "q"}}, {}};
  for (const std::string& book : Books({two, other})) {
    SCOPED_TRACE(book);
    const Result r = Run({book, "--sheet", "2", "-o", "out.net"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "tabulink: ambiguous sheet '2' for '--sheet': it is sheet 2 ('Other') by number and "
              "sheet 1 by name; give sheet 2 by its name, or sheet 1 as 1\n"
              "Try 'tabulink --help' for more information.\n");
    EXPECT_FALSE(fs::exists(work_ / "out.net"));
    // No sheet is named "1", so here the digits can mean nothing but the position.
    const Result first = Run({book, "--sheet", "1", "-q"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "*Vertices 2\r\n1 \"x\"\r\n2 \"y\"\r\n*Edges\r\n1 2\r\n");
  }
  // The name and the number of the same sheet are no ambiguity.
  for (const std::string& book : Books({other, two})) {
    SCOPED_TRACE(book);
    // The order is now reversed: the sheet named "2" is also the second, and both readings lead to
    // the same edge from x to y.
    const Result r = Run({book, "--sheet", "2", "-q"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "*Vertices 2\r\n1 \"x\"\r\n2 \"y\"\r\n*Edges\r\n1 2\r\n");
  }
}

TEST_F(WorkbookCliTest, AnEmptySheetPointsToTheOthers) {
  const MadeSheet empty{"Empty", false, {}, {}};
  const MadeSheet data{"Data", false, {{"src", "dst"}, {"Ann", "Bob"}}, {}};
  for (const std::string& book : Books({empty, data})) {
    SCOPED_TRACE(book);
    const Result r = Run({book, "-o", "out.net"});
    // Being empty is a matter of the data and not of the options, so the status is 1 and no hint
    // at --help follows, although the message suggests --sheet.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tabulink: " + book +
                         ":Empty: nothing to convert: the table has no rows; pick the sheet with "
                         "--sheet: 1 'Empty' (0 rows, 0 columns), 2 'Data' (2 rows, 2 columns)\n");
    EXPECT_FALSE(fs::exists(work_ / "out.net"));
  }
  // A workbook of one sheet has no other to point to.
  for (const std::string& book : Books({empty})) {
    const Result r = Run({book, "-o", "out.net"});
    EXPECT_EQ(r.status, 1);
    // The message ends after the reason, with neither the advice to use --sheet nor a list of
    // sheets.
    EXPECT_EQ(r.err, "tabulink: " + book + ":Empty: nothing to convert: the table has no rows\n");
  }
}

}  // namespace
