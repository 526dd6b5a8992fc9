// SPDX-License-Identifier: MIT
#include "app/progress_bar.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/memory_source.h"

namespace tabulink {
namespace {

using namespace std::chrono_literals;

// What erases a line of `length` characters.
std::string Erasing(size_t length) { return "\r" + std::string(length, ' ').append("\r"); }

TEST(ProgressBarTest, ByteCounts) {
  const struct {
    uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {999, "999 B"},
      {1000, "1.0 kB"},
      {1049, "1.0 kB"},
      {1050, "1.1 kB"},
      {999949, "999.9 kB"},
      {999950, "1.0 MB"},
      {71330694, "71.3 MB"},
      {362625893000, "362.6 GB"},
      {UINT64_MAX, "18.4 EB"},
  };
  for (const auto& c : cases) EXPECT_EQ(ByteCountText(c.bytes), c.text) << c.bytes;
}

TEST(ProgressBarTest, LinesFitTheTerminal) {
  const struct {
    int64_t rows;
    uint64_t bytes;
    std::optional<uint64_t> total;
    int columns;
    std::string line;
  } cases[] = {
      // Standard input or a pipe: no share.
      {1, 512, std::nullopt, 80, "tabulink: 1 row, 512 B read"},
      {1200000, 43500000, std::nullopt, 80, "tabulink: 1200000 rows, 43.5 MB read"},
      // A workbook's sheet: rows only.
      {1200000, 0, std::nullopt, 80, "tabulink: 1200000 rows"},
      // A file: the bar of at most 30 cells, and the share rounded down.
      {1200000, 43500000, 71330694, 80,
       "tabulink: 1200000 rows, 43.5 MB read [##################            ]   60%"},
      {5, 100, 100, 80, "tabulink: 5 rows, 100 B read [##############################]  100%"},
      // A file that grew while it was read stays at 100%; an empty one has no share.
      {5, 150, 100, 50, "tabulink: 5 rows, 150 B read [############]  100%"},
      {0, 0, 0, 80, "tabulink: 0 rows, 0 B read"},
      // A narrow terminal: a shorter bar, then none, then the line is cut before the last column.
      {7, 50, 100, 48, "tabulink: 7 rows, 50 B read [#####      ]   50%"},
      {7, 50, 100, 38, "tabulink: 7 rows, 50 B read   50%"},
      {7, 50, 100, 20, "tabulink: 7 rows, 5"},
      {7, 50, 100, 1, ""},
  };
  for (const auto& c : cases) {
    const std::string line = ProgressLine(c.rows, c.bytes, c.total, c.columns);
    EXPECT_EQ(line, c.line) << c.columns;
    EXPECT_LT(line.size(), static_cast<size_t>(std::max(c.columns, 1)));
  }
}

TEST(ProgressBarTest, ThrottleWaitsASecondThenDrawsFourTimesASecond) {
  const ProgressClock::time_point start{};
  ProgressThrottle throttle(start);
  EXPECT_FALSE(throttle.Due(start));
  EXPECT_FALSE(throttle.Due(start + 999ms));
  EXPECT_TRUE(throttle.Due(start + 1000ms));
  EXPECT_FALSE(throttle.Due(start + 1001ms));
  EXPECT_FALSE(throttle.Due(start + 1249ms));
  EXPECT_TRUE(throttle.Due(start + 1250ms));
  // After a pause the next drawing is due at once, then again a quarter second later.
  EXPECT_TRUE(throttle.Due(start + 5000ms));
  EXPECT_FALSE(throttle.Due(start + 5100ms));
  EXPECT_TRUE(throttle.Due(start + 5250ms));
}

// The bar as the terminal receives it: redrawn in place, padded over a longer line, erased.
class ProgressBarDrawingTest : public ::testing::Test {
 protected:
  ProgressBarDrawingTest() : raw_(std::string(1000, 'x'), 100), counted_(raw_) {}

  std::unique_ptr<ProgressBar> Bar(bool erase_when_read) {
    return std::make_unique<ProgressBar>(err_, counted_, 1000, 100, erase_when_read,
                                         [this] { return now_; });
  }
  void Read() {
    char buffer[100];
    counted_.Read(buffer, sizeof buffer);
  }

  std::ostringstream err_;
  ProgressClock::time_point now_{};
  testing::MemorySource raw_;
  CountingSource counted_;
};

TEST_F(ProgressBarDrawingTest, DrawsAfterASecondAndErasesItsLine) {
  auto bar = Bar(false);
  Read();
  bar->RowsRead(10, false);
  now_ += 500ms;
  bar->RowsRead(20, false);
  EXPECT_EQ(err_.str(), "") << "nothing in the first second";
  now_ += 600ms;
  Read();
  bar->RowsRead(123, false);
  const std::string first =
      "\rtabulink: 123 rows, 200 B read [######                        ]   20%";
  EXPECT_EQ(err_.str(), first);
  now_ += 100ms;
  bar->RowsRead(150, false);
  EXPECT_EQ(err_.str(), first) << "at most four times a second";
  // The last count is drawn when the rows are all read, over the longer line before it.
  now_ += 10ms;
  Read();
  bar->RowsRead(9, true);
  const std::string last =
      "\rtabulink: 9 rows, 300 B read [#########                     ]   30%  ";
  EXPECT_EQ(err_.str(), first + last);
  bar->Clear();
  const std::string erased = Erasing(first.size() - 1);
  EXPECT_EQ(err_.str(), first + last + erased);
  bar.reset();
  EXPECT_EQ(err_.str(), first + last + erased) << "erased once";
}

TEST_F(ProgressBarDrawingTest, ErasesWhenTheRowsAreReadIfTheNetworkGoesToTheTerminal) {
  auto bar = Bar(true);
  now_ += 2s;
  bar->RowsRead(1, false);
  const std::string drawn = err_.str();
  ASSERT_NE(drawn, "");
  bar->RowsRead(1, true);
  EXPECT_EQ(err_.str(), drawn + Erasing(drawn.size() - 1));
}

TEST_F(ProgressBarDrawingTest, ARunOfLessThanASecondShowsNothing) {
  {
    auto bar = Bar(false);
    now_ += 900ms;
    bar->RowsRead(5, false);
    bar->RowsRead(5, true);
  }
  EXPECT_EQ(err_.str(), "");
}

// An error unwinds through the bar's owner, which erases the bar before the message is written.
TEST_F(ProgressBarDrawingTest, TheDestructorErasesADrawnBar) {
  {
    auto bar = Bar(false);
    now_ += 1s;
    bar->RowsRead(5, false);
  }
  const std::string text = err_.str();
  ASSERT_GT(text.size(), 2u);
  EXPECT_TRUE(text.ends_with(std::string(20, ' ') + "\r"));
}

}  // namespace
}  // namespace tabulink
