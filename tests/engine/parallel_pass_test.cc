// SPDX-License-Identifier: MIT
// The determinism harness: every table is converted on one thread and on 2, 3, 7 and 15, with
// ranges of a few bytes, so that range boundaries fall on quotes, CR LF pairs, bytes 26 and
// errors; the network file, the totals and the error must be the same byte for byte.
#include "engine/parallel_pass.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/conversion_run.h"
#include "engine/messages.h"
#include "engine/run_error.h"
#include "engine/side_files.h"
#include "engine/table_opening.h"
#include "tests/support/memory_source.h"
#include "tests/support/run_fakes.h"
#include "tests/support/run_folder.h"

namespace tabulink {
namespace {

struct Outcome {
  std::string network;  // "(none)" when no file was written
  std::string error;    // the error's text and line
  RunTotals totals;
};

// The run's settings: the named-option rules, or the nine parameters'.
struct Variant {
  const char* name;
  bool named;
  int64_t row_width = 0;
  bool two_mode = false;
  EmptyPolicy empty = EmptyPolicy::kError;
  LoopPolicy loops = LoopPolicy::kKeep;
  bool fold = true;
  bool header = true;
  int64_t top_lines = 0;
  bool ragged = false;  // longer rows cut to row_width and counted
  DuplicatePolicy duplicates = DuplicatePolicy::kKeep;
  bool undirected = true;
  // Side files: partitions, a vector, the mode partition and a legend beside the network, or all
  // in a project file.
  enum class Side { kNone, kFiles, kProject } side = Side::kNone;
};

const Variant kSummed = {
    .name = "named, duplicates summed", .named = true, .duplicates = DuplicatePolicy::kSum};

const Variant kVariants[] = {
    {"named", true},
    {"named, rows of at most 3 fields", true, 3},
    {"named two-mode, empty cells dropped", true, 0, true, EmptyPolicy::kDrop},
    {"named, loops dropped, exact names", true, 0, false, EmptyPolicy::kReplace, LoopPolicy::kDrop,
     false},
    {"named, loops an error, no header, top line", true, 0, false, EmptyPolicy::kReplace,
     LoopPolicy::kError, true, false, 1},
    {"named, longer rows cut to 3 fields", true, 3, false, EmptyPolicy::kError, LoopPolicy::kKeep,
     true, true, 0, true},
    {"nine parameters", false},
    {"nine parameters two-mode, two top lines", false, 0, true, EmptyPolicy::kReplace,
     LoopPolicy::kKeep, true, false, 2},
    kSummed,
    {.name = "named, side files", .named = true, .side = Variant::Side::kFiles},
    {.name = "named two-mode, project file",
     .named = true,
     .two_mode = true,
     .empty = EmptyPolicy::kDrop,
     .side = Variant::Side::kProject},
    {.name = "nine parameters, side files", .named = false, .side = Variant::Side::kFiles},
};

// The variants that merge duplicates: the first of them is among the variants above as well.
const Variant kMerging[] = {
    kSummed,
    {.name = "named two-mode, maxima of duplicates",
     .named = true,
     .two_mode = true,
     .empty = EmptyPolicy::kDrop,
     .duplicates = DuplicatePolicy::kMax},
    {.name = "named directed, duplicates counted, exact names",
     .named = true,
     .fold = false,
     .duplicates = DuplicatePolicy::kCount,
     .undirected = false},
};

class ParallelPassTest : public testing::RunFolderTest {
 protected:
  ParallelPassTest() : RunFolderTest("tabulink-parallel-") {}

  RunOptions OptionsFor(const Variant& variant) const {
    RunOptions options;
    options.input_path = Path("in.csv");
    options.output_name = Path("out.net");
    options.two_mode = variant.two_mode;
    options.top_lines = variant.top_lines;
    options.format.value = ValueKind::kField;
    options.format.value_column = 3;
    options.layout.separator = ",";
    options.layout.max_fields = 3;
    if (variant.named) {
      options.layout.quotes = QuoteRule::kCsv;
      options.rules.active = true;
      options.rules.header = variant.header;
      options.rules.trim = true;
      options.rules.sanitize = true;
      options.rules.fold = variant.fold;
      options.rules.empty = variant.empty;
      options.rules.loops = variant.loops;
      options.rules.weights = WeightRule::kNumber;
      options.rules.append = {{"at ", 0}, {"", 1}};
      options.rules.row_width = variant.row_width;
      options.rules.ragged = variant.ragged;
      options.rules.duplicates = variant.duplicates;
      options.undirected = variant.undirected;
      if (variant.row_width > 0) options.layout.max_fields = Fields::kMaxFields;
    } else {
      options.layout.quotes = QuoteRule::kStrip;
      options.format.info1 = {2, "[", "]"};
    }
    if (variant.side != Variant::Side::kNone) {
      // Classes from the other column of the row (texts), from the weights (whole numbers or
      // not), a vector of a fourth column (not always there, not always numbers), the modes.
      options.side.requests = {
          {.kind = SideKind::kPartition, .name = "other", .column = 2, .second_column = 1},
          {.kind = SideKind::kPartition, .name = "w", .column = 3, .missing_class = 9},
          {.kind = SideKind::kVector, .name = "v", .column = 4, .second_column = 4,
           .missing_number = "-1"},
          {.kind = SideKind::kModePartition, .name = "", .column = 0},
      };
      options.side.legend_path = Path("legend.tsv");
      if (variant.side == Variant::Side::kProject) options.side.project_path = Path("out.paj");
      options.layout.max_fields = std::max<int64_t>(options.layout.max_fields, 4);
    }
    options.threads.smallest_input = 0;
    return options;
  }

  Outcome Convert(RunOptions options, int threads, uint64_t range_size) {
    const std::vector<std::string> files =
        RunOutputNames(options.output_name, options.side, /*trim=*/true);
    for (const std::string& file : files) std::filesystem::remove(file);
    options.threads.count = threads;
    options.threads.range_size = range_size;
    Outcome outcome;
    try {
      OpenedTable opened(testing::RequestFor(options, Path("in.csv")));
      outcome.totals = ConvertTable(opened, options);
    } catch (const RunError& error) {
      outcome.error = messages::ErrorText(error) + " at line " + std::to_string(error.line());
    }
    // The network file, and the side files after it when there are any.
    for (const std::string& file : files) {
      if (file != files.front()) outcome.network += "\n== " + file + "\n";
      outcome.network += std::filesystem::exists(file) ? testing::ReadFile(file) : "(none)";
    }
    return outcome;
  }

  // The table converted on one thread, then on several with small ranges: the same outcome.
  void ExpectSameOnThreads(const std::string& table, const Variant& variant,
                           std::vector<uint64_t> range_sizes = {1, 5, 64}) {
    SCOPED_TRACE(variant.name);
    testing::WriteFile(Path("in.csv"), table);
    const RunOptions options = OptionsFor(variant);
    const Outcome one = Convert(options, 1, 0);
    for (const int threads : {2, 3, 7, 15}) {
      for (const uint64_t range_size : range_sizes) {
        SCOPED_TRACE("threads " + std::to_string(threads) + ", ranges of " +
                     std::to_string(range_size));
        const Outcome many = Convert(options, threads, range_size);
        EXPECT_EQ(many.network, one.network);
        EXPECT_EQ(many.error, one.error);
        EXPECT_EQ(many.totals.first_count, one.totals.first_count);
        EXPECT_EQ(many.totals.second_count, one.totals.second_count);
        EXPECT_EQ(many.totals.edges, one.totals.edges);
        EXPECT_EQ(many.totals.counts.rows, one.totals.counts.rows);
        EXPECT_EQ(many.totals.counts.dropped_empty, one.totals.counts.dropped_empty);
        EXPECT_EQ(many.totals.counts.dropped_loops, one.totals.counts.dropped_loops);
        EXPECT_EQ(many.totals.counts.labels_changed, one.totals.counts.labels_changed);
        EXPECT_EQ(many.totals.counts.merged, one.totals.counts.merged);
        EXPECT_EQ(many.totals.counts.ragged, one.totals.counts.ragged);
        EXPECT_EQ(many.totals.counts.first_ragged_line, one.totals.counts.first_ragged_line);
        EXPECT_EQ(many.totals.counts.ragged_name, one.totals.counts.ragged_name);
        EXPECT_EQ(many.totals.look_alike.has_value(), one.totals.look_alike.has_value());
        if (many.totals.look_alike && one.totals.look_alike) {
          EXPECT_EQ(many.totals.look_alike->name, one.totals.look_alike->name);
          EXPECT_EQ(many.totals.look_alike->lines[0], one.totals.look_alike->lines[0]);
          EXPECT_EQ(many.totals.look_alike->lines[1], one.totals.look_alike->lines[1]);
          EXPECT_EQ(many.totals.look_alike->more, one.totals.look_alike->more);
        }
      }
    }
  }
};

struct TableCase {
  const char* name;
  std::string table;
};

std::string Numbered(const char* pattern, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    for (const char* c = pattern; *c != '\0'; ++c)
      out += *c == '#' ? static_cast<char>('0' + i % 7) : *c;
  }
  return out;
}

const TableCase kTables[] = {
    {"PlainRows", "from,to,w\n" + Numbered("a#,b#,1\nB#,c#,2\n", 6)},
    {"QuotesAcrossRangeBoundaries",
     "from,to,w\n\"Ann\nLee\",Bob,1\n\"x,\"\"y\"\"\",\"Ann\nLee\",2\n  \"q\",r,3\n" +
         Numbered("\"n#\",\"m\n#\",4\n", 5)},
    {"CrLfSplitAcrossBoundaries", "from,to,w\r\n" + Numbered("a#,b#,1\r\nb#,a,2\r\n", 5)},
    {"EndOfDataInEveryRange", "from,to,w\n" + Numbered("a#,b,1\nc\x1a#,d,2\n", 4)},
    {"EndOfDataInQuotes", "from,to,w\na,\"b\x1a\",1\nc,d,2\ne\x1a,f,3\ng,h,4\n"},
    {"ErrorInTheLastRange", "from,to,w\n" + Numbered("a#,b#,1\n", 8) + "c,,2\n"},
    {"ErrorsInTwoRanges",
     "from,to,w\n" + Numbered("a#,b#,1\n", 3) + "x,y,oops\n" + Numbered("a#,b#,1\n", 5) + "c,,2\n"},
    {"LoopRows", "from,to,w\n" + Numbered("a#,A#,1\na#,b,2\n", 4)},
    // Side values: a name's later rows, which a later range may meet first, hold texts that are no
    // numbers; then one whose first row does.
    {"SideValuesOfFirstRows",
     "from,to,w,v\n" + Numbered("a#,b#,1,#.5\n", 7) + Numbered("b#,a#,2, x\na#,c,3,\n", 7)},
    {"SideValueThatIsNoNumber", "from,to,w,v\n" + Numbered("a#,b#,1,#.5\n", 7) +
                                    Numbered("b#,a#,2, x\na#,c,3,\n", 7) + "c,d,1,zz\n"},
    {"EmptyRanges", "\n\nfrom,to,w\n\n\n\na,b,1\n\n\n\n\n\nb,c,2\n\n\n"},
    {"OneHugeRow",
     "from,to,w\n" + std::string(300, 'x') + ",\"" + std::string(200, 'y') + "\n\",1\na,b,2\n"},
    {"AllNamesDistinct", "from,to,w\n" +
                             [] {
                               std::string out;
                               for (int i = 0; i < 40; ++i) {
                                 const std::string number = std::to_string(i);
                                 out.append("n").append(number).append(",m").append(number).append(
                                     ",1\n");
                               }
                               return out;
                             }()},
    {"OneNameOnly", "from,to,w\n" + Numbered("a,A,1\n", 20)},
    {"LabelsChangedBySanitizing",
     "from,to,w\n" + Numbered("\"a\"\"#\",\"b\n#\",1\n\"a\"\"#\",c,2\n", 6)},
    {"WeightsWithoutADigitBesideThePoint", "from,to,w\n" + Numbered("a#,b#,.5\nb#,c#,-5.\n", 6)},
    {"LongerRows", "from,to,w\n" + Numbered("a#,b#,1\nc#, d,2, e\n", 5) + "Penn, Ann,Fox, Bo\n"},
    // Names that a range leaves to the one-thread pass: an invisible character, a control one.
    {"NamesThatLookAlike", "from,to,w\n" + Numbered("a#,b#,1\n", 6) + "A\xE2\x80\x8B" "B,b1,2\n" +
                               Numbered("a#,b#,1\n", 6) + "AB,x,3\n" + Numbered("c#,b#,1\n", 4)},
    {"AControlCharacterInALateRange",
     "from,to,w\n" + Numbered("a#,b#,1\n", 9) + "p\aq,r,1\n" + Numbered("a#,b#,1\n", 3)},
    {"NamesEndingInALineBreak", "from,to,w\n" + Numbered("\"a# \n\",\"\r\nb#\",1\n", 5)},
    // A double quote is written as an apostrophe: the names are told apart on one thread.
    {"NamesThatLabelsWriteAlike", "from,to,w\n" + Numbered("a#,O'Brien,1\n", 4) +
                                      "\"O\"\"Brien\",b,2\n" + Numbered("c#,d#,1\n", 3)},
    {"QuotedNamesWithoutAClash", "from,to,w\n" + Numbered("\"O\"\"B#\",x,1\nx,\"O\"\"B#\",2\n", 4)},
    {"AClashBeforeAnErrorInALaterRange", "from,to,w\nx,O'Brien,1\n" + Numbered("a#,b#,1\n", 3) +
                                             "\"O\"\"Brien\",y,2\n" + Numbered("a#,b#,1\n", 4) +
                                             "c,,2\n"},
    {"UnclosedQuoteAtTheEnd", "from,to,w\na,b,1\nc,\"d\ne,f,2\ng,h,3\n"},
    {"NoFinalLineEnd", "from,to,w\na,b,1\nc,d,2"},
    {"HeaderOnly", "from,to,w\n"},
    {"NotUtf8InALateRow", "from,to,w\n" + Numbered("a#,b#,1\n", 9) + "x\xFF,y,2\nz,w,3\n"},
    {"NulByteInAQuotedName",
     "from,to,w\n" + Numbered("a#,b#,1\n", 5) + "\"n\n" + std::string(1, '\0') + "\",y,2\n"},
    {"ByteOrderMarkInsideTheTable", "from,to,w\n" + Numbered("\xEF\xBB\xBF"
                                                             "a#,b,1\n",
                                                             6)},
    {"ByteOrderMark",
     "\xEF\xBB\xBF"
     "from,to,w\r\n" +
         Numbered("a#,\"b\n#\",1\r\n", 6)},
};

TEST_F(ParallelPassTest, SameOutputOnAnyNumberOfThreads) {
  for (const TableCase& table : kTables) {
    SCOPED_TRACE(table.name);
    for (const Variant& variant : kVariants) ExpectSameOnThreads(table.table, variant);
  }
}

// Pairs that come back in later ranges, in either order, with weights whose sums and maxima depend
// on the order of the rows: the same folds as on one thread, the edges at their first rows.
TEST_F(ParallelPassTest, DuplicatesMergedOnAnyNumberOfThreads) {
  const TableCase tables[] = {
      {"WeightsWhoseSumsDependOnTheirOrder",
       "from,to,w\n" + Numbered("a#,b,0.1\nb,a#,0.2\nc,d,1e16\nd,c,1\nc,d,1\na#,b,0.3\n", 7) +
           Numbered("x#,y#,9007199254740993\ny#,x#,-2.5\nc,d,3\n", 4)},
      {"IntegersThatOverflowIntoDoubles",
       "from,to,w\n" + Numbered("p,q,9223372036854775807\nq,p,1\np,q,-5\ns#,t,7\n", 5)},
      {"MaximaOfEqualValues", "from,to,w\n" + Numbered("a,b,2\nb,a,2.0\na,b,+2\na#,c,-0\n", 6)},
      {"SumBeyondRangeInALateRange", "from,to,w\n" + Numbered("a#,b#,1\n", 8) + "x,y,1e308\n" +
                                         Numbered("a#,b#,1\n", 4) + "y,x,1e308\n" +
                                         Numbered("c#,d#,2\n", 4)},
      {"SumBeyondRangeBeforeABadRow", "from,to,w\nx,y,1.5e308\n" + Numbered("a#,b#,1\n", 6) +
                                          "x,y,1e308\n" + Numbered("a#,b#,1\n", 6) + "q,,1\n"},
      {"BadRowBeforeASumBeyondRange", "from,to,w\nx,y,1.5e308\n" + Numbered("a#,b#,1\n", 6) +
                                          "q,,1\n" + Numbered("a#,b#,1\n", 6) + "x,y,1e308\n"},
      {"OnePairOnly", "from,to,w\n" + Numbered("a,b,1.5\nb,a,2\n", 30)},
      // Records of 256 bytes and more among short ones (the line information holds the name).
      {"LongRecordsAmongShortOnes",
       "from,to,w\n" +
           Numbered(("a#,b#,1\n" + std::string(300, 'x') + "#,c,2\nb#,a#,3\n").c_str(), 8)},
  };
  for (const TableCase& table : tables) {
    SCOPED_TRACE(table.name);
    for (const Variant& variant : kMerging)
      ExpectSameOnThreads(table.table, variant, {5, 64, 1000});
  }
}

// Random tables over the bytes the rules care about, with rows of names that repeat.
TEST_F(ParallelPassTest, RandomTables) {
  std::mt19937 random(17);
  const std::vector<std::string> pieces = {"a",  "B",  "b",    "c,", ",",          ",1",  "\"",
                                           "\n", "\n", "\r\n", " ",  "\"x\"\"y\"", "2.5", "\x1a"};
  for (int round = 0; round < 60; ++round) {
    std::string table = "from,to,w\n";
    const int count = 5 + static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      // Bytes 26 are rare, so that most tables have rows after them.
      table += pieces[random() % (pieces.size() - (random() % 10 == 0 ? 0 : 1))];
    }
    SCOPED_TRACE(::testing::PrintToString(table));
    const Variant& variant = kVariants[random() % std::size(kVariants)];
    ExpectSameOnThreads(table, variant, {1 + random() % 9});
  }
}

// A table of some size in ranges of a few kilobytes: many chunks, each with many names.
TEST_F(ParallelPassTest, ManyChunks) {
  std::string table = "from,to,w\n";
  std::mt19937 random(3);
  for (int i = 0; i < 20000; ++i) {
    table.append("n").append(std::to_string(random() % 3000));
    table.append(",N").append(std::to_string(random() % 500));
    table.append(i % 50 == 0 ? ",\"2\n\"\n" : ",1.5\n");
  }
  ExpectSameOnThreads(table, kVariants[0], {4096});
  ExpectSameOnThreads(table, kVariants[2], {4096});
  ExpectSameOnThreads(table, kVariants[5], {4096});
  for (const Variant& variant : kMerging) ExpectSameOnThreads(table, variant, {4096});
  // Past the rows that opening the table reads ahead: a byte that is no UTF-8, a NUL byte, a
  // byte order mark inside the table.
  std::string clean = "from,to,w\n";
  for (int i = 0; i < 20000; ++i) {
    clean.append("n").append(std::to_string(random() % 3000));
    clean.append(",\"N\n").append(std::to_string(random() % 500)).append("\",1.5\n");
  }
  ExpectSameOnThreads(clean + "x\xFF,y,2\n", kVariants[0], {4096});
  ExpectSameOnThreads(clean + "\"x" + std::string(1, '\0') + "\",y,2\n", kVariants[2], {4096});
  // A lone CR ends a line under the named options: such a table is read on one thread.
  ExpectSameOnThreads(clean + "x,y\r2\rz,w,3\n", kVariants[0], {4096});
  ExpectSameOnThreads("\xEF\xBB\xBF" + clean +
                          "\xEF\xBB\xBF"
                          "x,y,2\n",
                      kVariants[1], {4096});
}

}  // namespace
}  // namespace tabulink
