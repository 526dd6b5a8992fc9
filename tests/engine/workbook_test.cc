// SPDX-License-Identifier: MIT
// Workbooks as tables: the cell rules on workbooks that LibreOffice saved as .xlsx and .ods (and
// on parts written by hand that it never writes), the sheets, the rows with their numbers, and
// the damaged and hostile archives that are refused.
#include "engine/workbook/workbook.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/messages.h"
#include "engine/run_error.h"
#include "engine/table_opening.h"
#include "engine/workbook/cell_text.h"
#include "engine/workbook/inflate.h"
#include "engine/workbook/read_ahead.h"
#include "engine/workbook/sheet_source.h"
#include "engine/workbook/xml_reader.h"
#include "engine/workbook/zip_archive.h"
#include "tests/support/memory_source.h"
#include "tests/support/stored_zip.h"

namespace tabulink {
namespace {

// Opened as binary so that no platform changes line ends inside an archive. A missing file fails
// the test through EXPECT and gives back an empty string, so the caller goes on with no data.
std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(TABULINK_WORKBOOKS) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

using Rows = std::vector<std::pair<int64_t, std::vector<std::string>>>;

// Every row of a sheet with its number.
Rows ReadSheet(const std::string& file, std::string_view choice, std::string* chosen = nullptr,
               size_t columns = 0) {
  // The data, the access to it, the workbook and the sheet are each built on the one before;
  // declared in this order, they are destroyed in reverse.
  const std::string data = Fixture(file);
  MemoryRandomAccess bytes(data);
  const std::unique_ptr<Workbook> book = Workbook::Open(bytes, file);
  std::string name;
  std::unique_ptr<SheetReader> sheet = book->OpenSheet(choice, name);
  EXPECT_NE(sheet, nullptr) << file << " " << choice;
  // After the failed expectation, return no rows instead of calling through a null reader.
  if (sheet == nullptr) return {};
  if (chosen != nullptr) *chosen = name;
  // Set before the first row is read. The default of 0 leaves the rows whole, as the tests that
  // pass no limit show.
  sheet->LimitColumns(columns);
  Rows rows;
  SheetRow row;
  while (sheet->Next(row)) {
    std::vector<std::string> cells;
    // The one SheetRow is filled anew by each Next, so its cells are copied into strings here.
    for (size_t k = 0; k < row.size(); ++k) cells.emplace_back(row[k]);
    rows.emplace_back(row.number, std::move(cells));
  }
  return rows;
}

// The message of the BadWorkbookError or BadRowError that `call` throws, with its line.
template <class Call>
std::string ErrorOf(Call call) {
  // Only RunError is turned into text; any other exception leaves the call and fails the test.
  try {
    call();
  } catch (const RunError& error) {
    std::string text = messages::ErrorText(error);
    // A row error gets its line in front, as in "4: the formula in cell A4 ...". An error without
    // a line, such as a damaged archive, gives the message alone.
    if (error.line() > 0) text = std::to_string(error.line()) + ": " + text;
    return text;
  }
  return "no error";
}

TEST(WorkbookTest, CellsBecomeTheTextAUserSees) {
  // LibreOffice's own saves of one workbook, in both formats, read the same.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"text", "Ann Lee"},
      {"integer", "57"},
      {"decimal", "0.1"},
      {"negative", "-3.25"},
      {"large", "123456789012"},
      {"tiny", "1.5e-9"},
      {"date", "2019-03-14"},
      {"datetime", "2019-03-14T08:30:00"},
      {"time", "08:30:00"},
      {"true", "TRUE"},
      {"false", "FALSE"},
      {"percent", "0.5"},
      {"sum", "57"},
      {"joined", "Ann Lee"},
      {"error", ""},
      {"rich", "Zoë Öst"},
      {"lines", "first\nsecond"},
      {"blank", ""},
      {"merged", "top left"},
      {"below", ""},
      {"old date", "1900-03-01"},
      {"spaces", "  Ann  Lee "},
  };
  for (const std::string file : {"cells.xlsx", "cells.ods"}) {
    SCOPED_TRACE(file);
    std::string name;
    const Rows rows = ReadSheet(file, "", &name);
    EXPECT_EQ(name, "Cells");
    // One header row and 22 cases. The empty row 20 does not appear, so index and row number drift
    // apart from there on.
    ASSERT_EQ(rows.size(), expected.size() + 1);
    EXPECT_EQ(rows[0].second, (std::vector<std::string>{"case", "cell"}));
    for (size_t k = 0; k < expected.size(); ++k) {
      const auto& [number, cells] = rows[k + 1];
      SCOPED_TRACE(expected[k].first);
      // Stops before cells[0] is used on a row without cells.
      ASSERT_FALSE(cells.empty());
      EXPECT_EQ(cells[0], expected[k].first);
      // A row may end before its empty cells, so a missing second cell counts as the empty text.
      EXPECT_EQ(cells.size() > 1 ? cells[1] : "", expected[k].second);
      // Merged cells keep their value in the top-left cell only: what they cover reads empty.
      if (expected[k].first == "merged" || expected[k].first == "below") {
        // Text in a third column would mean that a value hidden under the merged cell had come
        // through.
        EXPECT_LE(cells.size(), 2u) << cells.back();
      }
    }
    // The sheet's row numbers: row 20 is empty and left out.
    EXPECT_EQ(rows[18].first, 19);
    // The last row before the gap has index 18 and number 19; the next index already has number
    // 21.
    EXPECT_EQ(rows[19].first, 21);
    EXPECT_EQ(rows.back().first, 24);
  }
}

// An .xlsx workbook of one sheet whose part holds `sheet_data` and then `after` it.
std::string OneSheetXlsx(const std::string& sheet_data, const std::string& after) {
  // Builds the least that leads to a sheet: the workbook part names the sheet and its relationship
  // rId1, and the relationships part leads from that to sheet.xml. The `after` text follows the
  // closed sheetData, which is where merged ranges stand, so a reader meets them only after all
  // the rows.
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  return StoredZip({
      {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                              "\"><sheets><sheet name=\"Big\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"sheet.xml\"/>"
       "</Relationships>"},
      {"xl/sheet.xml", "<worksheet xmlns=\"" + main + "\"><sheetData>" + sheet_data +
                           "</sheetData>" + after + "</worksheet>"},
  });
}

TEST(WorkbookTest, MergedRangesListedAfterManyRowsEmptyWhatTheyCover) {
  // Enough rows that the reader keeps them in a file until it has read the merged ranges at the
  // end; a range covers the value of the last row's second cell and one covers the first rows'.
  constexpr int kRows = 200000;
  std::string cells;
  for (int r = 1; r <= kRows; ++r) {
    const std::string n = std::to_string(r);
    // Column A holds an inline string and column B the row's number, so each row that comes back
    // can be checked against its own number.
    cells += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>name " + n +
             "</t></is></c><c r=\"B" + n + "\"><v>" + n + "</v></c></row>";
  }
  // The first range has its top-left cell in row 199999, so only B200000 loses its value. The
  // second keeps A1 and covers B1, A2 and B2.
  const std::string data = OneSheetXlsx(
      cells, "<mergeCells count=\"2\"><mergeCell ref=\"B199999:B200000\"/>"
             "<mergeCell ref=\"A1:B2\"/></mergeCells>");
  MemoryRandomAccess bytes(data);
  const std::unique_ptr<Workbook> book = Workbook::Open(bytes, "big.xlsx");
  std::string name;
  const std::unique_ptr<SheetReader> sheet = book->OpenSheet("", name);
  SheetRow row;
  int count = 0;
  while (sheet->Next(row)) {
    ++count;
    const std::string n = std::to_string(row.number);
    SCOPED_TRACE(n);
    if (row.number == 1) {
      // B1 is covered and was the last cell, so the row becomes shorter instead of ending in an
      // empty cell.
      ASSERT_EQ(row.size(), 1u);
      EXPECT_EQ(row[0], "name 1");
    } else if (row.number == kRows) {
      // B200000 is covered by the range that begins one row above; only its name in column A is
      // left.
      ASSERT_EQ(row.size(), 1u);
    } else {
      ASSERT_EQ(row.size(), 2u);
      EXPECT_EQ(row[0], "name " + n);
      // Row 199999 comes this way too: as the top-left cell of its range, B199999 keeps its value.
      EXPECT_EQ(row[1], n);
    }
  }
  EXPECT_EQ(count, kRows - 1);  // row 2 is all covered

  // A formula without its value is told at its row, after the rows before it.
  const std::string no_value = OneSheetXlsx(
      "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"4\"><c r=\"A4\"><f>A1</f></c></row>"
      "<row r=\"5\"><c r=\"A5\"><v>5</v></c></row>", "");
  MemoryRandomAccess no_value_bytes(no_value);
  const std::unique_ptr<Workbook> no_value_book = Workbook::Open(no_value_bytes, "f.xlsx");
  const std::unique_ptr<SheetReader> formulas = no_value_book->OpenSheet("", name);
  // The row before the faulty one must still be delivered; the error waits for the next call.
  ASSERT_TRUE(formulas->Next(row));
  EXPECT_EQ(row.number, 1);
  // The 4 is the number in the sheet, although this is only the second row of the part.
  EXPECT_EQ(ErrorOf([&] { formulas->Next(row); }),
            "4: the formula in cell A4 was saved without its value; open the workbook in a "
            "spreadsheet program, let it calculate and save it");
}

TEST(WorkbookTest, TheChecksumIsZlibsInPiecesOfAnySize) {
  // A fixed seed, so each run tests the same bytes and a failure can be repeated.
  std::mt19937 random(7);
  std::string data(70000, '\0');
  for (char& c : data) c = static_cast<char>(random());
  const auto zlib = [&](size_t from, size_t size) {
    return static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(data.data() + from), size));
  };
  // Each length from 0 to 599 is tried, so whatever block size the checksum works in up to there,
  // the remainders before and after it are covered.
  for (size_t size = 0; size < 600; ++size) {
    // The second start shifts the data by 3 bytes, for code that treats aligned and unaligned data
    // differently.
    for (const size_t from : {size_t{0}, size_t{3}}) {
      const size_t cut = size / 3;
      // The result of the first piece is passed in as the start of the second: 599 bytes are
      // summed as 199 and then 400, and must equal zlib's sum over all 599. Below 3 bytes the
      // first piece is empty and must leave the start value unchanged.
      const uint32_t crc = Crc32(Crc32(0, data.data() + from, cut), data.data() + from + cut,
                                 size - cut);
      ASSERT_EQ(crc, zlib(from, size)) << size << " from " << from;
    }
  }
  // One long run from an odd offset, 69999 bytes in a single call.
  EXPECT_EQ(Crc32(0, data.data() + 1, data.size() - 1), zlib(1, data.size() - 1));
}

// A stream of `data` that throws after it when `fails`.
class FailingAfter : public ByteSource {
 public:
  FailingAfter(std::string data, bool fails) : data_(std::move(data)), fails_(fails) {}
  size_t Read(char* buffer, size_t size) override {
    // At most 4093 bytes at a time, whatever is asked for, so the pieces do not line up with
    // buffers whose size is a power of two.
    const size_t n = std::min({size, data_.size() - at_, size_t{4093}});
    // The error takes the place of the end: it is thrown once all data has been handed out, where
    // a sound source would return 0.
    if (n == 0 && fails_) throw BadWorkbookError("book.xlsx", "damaged");
    std::memcpy(buffer, data_.data() + at_, n);
    at_ += n;
    return n;
  }

 private:
  std::string data_;
  bool fails_;
  size_t at_ = 0;
};

TEST(WorkbookTest, AStreamReadAheadGivesItsBytesThenItsError) {
  // A little more than 3 MiB, so the data does not end on a MiB boundary.
  std::string data(3 * 1048576 + 12345, '\0');
  // The first term alone would repeat every 256 bytes. The second changes every 1000 bytes, so
  // that a block lost, doubled or swapped does not go unnoticed.
  for (size_t k = 0; k < data.size(); ++k) data[k] = static_cast<char>(k * 7 + k / 1000);
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    ReadAheadSource ahead(std::make_unique<FailingAfter>(data, fails));
    std::string got;
    char buffer[70000];
    const std::string error = ErrorOf([&] {
      // The sizes change from read to read: 1000, then 8919, and never more than 69999, which fits
      // the buffer of 70000.
      for (size_t n, k = 0; (n = ahead.Read(buffer, 1000 + (k * 7919) % 69000)) > 0; ++k) {
        got.append(buffer, n);
      }
    });
    // The bytes are collected outside the lambda and so survive the exception: all of them must
    // arrive before the error does. A plain truth test keeps a failure from printing megabytes of
    // data.
    EXPECT_TRUE(got == data) << got.size();
    EXPECT_EQ(error, fails ? "book.xlsx: damaged" : "no error");
  }
  // Left before its end, it stops its thread.
  ReadAheadSource left(std::make_unique<FailingAfter>(data, false));
  char byte = 0;
  // Reads a single byte and then leaves the scope with most of the stream unread. If the
  // destructor waited for a thread that was itself waiting for room, the test would hang here.
  EXPECT_EQ(left.Read(&byte, 1), 1u);
  EXPECT_EQ(byte, data[0]);
}

TEST(WorkbookTest, SheetsByNameOrNumber) {
  for (const std::string file : {"cells.xlsx", "cells.ods"}) {
    SCOPED_TRACE(file);
    const std::string data = Fixture(file);
    MemoryRandomAccess bytes(data);
    const std::unique_ptr<Workbook> book = Workbook::Open(bytes, file);
    const std::vector<SheetInfo> sheets = book->Sheets();
    ASSERT_EQ(sheets.size(), 3u);
    EXPECT_EQ(sheets[0].name, "Cells");
    EXPECT_EQ(sheets[1].name, "Second");
    std::string name;
    // A choice that fits no sheet gives a null reader and no exception; the same holds for a
    // number beyond the three sheets.
    EXPECT_EQ(book->OpenSheet("Third", name), nullptr);
    EXPECT_EQ(book->OpenSheet("4", name), nullptr);
    // Another letter case names the sheet that alone has that name so.
    EXPECT_EQ(ReadSheet(file, "SECOND", &name), (Rows{{1, {"only", "row"}}}));
    // The name handed back is the sheet's own spelling, not the choice as it was typed.
    EXPECT_EQ(name, "Second");
    EXPECT_EQ(ReadSheet(file, "2", &name), (Rows{{1, {"only", "row"}}}));
    EXPECT_EQ(name, "Second");
    EXPECT_EQ(ReadSheet(file, "Second"), (Rows{{1, {"only", "row"}}}));
    // Row 4 is empty and left out, so the numbers go from 3 to 5.
    EXPECT_EQ(ReadSheet(file, "3"),
              (Rows{{1, {"a", "b"}}, {2, {"a", "b"}}, {3, {"a", "b"}}, {5, {"c", "c", "c"}}}));
  }
}

TEST(WorkbookTest, TagsWrittenInAnyWayReadAlike) {
  // Cells whose start tags a one-step read takes (by bytes or by masks, short and long) or leaves
  // to the full parser: the same value whatever the spelling.
  const std::string long_note(120, 'x');
  // One cell for each column from A to L, all in one row, so a tag read wrongly also shifts or
  // loses the cells behind it. The values with '>' and '/' in them check that such characters
  // inside quotes do not end the tag.
  const std::vector<std::string> cells = {
      "<c r=\"A1\"><v>7</v></c>",
      "<c r=\"B1\"  s=\"0\"     note=\"spaced\"><v>7</v></c>",
      "<c r = \"C1\" note=\"blanks around the equals sign\"><v>7</v></c>",
      "<c r=\"D1\" xml:space=\"preserve\" note=\"a prefixed attribute\"><v>7</v></c>",
      "<c r=\"E1\" a1=\"1\" a2=\"2\" a3=\"3\" a4=\"4\" a5=\"5\" a6=\"6\" a7=\"7\" a8=\"8\"><v>7</v></c>",
      "<c r=\"F1\" note=\"a>b\"><v>7</v></c>",
      "<c r=\"G1\" note=\"x/y=z, and long enough\"><v>7</v></c>",
      "<c r=\"H1\" note=\"empty, and long enough\"/>",
      "<c r=\"I1\" note=\"" + long_note + "\"><v>7</v></c>",
      "<c r='J1' note='single quotes, long enough'><v>7</v></c>",
      "<c r=\"K1\" note=\"" + long_note.substr(0, 98) + "\"><v>7</v></c>",
      "<c r=\"L1\"\n note=\"a line break in the tag\"><v>7</v></c>",
  };
  std::string row = "<row r=\"1\" spans=\"1:12\" note=\"a row tag long enough\">";
  for (const std::string& cell : cells) row += cell;
  // The second row makes sure that the reader is still in step after the unusual tags; its own end
  // tag has a blank before the '>'.
  row += "</row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row >";
  const std::string data = OneSheetXlsx(row, "");
  MemoryRandomAccess bytes(data);
  const std::unique_ptr<Workbook> book = Workbook::Open(bytes, "tags.xlsx");
  std::string name;
  const std::unique_ptr<SheetReader> sheet = book->OpenSheet("", name);
  SheetRow read;
  ASSERT_TRUE(sheet->Next(read));
  // The empty cell H1 counts too, because cells with text follow it.
  ASSERT_EQ(read.size(), cells.size());
  for (size_t k = 0; k < cells.size(); ++k) {
    // Index 7 is H1, the one cell without a value.
    EXPECT_EQ(read[k], k == 7 ? "" : "7") << cells[k];
  }
  ASSERT_TRUE(sheet->Next(read));
  EXPECT_EQ(read.number, 2);
  EXPECT_FALSE(sheet->Next(read));
}

TEST(WorkbookTest, SheetNamesInAnotherLetterCaseMustBeUnique) {
  // Written by hand: two sheets whose names differ only in letter case (which the spreadsheet
  // programs do not allow, and other writers may).
  const std::string main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  // Both sheets lead to the same part, so only their names can tell them apart.
  const std::string data = StoredZip({
      {"xl/workbook.xml", "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                              "\"><sheets><sheet name=\"Copy\" r:id=\"rId1\"/>"
                              "<sheet name=\"COPY\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" + rel + "/worksheet\" Target=\"sheet.xml\"/>"
       "</Relationships>"},
      {"xl/sheet.xml", "<worksheet xmlns=\"" + main + "\"><sheetData/></worksheet>"},
  });
  MemoryRandomAccess bytes(data);
  const std::unique_ptr<Workbook> book = Workbook::Open(bytes, "copies.xlsx");
  std::string name;
  // "copy" equals neither name exactly and fits both when case is ignored, so no sheet is chosen.
  EXPECT_EQ(book->OpenSheet("copy", name), nullptr);
  // An exact match wins even though the other name fits as well when case is ignored.
  EXPECT_NE(book->OpenSheet("COPY", name), nullptr);
  EXPECT_EQ(name, "COPY");
  EXPECT_NE(book->OpenSheet("Copy", name), nullptr);
  EXPECT_EQ(name, "Copy");
}

TEST(WorkbookTest, TimesDateTimesAndErrorValues) {
  // LibreOffice's saves: times shown as 13:30 and date-times shown without their seconds read as
  // ISO 8601 with seconds; error values read as empty cells and say which they were.
  for (const std::string file : {"sheets.xlsx", "sheets.ods"}) {
    SCOPED_TRACE(file);
    // The empty texts in row 3 and row 4 are the cells with error values; the rest of the row is
    // read as usual.
    EXPECT_EQ(ReadSheet(file, "Edges"),
              (Rows{{1, {"source", "target", "weight", "when"}},
                    {2, {"Ann Lee", "Bob Stone", "2", "13:30:00"}},
                    {3, {"Bob Stone", "Ann Lee", "", "2019-03-14T08:30:15"}},
                    {4, {"", "Ann Lee", "1", "00:05:07"}}}));
    // Opened a second time, as ReadSheet keeps only the texts of the cells and not their errors.
    const std::string data = Fixture(file);
    MemoryRandomAccess bytes(data);
    const std::unique_ptr<Workbook> book = Workbook::Open(bytes, file);
    std::string name;
    const std::unique_ptr<SheetReader> sheet = book->OpenSheet("Edges", name);
    SheetRow row;
    std::vector<std::string> errors;
    while (sheet->Next(row)) {
      for (size_t k = 0; k < 4; ++k) {
        if (!row.Error(k).empty()) {
          // Row and column are written as a user counts them: k = 2 in row 3 becomes "3:3".
          errors.push_back(std::to_string(row.number) + ":" + std::to_string(k + 1) + " " +
                           std::string(row.Error(k)));
        }
      }
    }
    // Only the two cells with error values report one; an entry for any other cell would make the
    // list longer.
    EXPECT_EQ(errors, (std::vector<std::string>{"3:3 #DIV/0!", "4:1 #N/A"}));
  }
}

TEST(WorkbookTest, TheCoauthorBookReadsAsItsCsvExport) {
  // LibreOffice's CSV export of each sheet, split naively (the compared rows have no quotes),
  // against the rows of its .xlsx and .ods saves: the same texts and integers.
  for (const std::string sheet : {"Edges", "Nodes"}) {
    const std::string csv = Fixture("book-" + sheet + ".csv");
    for (const std::string file : {"book.xlsx", "book.ods"}) {
      SCOPED_TRACE(file + " " + sheet);
      const Rows rows = ReadSheet(file, sheet);
      ASSERT_GE(rows.size(), 6u);
      EXPECT_EQ(rows[0].second[0], sheet == "Edges" ? "author" : "name");
      if (sheet == "Edges") {
        EXPECT_EQ(rows[1].second, (std::vector<std::string>{"Ann Lee", "Bob Stone", "3",
                                                            "2019-03-14", "met at a workshop"}));
        EXPECT_EQ(rows[3].first, 5);  // after an empty row
        EXPECT_EQ(rows[4].second[1], "Smith, J.");
        EXPECT_EQ(rows[4].second[2], "5");  // a formula's saved value
        EXPECT_EQ(rows[4].second[4], "the \"Stones\"");
        // The index counts rows with content and the number is the sheet's: index 4 is row 6, and
        // after the empty rows 7 and 8 index 5 is row 9.
        EXPECT_EQ(rows[5].first, 9);
        EXPECT_EQ(rows[5].second[4], "two\nlines");
        EXPECT_EQ(rows[6].second[0], "Łukasz Żak");
      } else {
        EXPECT_EQ(rows[1].second,
                  (std::vector<std::string>{"Ann Lee", "Physics", "TRUE", "2001-09-01"}));
      }
    }
  }
}

TEST(WorkbookTest, DatesInThe1904System) {
  for (const std::string file : {"dates-1904.xlsx", "dates-1904.ods"}) {
    SCOPED_TRACE(file);
    const Rows rows = ReadSheet(file, "");
    ASSERT_EQ(rows.size(), 4u);
    // The two date systems start 1462 days apart, so a workbook read in the wrong one would be
    // about four years off.
    EXPECT_EQ(rows[1].second[1], "2019-03-14");
    EXPECT_EQ(rows[2].second[1], "2019-03-14T08:30:00");
    // The second day of this system: 1904-01-01 has the serial number 0 and this date has 1.
    EXPECT_EQ(rows[3].second[1], "1904-01-02");
  }
}

TEST(WorkbookTest, PartsThatLibreOfficeNeverWrites) {
  // Written by hand: inline strings, runs with a phonetic run, _xHHHH_ escapes, the 1904 system
  // with built-in, custom and elapsed formats, a date cell, an error, a string formula, a
  // boolean, styled empty cells, a name with its own prefix; and the same with every name
  // prefixed, stored without compression.
  const Rows expected = {
      {1, {"name", "other"}},
      {2, {" Ann ", "Bob"}},
      {4, {"東京 Tower", "line\r\nbreak and _x0041_"}},
      {5, {"2019-03-14", "2019-03-14", "36:00:00"}},
      {6, {"2019-03-14T08:30:00", "", "name", "TRUE"}},
      {9, {"7", "1e+21"}},
  };
  // Both files must give exactly the same rows: the prefix of a name and the way a part is stored
  // in the archive make no difference.
  EXPECT_EQ(ReadSheet("handmade.xlsx", ""), expected);
  EXPECT_EQ(ReadSheet("prefixed.xlsx", ""), expected);
  // Cells beyond the columns asked for are not read.
  const Rows narrow = ReadSheet("handmade.xlsx", "", nullptr, 1);
  // The limit shortens rows but drops none: the six rows remain, each with its first cell.
  ASSERT_EQ(narrow.size(), 6u);
  for (const auto& [number, cells] : narrow) EXPECT_EQ(cells.size(), 1u) << number;

  // A formula saved without its value stops at its row.
  EXPECT_EQ(ErrorOf([] { ReadSheet("handmade.xlsx", "NoValue"); }),
            "3: the formula in cell B3 was saved without its value; open the workbook in a "
            "spreadsheet program, let it calculate and save it");
}

TEST(WorkbookTest, OpenDocumentCountsSpacesAndNotes) {
  // Written by hand: header rows, rows and cells written once with a count (a million empty rows
  // at the end among them), spaces as text:s, a note, a merged cell over a hidden value, an
  // error value, two paragraphs with a tab.
  EXPECT_EQ(ReadSheet("handmade.ods", ""),
            (Rows{{1, {"name", "other"}},
                  {2, {"a", "2", "2"}},
                  {3, {"a", "2", "2"}},
                  {4, {"a", "2", "2"}},
                  {7, {"  two spaces ", "", "", "first\nsecond\ttab"}}}));
  // The error carries the row's number in the sheet and the cell's own name.
  EXPECT_EQ(ErrorOf([] { ReadSheet("handmade.ods", "NoValue"); }),
            "2: the formula in cell B2 was saved without its value; open the workbook in a "
            "spreadsheet program, let it calculate and save it");
}

TEST(WorkbookTest, DamagedAndHostileArchivesAreRefused) {
  // Each file with a piece of the message expected for it. Where the rest depends on details of
  // the damage, only the fixed part is given.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"cut-short.xlsx", "damaged workbook: no zip directory at its end"},
      {"compound.xlsx", std::string(messages::kWorkbookCompound)},
      {"not-a-workbook.zip", std::string(messages::kNotAWorkbook)},
      {"damaged.xlsx", "damaged workbook: part 'xl/worksheets/sheet1.xml' "},
      {"encrypted.xlsx", std::string(messages::kWorkbookEncrypted)},
      {"encrypted.ods", std::string(messages::kWorkbookEncrypted)},
      {"zip64.xlsx", std::string(messages::kWorkbookZip64)},
      {"bomb.xlsx",
       "damaged workbook: part 'xl/worksheets/sheet1.xml' unpacks to more than the "
       "2000 bytes its directory declares (a zip bomb?)"},
      {"outside.xlsx",
       "refused: the zip archive holds a path outside itself ('../../outside.txt')"},
      {"overlap.xlsx", "overlaps another part"},
      {"entities.xlsx", "a document type declaration, which is not read"},
  };
  for (const auto& [hostile, message] : cases) {
    const std::string& file = hostile;
    SCOPED_TRACE(file);
    // Opening the archive, opening the sheet and reading its rows all happen inside the call,
    // since a fault may show at any of these steps: in the directory at once, in a packed part
    // only while it is read.
    const std::string text = ErrorOf([&] {
      const std::string data = Fixture("hostile/" + file);
      MemoryRandomAccess bytes(data);
      const std::unique_ptr<Workbook> book = Workbook::Open(bytes, file);
      std::string chosen;
      std::unique_ptr<SheetReader> sheet = book->OpenSheet("", chosen);
      SheetRow row;
      while (sheet->Next(row)) {
      }
    });
    // The message begins with the name given to Open, which here lacks the folder that the fixture
    // was loaded from.
    EXPECT_TRUE(text.starts_with(file + ": ")) << text;
    EXPECT_NE(text.find(message), std::string::npos) << text;
  }
}

TEST(WorkbookTest, EveryCutOfAWorkbookIsRefusedOrRead) {
  // No prefix and no damaged byte of a real workbook crashes the reader or reads past its data.
  const std::string data = Fixture("book.xlsx");
  // Steps of 97 bytes keep the number of runs bearable and still reach all regions of the archive.
  for (size_t size = 0; size < data.size(); size += 97) {
    // Each position is used twice: once the file ends there, and once the file is whole but has a
    // single bit changed at that byte.
    for (const bool flip : {false, true}) {
      std::string bytes = data.substr(0, flip ? data.size() : size);
      if (flip) bytes[size] = static_cast<char>(bytes[size] ^ 0x20);
      MemoryRandomAccess file(bytes);
      try {
        const std::unique_ptr<Workbook> book = Workbook::Open(file, "cut.xlsx");
        std::string name;
        for (const SheetInfo& info : book->Sheets()) {
          std::unique_ptr<SheetReader> sheet = book->OpenSheet(info.name, name);
          SheetRow row;
          // A damaged workbook may list a sheet that then cannot be opened, so the reader is
          // checked before use.
          while (sheet != nullptr && sheet->Next(row)) {
          }
        }
      } catch (const RunError& error) {
        // Reading to the end without an error is accepted as well. What is not accepted is an
        // error of another kind or another type of exception.
        EXPECT_TRUE(error.kind() == ErrorKind::kBadWorkbook || error.kind() == ErrorKind::kBadRow)
            << error.what();
      }
    }
  }
}

TEST(WorkbookTest, TableOpeningReadsASheetAsRowsWithTheSheetsNumbers) {
  TableRequest request;
  request.path = std::string(TABULINK_WORKBOOKS) + "/book.ods";
  request.workbooks = true;
  request.sheet = "Edges";
  request.header = true;
  // Rows 1 and 2 are passed over, which makes row 3 the header.
  request.top_lines = 2;  // rows, as the sheet counts them
  const std::unique_ptr<OpenedTable> table = OpenedTable::Open(request);
  ASSERT_NE(table->sheet(), nullptr);
  EXPECT_EQ(table->sheet()->name, "Edges");
  // The cells of row 3, as its texts are the first that follow the two rows left out.
  EXPECT_EQ(table->header(),
            (std::vector<std::string>{"Zoë Öst", "Łukasz Żak", "1", "2019-03-14T08:30:00"}));
  const std::unique_ptr<RowSource> rows = table->Rows();
  Fields fields;
  std::vector<std::pair<RowKind, int64_t>> seen;
  // Next runs in the condition, and kEnd ends the loop before anything is recorded for it.
  for (RowKind kind; (kind = rows->Next(fields)) != RowKind::kEnd;) {
    seen.emplace_back(kind, rows->line());
  }
  // The header row again, then the sheet's rows from 4 on: its empty rows blank, none after the
  // last row with text.
  const std::vector<std::pair<RowKind, int64_t>> expected = {
      {RowKind::kFields, 3}, {RowKind::kBlank, 4},   {RowKind::kFields, 5},
      {RowKind::kFields, 6}, {RowKind::kBlank, 7},   {RowKind::kBlank, 8},
      {RowKind::kFields, 9}, {RowKind::kFields, 10}, {RowKind::kFields, 11}};
  EXPECT_EQ(seen, expected);
  // The three are the blank rows 4, 7 and 8 from the list above.
  EXPECT_EQ(*table->sheet()->empty_rows, 3);

  // A text table opened the same way is read from its first byte.
  request.path = std::string(TABULINK_WORKBOOKS) + "/book-Edges.csv";
  // No lines are passed over now, so the header is the first line of the file and begins with
  // "author".
  request.top_lines = 0;
  request.decode = true;
  request.quotes = QuoteRule::kCsv;
  const std::unique_ptr<OpenedTable> text = OpenedTable::Open(request);
  EXPECT_EQ(text->sheet(), nullptr);
  EXPECT_EQ(text->header().front(), "author");
}

TEST(CellTextTest, NumbersAsTheShortestTextThatReadsBack) {
  // The cases fix where plain digits give way to an exponent: 1e20 is written out and 1e21 is not;
  // 1.5e-7 is written out and 1.25e-8 is not. Negative zero loses its sign.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.1, "0.1"},
      {57, "57"},
      {-3.25, "-3.25"},
      {1e6, "1000000"},
      {-0.0, "0"},
      {1e20, "100000000000000000000"},
      {1e21, "1e+21"},
      {1.5e-7, "0.00000015"},
      {1e-8, "1e-8"},
      {1.25e-8, "1.25e-8"},
      {-2.5e22, "-2.5e+22"},
      {0.30000000000000004, "0.30000000000000004"},
      {123456789012345680000.0, "123456789012345680000"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(NumberText(value), text) << text;
  // A stored text may have more digits than needed: this one rounds to the same double as 0.01, so
  // its shortest text is "0.01" again.
  EXPECT_EQ(ParseStoredNumber("1.0000000000000001E-2"), 0.01);
  EXPECT_EQ(ParseStoredNumber(" +57 "), 57);
  // Words that a general number parser may accept are refused, and so is a number with anything
  // but blanks behind it.
  EXPECT_FALSE(ParseStoredNumber("inf"));
  EXPECT_FALSE(ParseStoredNumber("12a"));
}

TEST(CellTextTest, DateFormatsAndSerialDates) {
  // Letters count only outside quotes and square brackets: "day" in quotes and the d of [Red] make
  // no date. An m is a month or a minute depending on its neighbours, as in "mmm-yy" and "mm:ss",
  // and a bracketed [h] means elapsed hours instead of a time of day.
  const std::vector<std::pair<std::string, DateKind>> formats = {
      {"General", DateKind::kNone},
      {"0.00%", DateKind::kNone},
      {"yyyy\\-mm\\-dd", DateKind::kDate},
      {"[$-409]mmmm d, yyyy;@", DateKind::kDate},
      {"hh:mm", DateKind::kTime},
      {"h:mm AM/PM", DateKind::kTime},
      {"[h]:mm:ss", DateKind::kDuration},
      {"mm:ss", DateKind::kTime},
      {"d/m/yy h:mm", DateKind::kDateTime},
      {"\"day\" 0", DateKind::kNone},
      {"[Red]0.00;[Blue]-0.00", DateKind::kNone},
      {"0.00E+00", DateKind::kNone},
      {"mmm-yy", DateKind::kDate},
  };
  for (const auto& [code, kind] : formats) EXPECT_EQ(DateKindOfFormat(code), kind) << code;
  EXPECT_EQ(SerialDateText(43538, DateKind::kDate, false), "2019-03-14");
  // The fraction is the part of a day: 0.3541666667 times 24 is 8.5 hours. The stored value is not
  // exact, so the seconds have to be rounded.
  EXPECT_EQ(SerialDateText(43538.3541666667, DateKind::kDateTime, false), "2019-03-14T08:30:00");
  // The same day as 43538 above: 43538 - 1462 = 42076 in the 1904 system.
  EXPECT_EQ(SerialDateText(42076, DateKind::kDate, true), "2019-03-14");
  EXPECT_EQ(SerialDateText(1, DateKind::kDate, false), "1900-01-01");
  EXPECT_EQ(SerialDateText(59, DateKind::kDate, false), "1900-02-28");
  // The 1900 system counts a 29 February 1900 that the calendar never had. Serial 60 keeps that
  // text, and the numbers below and above it need different offsets to give true dates.
  EXPECT_EQ(SerialDateText(60, DateKind::kDate, false), "1900-02-29");
  EXPECT_EQ(SerialDateText(61, DateKind::kDate, false), "1900-03-01");
  // 0.99999999 of a day is 86399.999 seconds, which rounds to a full 86400. A time alone has no
  // date to carry into, so it wraps to midnight.
  EXPECT_EQ(SerialDateText(0.99999999, DateKind::kTime, false), "00:00:00");
  EXPECT_EQ(SerialDateText(2958466, DateKind::kDate, false), std::nullopt);  // year 10000
  EXPECT_EQ(SerialDateText(-1, DateKind::kDate, false), std::nullopt);
  // Here there is a date to carry into: 59.7 seconds round to 60, which moves on the minute, the
  // hour and the day.
  EXPECT_EQ(IsoDateText("2019-03-14T23:59:59.7"), "2019-03-15T00:00:00");
  EXPECT_EQ(IsoDateText("2019-13-14"), std::nullopt);
  EXPECT_EQ(IsoDurationText("PT36H00M00S"), "36:00:00");
  // The day becomes 24 hours and is added to the 2, and the half second is rounded up: 26:30:01.
  EXPECT_EQ(IsoDurationText("P1DT02H30M00.5S"), "26:30:01");
}

TEST(XmlReaderTest, EntitiesNamespacesAndErrors) {
  const std::string xml =
      "<?xml version=\"1.0\"?>\r\n<!-- a comment --><a:root xmlns:a=\"urn:a\" xmlns=\"urn:b\">"
      "<item at=\"x &amp; y&#x41;&#66;\tz\">one &lt;&gt;&quot;&apos; two\r\nthree"
      "<![CDATA[<raw> &amp;]]></item><empty/><a:item at='&quot;'/></a:root>";
  testing::MemorySource source(xml, 7);
  // Each namespace gets a number, and names are compared by that number and not by prefix: <item>
  // lies in the default namespace urn:b and is 1, while <a:item> lies in urn:a and is 0.
  XmlReader reader(source, {{"urn:a", 0}, {"urn:b", 1}}, "book", "part");
  // The XML declaration and the comment give no token; the root's start is the first.
  ASSERT_EQ(reader.Next(), XmlReader::Token::kStart);
  EXPECT_TRUE(reader.Is(0, "root"));
  ASSERT_EQ(reader.Next(), XmlReader::Token::kStart);
  EXPECT_TRUE(reader.Is(1, "item"));
  // An attribute without a prefix is in no namespace, even where a default one is declared. Its
  // references are decoded to & and AB, and the tab in the value becomes a space.
  EXPECT_EQ(reader.Attribute(XmlReader::kNoNamespace, "at"), "x & yAB z");
  std::string text;
  reader.AppendText(text);
  // Text and CDATA are joined into one string. Entities are decoded in the text but not in the
  // CDATA, and CR LF becomes a single LF.
  EXPECT_EQ(text, "one <>\"' two\nthree<raw> &amp;");
  // AppendText has also consumed the end tag of the item, so the next token is already the start
  // of the next element.
  ASSERT_EQ(reader.Next(), XmlReader::Token::kStart);
  EXPECT_TRUE(reader.Is(1, "empty"));
  // An element closed in its own tag still gives a start and an end, so callers need no special
  // case for it.
  EXPECT_EQ(reader.Next(), XmlReader::Token::kEnd);
  ASSERT_EQ(reader.Next(), XmlReader::Token::kStart);
  EXPECT_TRUE(reader.Is(0, "item"));
  EXPECT_EQ(reader.Attribute(XmlReader::kNoNamespace, "at"), "\"");
  reader.Skip();
  // Skip has passed the end of <a:item>, so this is the end of the root.
  EXPECT_EQ(reader.Next(), XmlReader::Token::kEnd);
  EXPECT_EQ(reader.Next(), XmlReader::Token::kEndOfDocument);

  // Each input with the beginning of the reason expected for it. The last one, nothing but '<',
  // has no reason given: it must merely be refused as not well-formed.
  const std::vector<std::pair<std::string, std::string>> broken = {
      {"<a><b></a>", "</a> closes <b>"},
      {"<a>&nbsp;</a>", "the entity '&nbsp;', which XML does not define"},
      {"<a>&#0;</a>", "a character reference to no character"},
      {"<a x=1/>", "an attribute value without quotes"},
      {"<a><b x=\"1\"", "the part ends inside a tag"},
      {"<p:a/>", "the prefix 'p' is not declared"},
      {"<!DOCTYPE a><a/>", "a document type declaration, which is not read"},
      {"<a></a>text", "text outside the root element"},
      {std::string(300, '<'), ""},
  };
  for (const auto& [input, message] : broken) {
    SCOPED_TRACE(input);
    testing::MemorySource bad(input);
    XmlReader bad_reader(bad, {}, "book", "part");
    const std::string error = ErrorOf([&] {
      // Reads to the end, since most faults come after tokens that are still valid. An input that
      // is accepted gives "no error", which the expectation below does not find either.
      while (bad_reader.Next() != XmlReader::Token::kEndOfDocument) {
      }
    });
    EXPECT_NE(error.find("book: damaged workbook: part 'part' is not well-formed (" + message),
              std::string::npos)
        << error;
  }
}

}  // namespace
}  // namespace tabulink
