// SPDX-License-Identifier: MIT
#include "engine/table_opening.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/run_error.h"
#include "tests/support/memory_source.h"
#include "tests/support/run_folder.h"

namespace tabulink {
namespace {

// Every row's cells, as the opened table's reader delivers them.
std::vector<std::vector<std::string>> AllRows(OpenedTable& table) {
  // Blank rows are left out, so the result may hold fewer rows than the reader delivered. Each
  // cell is copied into a string because Fields holds views, whose text need not outlast the next
  // call of Next.
  std::vector<std::vector<std::string>> rows;
  const std::unique_ptr<RowSource> reader = table.Rows();
  Fields fields;
  for (RowKind row; (row = reader->Next(fields)) != RowKind::kEnd;) {
    if (row == RowKind::kBlank) continue;
    std::vector<std::string>& cells = rows.emplace_back();
    // Fields are numbered from 1, so the last one is fields[fields.count()].
    for (int64_t k = 1; k <= fields.count(); ++k) cells.emplace_back(fields[k]);
  }
  return rows;
}

TableRequest NamedRequest() {
  TableRequest request;
  request.path = "in.csv";
  request.decode = true;
  request.quotes = QuoteRule::kCsv;
  request.header = true;
  return request;
}

TEST(TableOpening, DetectsReadsTheHeaderAndReadsEveryRowFromTheStart) {
  // Tiny reads, a byte order mark, top lines, and more rows than are read ahead.
  std::string table = "\xEF\xBB\xBFskipped line\nname;with\n";
  // Row i is written as ai;"b;i", with the separator inside the quotes, so a split that ignored
  // quoting would give three fields instead of two.
  for (int i = 0; i < 200; ++i) {
    const std::string n = std::to_string(i);
    table.append("a").append(n).append(";\"b;").append(n).append("\"\n");
  }
  testing::MemorySource bytes(table, 0, 13);
  TableRequest request = NamedRequest();
  request.top_lines = 1;
  request.rows_ahead = 2;
  OpenedTable opened(request, bytes);
  EXPECT_EQ(opened.layout().separator, ";");
  EXPECT_TRUE(opened.separator_detected());
  EXPECT_EQ(opened.header(), (std::vector<std::string>{"name", "with"}));
  // The header is held along with the two rows asked for: index 0 is the header, 1 is a0 and 2 is
  // a1.
  ASSERT_EQ(opened.rows_ahead().size(), 3U);
  EXPECT_EQ(opened.rows_ahead()[2].cells, (std::vector<std::string>{"a1", "b;1"}));
  // Skipped top lines still count: the skipped line is 1, the header 2, a0 3 and a1 4.
  EXPECT_EQ(opened.rows_ahead()[2].line, 4);
  EXPECT_FALSE(opened.splittable()) << "memory is no regular file";
  const auto rows = AllRows(opened);
  // The 200 data rows plus the header, which the reader hands out again although the opening has
  // already read it.
  ASSERT_EQ(rows.size(), 201U);
  EXPECT_EQ(rows.front(), opened.header());
  EXPECT_EQ(rows.back(), (std::vector<std::string>{"a199", "b;199"}));
  // The count covers the raw input, including the three bytes of the byte order mark and the
  // skipped line. It reaches the full size here because AllRows has read to the end.
  EXPECT_EQ(opened.raw_bytes().bytes(), table.size());
}

TEST(TableOpening, AGivenSeparatorWithoutHeaderReadsNothingAhead) {
  testing::MemorySource bytes("Ann\tBob\n\"Cy\tDan\n");
  TableRequest request;
  request.path = "in.txt";
  request.separator = "\t";
  OpenedTable opened(request, bytes);
  // This must come before AllRows, which reads the source and so raises the count.
  EXPECT_EQ(opened.raw_bytes().bytes(), 0U);
  EXPECT_TRUE(opened.header().empty());
  // The request leaves the quote rule at its default, under which the lone quote before Cy is
  // dropped. Under QuoteRule::kCsv it would open quoted text that never closes.
  EXPECT_EQ(AllRows(opened),
            (std::vector<std::vector<std::string>>{{"Ann", "Bob"}, {"Cy", "Dan"}}));
}

TEST(TableOpening, AFailedDetectionNamesTheTable) {
  // Comma splits the rows into a | b;c and x;y | z, semicolon into a,b | c and x | y,z. Both give
  // two fields in each row, so neither wins.
  testing::MemorySource bytes("a,b;c\nx;y,z\n");
  try {
    OpenedTable opened(NamedRequest(), bytes);
    FAIL() << "detected a delimiter";
  } catch (const RunError& error) {
    EXPECT_EQ(error.kind(), ErrorKind::kBadTable);
    // The name comes from the request's path, as the bytes themselves are in memory.
    EXPECT_EQ(error.file(), "in.csv");
    EXPECT_EQ(error.text(),
              "cannot detect the delimiter: each of comma (2 fields) and semicolon (2 fields) splits "
              "every one of the first rows alike; say which with -d");
  }
}

// Rows from another source: the opening skips its top rows, reads the header and the rows ahead,
// and its reader hands them out again (copies, with their lines) before the source's own.
TEST(TableOpening, RowsOfAnotherSourceAreReadAheadAndReplayed) {
  class Rows : public RowSource {
   public:
    Row Next(Fields& fields) override {
      // The list is static because the fields handed out are views into its strings, which must
      // stay valid after Next returns.
      static const std::vector<std::vector<std::string>> kRows = {
          {"title"}, {"from", "to", "w"}, {}, {"Ann", "Bob", "1"}, {"Bob", "Cy", "2"}};
      if (next_ == kRows.size()) return Row::kEnd;
      const auto& cells = kRows[next_++];
      std::string_view* out = fields.Room(cells.size());
      for (size_t k = 0; k < cells.size(); ++k) out[k] = cells[k];
      fields.SetCount(cells.size());
      in_buffer_ = true;
      row_line_ = static_cast<int64_t>(next_) + 100;
      return cells.empty() ? Row::kBlank : Row::kFields;
    }

   private:
    size_t next_ = 0;
  };
  TableRequest request;
  request.path = "sheet";
  request.top_lines = 1;
  request.header = true;
  request.rows_ahead = 1;
  OpenedTable opened(request, std::make_unique<Rows>());
  EXPECT_EQ(opened.header(), (std::vector<std::string>{"from", "to", "w"}));
  ASSERT_EQ(opened.rows_ahead().size(), 2U);
  // The blank row at 103 takes no place among the rows ahead, so the one row asked for is Ann's at
  // 104. The reader below still delivers the blank row.
  EXPECT_EQ(opened.rows_ahead()[1].line, 104);
  const std::unique_ptr<RowSource> rows = opened.Rows(2);
  Fields fields;
  std::vector<std::pair<int64_t, std::vector<std::string>>> seen;
  for (RowKind row; (row = rows->Next(fields)) != RowKind::kEnd;) {
    std::vector<std::string> cells;
    for (int64_t k = 1; k <= fields.count(); ++k) cells.emplace_back(fields[k]);
    seen.emplace_back(rows->line(), cells);
    EXPECT_EQ(rows->FieldsInBuffer(), seen.size() == 4) << "held rows are copies";
  }
  EXPECT_EQ(seen,
            (std::vector<std::pair<int64_t, std::vector<std::string>>>{{102, {"from", "to", "w"}},
                                                                       {103, {}},
                                                                       {104, {"Ann", "Bob", "1"}},
                                                                       {105, {"Bob", "Cy", "2"}}}));
}

class TableOpeningFiles : public testing::RunFolderTest {
 protected:
  TableOpeningFiles() : RunFolderTest("tabulink-opening-") {}
  void Write(const std::string& name, const std::string& text) {
    // Binary mode keeps line ends as given, so byte counts hold on every platform. The temporary
    // stream closes at the end of the statement, so the text is in the file before a test opens
    // it.
    std::ofstream(Path(name), std::ios::binary) << text;
  }
};

TEST_F(TableOpeningFiles, ARegularFileReadAsItIsCanBeSplit) {
  Write("plain.csv", "a,b\nAnn,Bob\n");
  Write("bom.csv",
        "\xEF\xBB\xBF"
        "a,b\nAnn,Bob\n");
  TableRequest request = NamedRequest();
  request.path = Path("plain.csv");
  OpenedTable plain(request);
  EXPECT_TRUE(plain.splittable());
  // Four bytes for the first row and eight for the second, line ends included.
  EXPECT_EQ(plain.size(), 12U);
  // Its ranges read apart, by position.
  ASSERT_NE(plain.positional(), nullptr);
  // The range runs from offset 4 up to but not including 8, which skips "a,b\n" and stops after
  // the comma.
  RangeSource range(*plain.positional(), 4, 8);
  char bytes[16];
  // A read may return fewer bytes than asked for, so the pieces are gathered until one returns 0.
  size_t got = 0;
  while (const size_t n = range.Read(bytes + got, sizeof bytes - got)) got += n;
  EXPECT_EQ(std::string(bytes, got), "Ann,");
  plain.Close();
  request.path = Path("bom.csv");
  OpenedTable bom(request);
  EXPECT_FALSE(bom.splittable()) << "its bytes are not the table's";
  EXPECT_EQ(bom.positional(), nullptr);
  EXPECT_EQ(bom.header(), (std::vector<std::string>{"a", "b"}));
  bom.Close();
  request.path = Path("missing.csv");
  EXPECT_THROW(OpenedTable missing(request), RunError);
}

}  // namespace
}  // namespace tabulink
