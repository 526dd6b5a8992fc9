// SPDX-License-Identifier: MIT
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
#include "engine/messages.h"
#include "engine/run_error.h"
#include "tests/support/run_fakes.h"

namespace tabulink {
namespace {

namespace fs = std::filesystem;

TEST(WindowInputTest, InputThatCannotBeReadTwiceIsRefusedAtOnce) {
  char pattern[] = "/tmp/tabulink-window-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const fs::path fifo = dir / "table.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  // The bound on a run that would wait for ever (a refusal takes far less on any machine).
  alarm(120);
  testing::FakeSettings settings;
  settings.input = fifo.string();
  settings.output = (dir / "out.net").string();
  testing::SilentFeedback feedback;
  try {
    CreateNetwork(settings, feedback, RunMode::kWindow);
    ADD_FAILURE() << "the run did not refuse the FIFO";
  } catch (const RunError& error) {
    EXPECT_EQ(messages::ErrorText(error), "I/O error 29 (" + fifo.string() + ")");
  }
  alarm(0);
  EXPECT_FALSE(fs::exists(dir / "out.net"));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tabulink
