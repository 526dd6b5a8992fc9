// SPDX-License-Identifier: MIT
#include "engine/messages.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "engine/progress.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

// Pins the exact wording shown to the user and the arithmetic of the progress display. The message
// tests compare whole strings, so a changed blank or full stop fails them. The progress tests
// first fix the rounding of HalfProgress, then use it as the reference for ProgressSteps, whose
// reports a recording RunFeedback collects.
TEST(MessagesTest, ErrorBoxAddsAFullStopAfterLettersAndDigits) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {
      {"Disk full", "Disk full."},
      {"I/O error 5", "I/O error 5."},
      {"Done.", "Done."},
      {"Stop!", "Stop!"},
      {"Disk full (out.net)", "Disk full (out.net)"},
      {"trailing ", "trailing "},
      {"", ""},
  };
  // Only the last character decides: a closing parenthesis or a blank gets no full stop, and an
  // empty message stays empty.
  for (const auto& c : cases) EXPECT_EQ(messages::ErrorBoxText(c.message), c.shown);
}

TEST(MessagesTest, FileErrorsNameTheirCause) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {ENOENT, "File not found"},
      {EACCES, "File access denied"},
      {EROFS, "File access denied"},
      {EISDIR, "File access denied"},
      {EMFILE, "Too many open files"},
      {ENOSPC, "Disk full"},
#ifdef EDQUOT  // not in every C library
      {EDQUOT, "Disk full"},
#endif
      {ENAMETOOLONG, "Invalid filename"},
      {EIO, "I/O error 5"},
      {ENOTDIR, "I/O error 20"},
  };
  // Codes without a text of their own show their number, so the 5 and 20 expected here hold where
  // EIO and ENOTDIR have those values, as on Linux.
  for (const auto& c : cases) EXPECT_EQ(messages::IoErrorText(c.code), c.text) << c.code;
  EXPECT_EQ(messages::ErrorText(IoError(ENOSPC, "out.net")), "Disk full (out.net)");
  EXPECT_EQ(messages::ErrorText(IoError(ENOSPC, "")), "Disk full");
}

TEST(MessagesTest, RowMessagesKeepTheCellsAsTheyAre) {
  // The empty first cell still takes its place, hence the two blanks before Rome.
  EXPECT_EQ(messages::EmptyCellInfo(3, "", "Rome"),
            "Info: Dataset contains an empty cell! (row number 3:  Rome)");
  EXPECT_EQ(messages::LoopError(7, "a", "a"),
            "Error: Dataset contains a loop! (row number 7: a a)");
  EXPECT_EQ(messages::VerticesCreated(4, 0, false), "4 vertices created.");
  EXPECT_EQ(messages::VerticesCreated(2, 2, true), "4 vertices created. 1st mode: 2, 2nd mode: 2");
}

TEST(ProgressTest, HalvesRoundToTheEvenNeighbour) {
  // 1 of 4 is 12.5 and goes down to 12, while 3 of 4 is 37.5 and goes up to 38. A total of 0 gives
  // 0 rather than a division by zero.
  EXPECT_EQ(HalfProgress(1, 4), 12);
  EXPECT_EQ(HalfProgress(2, 4), 25);
  EXPECT_EQ(HalfProgress(3, 4), 38);
  EXPECT_EQ(HalfProgress(4, 4), 50);
  EXPECT_EQ(HalfProgress(1, 3), 17);
  EXPECT_EQ(HalfProgress(2, 3), 33);
  EXPECT_EQ(HalfProgress(5, 0), 0);
}

// Keeps the reported percentages in order and ignores all other feedback.
class RecordingFeedback : public RunFeedback {
 public:
  void AppendReportLine(std::string_view) override {}
  void SetStatusText(std::string_view) override {}
  void SetProgress(int percent) override { values.push_back(percent); }
  void MessageBox(std::string_view) override {}
  void ErrorBox(std::string_view) override {}
  std::vector<int> values;
};

// The steps must be reported at exactly the item where the rounded position changes.
TEST(ProgressTest, StepsAreReportedWhereThePositionChanges) {
  for (int64_t total : {1, 3, 4, 7, 99, 1000, 123457}) {
    RecordingFeedback feedback;
    ProgressSteps steps(&feedback, 50, total);
    std::vector<int> expected;
    // No position equals -1, so the first item always counts as a change, even when it rounds to
    // the starting 50.
    int last = -1;
    for (int64_t done = 1; done <= total; ++done) {
      const size_t before = feedback.values.size();
      steps.At(done);
      const int now = 50 + HalfProgress(done, total);
      if (now != last) {
        expected.push_back(now);
        ASSERT_EQ(feedback.values.size(), before + 1) << "total " << total << " done " << done;
        last = now;
      }
    }
    // Comparing the full lists also catches a report at an item where the position stayed the
    // same, which the check inside the loop does not look at.
    EXPECT_EQ(feedback.values, expected) << total;
    EXPECT_EQ(feedback.values.back(), 100);
  }
}

}  // namespace
}  // namespace tabulink
