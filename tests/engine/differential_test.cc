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
#include "engine/field_splitter.h"
#include "tests/support/run_fakes.h"

namespace tabulink {
namespace {

namespace fs = std::filesystem;

// ---- The reference ----

std::vector<std::string> ReferenceRows(const std::string& bytes) {
  std::vector<std::string> rows;
  size_t i = 0;
  while (i < bytes.size() && bytes[i] != 26) {
    std::string row;
    bool ended = false;
    for (; i < bytes.size() && bytes[i] != '\n'; ++i) {
      if (bytes[i] == 26) {
        // The row ends here; the rest of the line is skipped, and a second 26 ends the data.
        for (++i; i < bytes.size() && bytes[i] != '\n'; ++i) {
          if (bytes[i] == 26) ended = true;
        }
        break;
      }
      if (bytes[i] != '\r') row += bytes[i];
    }
    rows.push_back(row);
    if (ended) break;
    if (i < bytes.size()) ++i;  // the LF
  }
  return rows;
}

std::string ReferenceTrim(const std::string& text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32) --e;
  return text.substr(b, e - b);
}

std::vector<std::string> ReferenceSplit(std::string row, const std::string& separator) {
  std::vector<std::string> fields;
  while (!row.empty()) {
    const size_t at = row.find(separator);
    if (at == std::string::npos) {
      fields.push_back(row);
      break;
    }
    fields.push_back(row.substr(0, at));
    row.erase(0, at + separator.size());
  }
  return fields;
}

std::string Fold(std::string name) {
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return name;
}

struct Table {
  std::string bytes;
  std::string separator = ",";
  int64_t first = 1;
  int64_t second = 2;
  int64_t value = 3;  // 0: constant 1, negative: none
  int64_t top_lines = 0;
  bool two_mode = false;
};

struct Names {
  std::map<std::string, int64_t> numbers;
  std::vector<std::string> labels;
  int64_t Find(const std::string& name) {
    auto [it, added] = numbers.try_emplace(Fold(name), static_cast<int64_t>(labels.size()) + 1);
    if (added) labels.push_back(name);
    return it->second;
  }
};

std::string ReferenceNetwork(const Table& t) {
  const std::vector<std::string> rows = ReferenceRows(t.bytes);
  Names first;
  Names second;
  Names& second_names = t.two_mode ? second : first;
  std::vector<std::string> edges;
  for (size_t r = static_cast<size_t>(std::max<int64_t>(t.top_lines, 0)); r < rows.size(); ++r) {
    if (ReferenceTrim(rows[r]).empty()) continue;
    std::string row;
    for (char c : rows[r]) {
      if (c != '"' && c != '\'') row += c;
    }
    const std::vector<std::string> fields = ReferenceSplit(row, t.separator);
    const auto field = [&](int64_t k) {
      return k >= 1 && k <= static_cast<int64_t>(fields.size()) ? fields[static_cast<size_t>(k - 1)]
                                                                : std::string();
    };
    std::string a = field(t.first);
    std::string b = field(t.second);
    if (a.empty()) a = t.two_mode ? "***UNKNOWN1***" : "***UNKNOWN***";
    if (b.empty()) b = t.two_mode ? "***UNKNOWN2***" : "***UNKNOWN***";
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
    if (shift == 0) {
      out += edge + "\r\n";
      continue;
    }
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
  static const char* const kNames[] = {"ann",        "Ann",        "ANN",    "bob b", "Bob B",
                                       "\xc3\xa9va", "\xc3\x89va", "O'Neil", "\"Q\"", " ",
                                       "x;y",        "a,b",        "z",      "Z",     "[",
                                       "{",          "@",          "`",      "a\tb",  "abcdefgh",
                                       "ABCDEFGH",   "abcdefghi",  ""};
  const uint64_t pick = random() % 40;
  if (pick < std::size(kNames)) return kNames[pick];
  std::string name = "n" + std::to_string(random() % 3000);
  if (random() % 2) name = Fold(name);
  return name;
}

Table RandomTable(std::mt19937_64& random, size_t rows, bool odd_bytes) {
  static const char* const kSeparators[] = {",", ";", "\t", " ", "::"};
  Table t;
  t.separator = kSeparators[random() % std::size(kSeparators)];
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
    const size_t fields = 1 + random() % 4;
    for (size_t f = 0; f < fields; ++f) {
      if (f > 0) t.bytes += t.separator;
      t.bytes += f == 2 ? std::to_string(random() % 100) : RandomName(random);
    }
    if (odd_bytes) {
      const uint64_t odd = random() % 60;
      if (odd == 0) t.bytes += "\r";
      if (odd == 1) t.bytes.insert(t.bytes.size() - 2 * (t.bytes.size() > 2), "\r");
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

class TableSettings : public RunSettings {
 public:
  TableSettings(const Table& t, std::string input, std::string output)
      : table_(t), input_(std::move(input)), output_(std::move(output)) {
    if (t.value == 0) format_.value = ValueKind::kConstantOne;
    if (t.value > 0) {
      format_.value = ValueKind::kField;
      format_.value_column = t.value;
    }
  }
  std::string InputFileName() override { return input_; }
  std::string OutputFileName() override { return output_; }
  std::string_view Separator() override { return table_.separator; }
  int64_t FirstColumn() override { return table_.first; }
  int64_t SecondColumn() override { return table_.second; }
  int64_t Mode() override { return table_.two_mode ? 2 : 1; }
  int64_t TopLinesToIgnore() override { return table_.top_lines; }
  const EdgeFormat& EdgeRecordFormat() override { return format_; }
  bool EmptyCellsAllowed() override { return true; }
  bool LoopsAllowed() override { return true; }
  bool Undirected() override { return true; }

 private:
  const Table& table_;
  std::string input_;
  std::string output_;
  EdgeFormat format_;
};

class DifferentialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tabulink-differential-" +
            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    Interactive = true;
  }

  std::string Convert(const Table& t, bool window) {
    const fs::path input = dir_ / "table.txt";
    const fs::path output = dir_ / "network.net";
    testing::WriteFile(input, t.bytes);
    Interactive = window;
    TableSettings settings(t, input.string(), output.string());
    testing::SilentFeedback feedback;
    EXPECT_EQ(CreateNetwork(settings, feedback), RunOutcome::kWritten);
    return testing::ReadFile(output);
  }

  fs::path dir_;
};

TEST_F(DifferentialTest, RandomTablesGiveTheReferenceNetwork) {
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
      long_rows += "long" + std::to_string(i) + std::string(60000 + random() % 9000, 'x') +
                   t.separator + "w" + std::to_string(i) + "\n";
    }
    t.bytes.insert(t.bytes.size() / 3, long_rows);
    SCOPED_TRACE(odd_bytes ? "with CR and byte 26" : "plain");
    ASSERT_GT(t.bytes.size(), size_t{2} << 20);
    ASSERT_EQ(Convert(t, false), ReferenceNetwork(t));
  }
}

// The row reader with tiny blocks, so that every row meets a block end somewhere.
class StringSource : public ByteSource {
 public:
  explicit StringSource(const std::string& bytes) : bytes_(bytes) {}
  size_t Read(char* buffer, size_t size) override {
    const size_t n = std::min(size, bytes_.size() - pos_);
    std::copy_n(bytes_.data() + pos_, n, buffer);
    pos_ += n;
    return n;
  }

 private:
  const std::string& bytes_;
  size_t pos_ = 0;
};

TEST(RowReaderBlocks, EveryBlockSizeReadsTheReferenceRows) {
  std::mt19937_64 random(11);
  for (int round = 0; round < 20; ++round) {
    const Table t = RandomTable(random, 60, true);
    const std::vector<std::string> expected = ReferenceRows(t.bytes);
    for (size_t block :
         {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{16}, size_t{4095}, size_t{4097}}) {
      StringSource source(t.bytes);
      RowReader reader(source, block);
      std::vector<std::string> rows;
      // Views of the rows read since the reader last said it must refill: they must still hold
      // their rows, as the row pass's lookup batch relies on.
      std::vector<std::string_view> views;
      for (;;) {
        if (!reader.NextRowInBuffer()) views.clear();
        if (reader.AtEnd()) break;
        views.push_back(reader.ReadRow());
        rows.emplace_back(views.back());
        for (size_t v = 0; v < views.size(); ++v) {
          ASSERT_EQ(views[v], rows[rows.size() - views.size() + v]) << "block size " << block;
        }
      }
      ASSERT_EQ(rows, expected) << "block size " << block;
      StringSource counted(t.bytes);
      ASSERT_EQ(CountRows(counted, block), static_cast<int64_t>(expected.size()));
    }
  }
}

}  // namespace
}  // namespace tabulink
