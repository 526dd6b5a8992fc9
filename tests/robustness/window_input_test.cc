// Window mode reads the input twice (the count of its lines, then its rows), so an input that can
// be read only once must be refused at once: a FIFO's first reading took the table and the second
// would wait for a writer that never comes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/conversion_run.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

namespace fs = std::filesystem;

class WindowSettings : public RunSettings {
 public:
  WindowSettings(std::string input, std::string output)
      : input_(std::move(input)), output_(std::move(output)) {}
  std::string InputFileName() override { return input_; }
  std::string OutputFileName() override { return output_; }
  std::string_view Separator() override { return ";"; }
  int64_t FirstColumn() override { return 1; }
  int64_t SecondColumn() override { return 2; }
  int64_t Mode() override { return 1; }
  int64_t TopLinesToIgnore() override { return 0; }
  const EdgeFormat& EdgeRecordFormat() override { return format_; }
  bool EmptyCellsAllowed() override { return true; }
  bool LoopsAllowed() override { return true; }
  bool Undirected() override { return true; }

 private:
  std::string input_;
  std::string output_;
  EdgeFormat format_;
};

class SilentFeedback : public RunFeedback {
 public:
  void AppendReportLine(std::string_view) override {}
  void SetStatusText(std::string_view) override {}
  void SetProgress(int) override {}
  void MessageBox(std::string_view) override {}
  void ErrorBox(std::string_view) override {}
};

TEST(WindowInputTest, InputThatCannotBeReadTwiceIsRefusedAtOnce) {
  char pattern[] = "/tmp/tabulink-window-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const fs::path fifo = dir / "table.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  // The bound on a run that would wait for ever.
  alarm(30);
  Interactive = true;
  WindowSettings settings(fifo.string(), (dir / "out.net").string());
  SilentFeedback feedback;
  try {
    CreateNetwork(settings, feedback);
    ADD_FAILURE() << "the run did not refuse the FIFO";
  } catch (const RunError& error) {
    EXPECT_EQ(std::string(error.what()), "I/O error 29 (" + fifo.string() + ")");
  }
  alarm(0);
  EXPECT_FALSE(fs::exists(dir / "out.net"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tabulink
