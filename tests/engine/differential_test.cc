// SPDX-License-Identifier: MIT
// The engine against a plain reference conversion on random tables. The engine reads in blocks,
// skips work for blocks without CR, byte 26 or quotes, and looks names up in batches with their
// slots fetched ahead; the reference does each step the simple way, one byte and one row at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/table_reader.h"
#include "tests/support/memory_source.h"
#include "tests/support/reference.h"
#include "tests/support/run_fakes.h"

namespace tabulink {
namespace {

namespace fs = std::filesystem;

// ---- The reference ----

struct Table {
  // One random case: the raw file bytes together with the settings they are to be read with. The
  // reference and the engine both work from this, so they cannot disagree about the input.
  std::string bytes;
  std::string separator = ",";
  // Columns count from 1. A row may be shorter than any of the three, and the missing cell then
  // reads as empty.
  int64_t first = 1;
  int64_t second = 2;
  int64_t value = 3;  // 0: constant 1, negative: none
  int64_t top_lines = 0;
  bool two_mode = false;
};

// The reference dictionary. Names are looked up by their folded form, while labels keep the first
// spelling met; a vertex number is the label's position plus 1.
struct Names {
  std::map<std::string, int64_t> numbers;
  std::vector<std::string> labels;
  int64_t Find(const std::string& name) {
    auto [it, added] =
        numbers.try_emplace(reference::Fold(name), static_cast<int64_t>(labels.size()) + 1);
    if (added) labels.push_back(name);
    return it->second;
  }
};

// Converts in one pass over the rows and writes afterwards. Edges are kept as text with each
// column's own numbers, because in 2-mode the second set can be shifted only when the size of the
// first is known.
std::string ReferenceNetwork(const Table& t) {
  const std::vector<std::string> rows = reference::Rows(t.bytes);
  Names first;
  Names second;
  // In 1-mode this is the same dictionary as first, so both columns share one numbering and second
  // stays empty.
  Names& second_names = t.two_mode ? second : first;
  std::vector<std::string> edges;
  for (size_t r = static_cast<size_t>(std::max<int64_t>(t.top_lines, 0)); r < rows.size(); ++r) {
    // Tested before the quotes are removed: a row of nothing but quotes is not blank and gives an
    // edge between unknown vertices.
    if (reference::Trim(rows[r]).empty()) continue;
    const std::vector<std::string> fields =
        reference::Split(reference::RemoveQuotes(rows[r]), t.separator);
    const auto field = [&](int64_t k) {
      return k >= 1 && k <= static_cast<int64_t>(fields.size()) ? fields[static_cast<size_t>(k - 1)]
                                                                : std::string();
    };
    std::string a = field(t.first);
    std::string b = field(t.second);
    if (a.empty()) a = t.two_mode ? "***UNKNOWN1***" : "***UNKNOWN***";
    if (b.empty()) b = t.two_mode ? "***UNKNOWN2***" : "***UNKNOWN***";
    // The first cell must be looked up before the second, since in 1-mode the order of the lookups
    // decides the vertex numbers.
    const int64_t from = first.Find(a);
    const int64_t to = second_names.Find(b);
    std::string edge = std::to_string(from) + " " + std::to_string(to);
    if (t.value == 0) edge += " 1";
    if (t.value > 0) edge += " " + (field(t.value).empty() ? "0" : field(t.value));
    edges.push_back(edge);
  }
  const int64_t shift = t.two_mode ? static_cast<int64_t>(first.labels.size()) : 0;
  std::string out = "*Vertices " + std::to_string(first.labels.size() + second.labels.size());
  if (t.two_mode) out += " " + std::to_string(first.labels.size());
  out += "\r\n";
  for (size_t i = 0; i < first.labels.size(); ++i) {
    out += std::to_string(i + 1) + " \"" + first.labels[i] + "\"\r\n";
  }
  for (size_t i = 0; i < second.labels.size(); ++i) {
    out +=
        std::to_string(static_cast<int64_t>(i) + 1 + shift) + " \"" + second.labels[i] + "\"\r\n";
  }
  out += "*Edges\r\n";
  for (const std::string& edge : edges) {
    // Zero in 1-mode, where the numbers are already final. It is also zero for a 2-mode table
    // without rows, which has no edges to shift.
    if (shift == 0) {
      out += edge + "\r\n";
      continue;
    }
    // With 3 vertices in the first set, "1 2 7" becomes "1 5 7". Without a value there is no
    // second blank; the length passed to substr is then huge and is cut at the end of the text.
    const size_t blank = edge.find(' ');
    const size_t next = edge.find(' ', blank + 1);
    const int64_t to = std::stoll(edge.substr(blank + 1, next - blank - 1)) + shift;
    out += edge.substr(0, blank) + " " + std::to_string(to) +
           (next == std::string::npos ? "" : edge.substr(next)) + "\r\n";
  }
  return out;
}

// ---- Random tables ----

// Names that collide after folding, differ only outside a..z, hold quotes or the separators, or are
// blank; plus a long tail of distinct names, so that the dictionary grows inside a batch.
std::string RandomName(std::mt19937_64& random) {
  // '@', '[', '`' and '{' are the direct neighbours of the ASCII letters, and '@' and '`' as well
  // as '[' and '{' differ by the same bit as upper and lower case. A fold that flipped that bit
  // without checking the range would merge them.
  static const char* const kNames[] = {"ann",        "Ann",        "ANN",    "bob b", "Bob B",
                                       "\xc3\xa9va", "\xc3\x89va", "O'Neil", "\"Q\"", " ",
                                       "x;y",        "a,b",        "z",      "Z",     "[",
                                       "{",          "@",          "`",      "a\tb",  "abcdefgh",
                                       "ABCDEFGH",   "abcdefghi",  ""};
  // 23 of the 40 picks take a name from the list; the other 17 make a numbered one, half of them
  // folded, so that both spellings must lead to one vertex.
  const uint64_t pick = random() % 40;
  if (pick < std::size(kNames)) return kNames[pick];
  std::string name = "n" + std::to_string(random() % 3000);
  if (random() % 2) name = reference::Fold(name);
  return name;
}

Table RandomTable(std::mt19937_64& random, size_t rows, bool odd_bytes) {
  static const char* const kSeparators[] = {",", ";", "\t", " ", "::"};
  Table t;
  t.separator = kSeparators[random() % std::size(kSeparators)];
  // Both may name the same column, which makes every row a loop. The value setting runs from -1 to
  // 3: no value, the constant 1, or a column that may well hold names instead of numbers.
  t.first = 1 + static_cast<int64_t>(random() % 2);
  t.second = 1 + static_cast<int64_t>(random() % 3);
  t.value = static_cast<int64_t>(random() % 5) - 1;
  t.top_lines = static_cast<int64_t>(random() % 3);
  t.two_mode = random() % 2 == 0;
  for (size_t r = 0; r < rows; ++r) {
    if (random() % 20 == 0) {
      t.bytes += random() % 2 ? "\n" : " \t\n";
      continue;
    }
    // One to four fields, so many rows lack the second or the value column.
    const size_t fields = 1 + random() % 4;
    for (size_t f = 0; f < fields; ++f) {
      if (f > 0) t.bytes += t.separator;
      t.bytes += f == 2 ? std::to_string(random() % 100) : RandomName(random);
    }
    if (odd_bytes) {
      const uint64_t odd = random() % 60;
      if (odd == 0) t.bytes += "\r";
      // Puts a CR two bytes before the end of the text so far, or at the very end while there are
      // two bytes or fewer, where the subtraction would otherwise wrap around. It can land inside
      // a name or a separator.
      if (odd == 1) t.bytes.insert(t.bytes.size() - 2 * (t.bytes.size() > 2), "\r");
      // Byte 26 is kept to the last four rows of a table.
      if (odd == 2 && r + 5 > rows)
        t.bytes +=
            "\x1a"
            "rest";
    }
    t.bytes += random() % 3 ? "\n" : "\r\n";
  }
  if (random() % 2) t.bytes += RandomName(random);  // a last row without a line end
  return t;
}

// ---- The engine ----

testing::FakeSettings SettingsFor(const Table& t, std::string input, std::string output) {
  testing::FakeSettings settings;
  settings.input = std::move(input);
  settings.output = std::move(output);
  settings.separator = t.separator;
  settings.first = t.first;
  settings.second = t.second;
  settings.mode = t.two_mode ? 2 : 1;
  settings.top_lines = t.top_lines;
  if (t.value == 0) settings.format.value = ValueKind::kConstantOne;
  if (t.value > 0) {
    settings.format.value = ValueKind::kField;
    settings.format.value_column = t.value;
  }
  // Random rows often have empty cells, and a window run would stop at the first one without this.
  settings.empty_allowed = true;
  return settings;
}

class DifferentialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tabulink-differential-" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the table, converts it and returns the bytes of the network. Input and output keep
  // their names, so each call writes over the last. The check is an EXPECT because an ASSERT
  // cannot be used in a function that returns a value.
  std::string Convert(const Table& t, bool window) {
    const fs::path input = dir_ / "table.txt";
    const fs::path output = dir_ / "network.net";
    testing::WriteFile(input, t.bytes);
    testing::FakeSettings settings = SettingsFor(t, input.string(), output.string());
    testing::SilentFeedback feedback;
    EXPECT_EQ(CreateNetwork(settings, feedback, window ? RunMode::kWindow : RunMode::kCommandLine),
              RunOutcome::kWritten);
    return testing::ReadFile(output);
  }

  fs::path dir_;
};

TEST_F(DifferentialTest, RandomTablesGiveTheReferenceNetwork) {
  // A fixed seed, and plain remainders instead of library distributions, give the same tables on
  // every run.
  std::mt19937_64 random(20261222);
  // Sizes around the lookup batch (128 rows) and its multiples, and some larger tables.
  const size_t sizes[] = {0, 1, 2, 127, 128, 129, 255, 256, 257, 700, 3000};
  for (int round = 0; round < 3; ++round) {
    for (size_t rows : sizes) {
      for (bool odd_bytes : {false, true}) {
        const Table t = RandomTable(random, rows, odd_bytes);
        SCOPED_TRACE("rows " + std::to_string(rows) + ", separator '" + t.separator + "', " +
                     (t.two_mode ? "2-mode" : "1-mode") + (odd_bytes ? ", CR and byte 26" : ""));
        const std::string expected = ReferenceNetwork(t);
        ASSERT_EQ(Convert(t, false), expected);
        // The mode may change the reports but not the network, so the window run is held to the
        // same bytes.
        ASSERT_EQ(Convert(t, true), expected);
      }
    }
  }
}

// More than one read block (1 MB), with long rows that cross the block ends.
TEST_F(DifferentialTest, TablesLargerThanAReadBlock) {
  std::mt19937_64 random(7);
  for (bool odd_bytes : {false, true}) {
    Table t = RandomTable(random, 20000, odd_bytes);
    std::string long_rows;
    for (int i = 0; i < 40; ++i) {
      // At least 60,000 bytes a row, so the 40 rows alone come to 2.4 million bytes, more than the
      // two blocks that the check below asks for.
      long_rows += "long" + std::to_string(i) + std::string(60000 + random() % 9000, 'x') +
                   t.separator + "w" + std::to_string(i) + "\n";
    }
    // The cut may fall in the middle of a row. That does no harm, as both sides read the same
    // bytes afterwards.
    t.bytes.insert(t.bytes.size() / 3, long_rows);
    SCOPED_TRACE(odd_bytes ? "with CR and byte 26" : "plain");
    ASSERT_GT(t.bytes.size(), size_t{2} << 20);
    ASSERT_EQ(Convert(t, false), ReferenceNetwork(t));
  }
}

// The table reader with tiny blocks, so that every row meets a block end somewhere.
TEST(TableReaderBlocks, EveryBlockSizeReadsTheReferenceRows) {
  std::mt19937_64 random(11);
  for (int round = 0; round < 20; ++round) {
    const Table t = RandomTable(random, 60, true);
    std::vector<std::string> expected = reference::Rows(t.bytes);
    // The reader delivers rows without their quotes, so the expected rows are brought to that form
    // first.
    for (std::string& row : expected) row = reference::RemoveQuotes(row);
    // One byte puts a block end after every byte of the table; 4095 and 4097 lie on either side of
    // a power of two.
    for (size_t block :
         {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{16}, size_t{4095}, size_t{4097}}) {
      testing::MemorySource source(t.bytes);
      TableReader::Layout layout;
      layout.separator = "\n";  // never inside a row: every row is its one field
      TableReader reader(source, layout, block);
      // Views of the rows read since the reader last called its hook: they must still hold their
      // rows, as the row pass's lookup batch relies on.
      std::vector<std::pair<std::string_view, size_t>> views;
      // Once the buffer moves, the views kept so far no longer point at their rows, so they are
      // dropped here and not compared again.
      reader.OnBufferMove([&views] { views.clear(); });
      std::vector<std::string> rows;
      Fields fields;
      while (reader.Next(fields) != TableReader::Row::kEnd) {
        rows.emplace_back(fields[1]);
        // The row is copied in any case, but its view is kept only when the cell lies in the read
        // buffer; elsewhere it need not outlast the next row.
        if (reader.FieldsInBuffer()) views.emplace_back(fields[1], rows.size() - 1);
        // All views still held are compared again after every row, so a buffer overwritten without
        // a call of the hook is noticed at the row that did it.
        for (const auto& [view, index] : views) {
          ASSERT_EQ(view, rows[index]) << "block size " << block;
        }
      }
      ASSERT_EQ(rows, expected) << "block size " << block;
      // Counting needs a source of its own, as the reader has used up the first one. It must find
      // the same number of rows, blank ones included.
      testing::MemorySource counted(t.bytes);
      ASSERT_EQ(TableReader::CountRows(counted, block), static_cast<int64_t>(expected.size()));
    }
  }
}

}  // namespace
}  // namespace tabulink
