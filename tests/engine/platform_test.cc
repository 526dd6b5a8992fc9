// SPDX-License-Identifier: MIT
// The parts of the platform layer that the end-to-end tests reach only by luck: names that are
// taken already, and the ownership of page blocks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/platform/interrupt_cleanup.h"
#include "engine/platform/page_memory.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

namespace fs = std::filesystem;

// Exercises CreateUnderUniqueName, which offers names to a callback that answers 0 or an errno
// value, and then the growth and moves of page blocks. The fixture gives each name test an empty
// folder and a prefix inside it; callbacks that create real files there let the tests read
// ownership from the disk. A TemporaryName is expected to delete its file when destroyed, removed
// or assigned over, unless Keep released it first.
class UniqueNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time apart; clearing the folder
    // first removes what an earlier process with the same id may have left behind.
    folder_ = fs::temp_directory_path() / ("tabulink-names-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    prefix_ = (folder_ / ".out.net.tabulink-").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  static void MakeFile(const std::string& path) { std::ofstream(path) << "someone else's"; }

  fs::path folder_;
  std::string prefix_;
};

TEST_F(UniqueNameTest, TakenNamesAreLeftAloneAndAnotherIsTried) {
  std::vector<std::string> taken;
  TemporaryName temp = CreateUnderUniqueName(prefix_, "out.net", [&](const std::string& path) {
    EXPECT_EQ(path.rfind(prefix_, 0), 0u);
    EXPECT_EQ(path.size(), prefix_.size() + 8);
    // The file is made even when the answer is EEXIST, so the two refused names exist on disk and
    // the end of the test can show that they survive. The third call answers 0 and ends the
    // search.
    MakeFile(path);
    if (taken.size() < 2) {
      taken.push_back(path);
      return EEXIST;
    }
    return 0;
  });
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_NE(temp.path(), taken[0]);
  EXPECT_NE(temp.path(), taken[1]);
  const std::string made = temp.path();
  temp.Remove();
  EXPECT_FALSE(fs::exists(made));
  for (const std::string& path : taken) EXPECT_TRUE(fs::exists(path)) << path;
}

TEST_F(UniqueNameTest, GivesUpWithTheError) {
  const struct {
    const char* name;
    int error;
    size_t min_attempts;
    size_t max_attempts;
  } cases[] = {{"another error at once", EACCES, 1, 1}, {"every name taken", EEXIST, 50, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t attempts = 0;
    std::set<std::string> tried;
    try {
      CreateUnderUniqueName(prefix_, "out.net", [&](const std::string& path) {
        ++attempts;
        tried.insert(path);
        return c.error;
      });
      ADD_FAILURE() << "no error";
    } catch (const RunError& error) {
      EXPECT_EQ(error.code(), c.error);
      EXPECT_EQ(error.file(), "out.net");
    }
    EXPECT_GE(attempts, c.min_attempts);
    EXPECT_LE(attempts, c.max_attempts);
    EXPECT_EQ(tried.size(), attempts);  // every attempt a new name
  }
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(UniqueNameTest, TheNameOwnsItsFileUntilKeptOrMoved) {
  auto make = [&] {
    return CreateUnderUniqueName(prefix_, "out.net", [](const std::string& path) {
      MakeFile(path);
      return 0;
    });
  };
  std::string dropped;
  {
    // The inner scope ends the object's life, so its destructor has run before the file is looked
    // for.
    TemporaryName temp = make();
    dropped = temp.path();
  }
  EXPECT_FALSE(fs::exists(dropped));

  TemporaryName kept = make();
  const std::string kept_path = kept.path();
  kept.Keep();
  EXPECT_TRUE(kept.empty());
  EXPECT_TRUE(fs::exists(kept_path));

  TemporaryName first = make();
  const std::string moved_path = first.path();
  TemporaryName second = std::move(first);
  EXPECT_TRUE(first.empty());  // NOLINT(bugprone-use-after-move): moved-from is empty
  TemporaryName third = make();
  const std::string replaced_path = third.path();
  third = std::move(second);  // drops the file `third` held
  EXPECT_FALSE(fs::exists(replaced_path));
  EXPECT_TRUE(fs::exists(moved_path));
  // The file has passed from first through second to third, so removing it here shows that
  // ownership followed both moves.
  third.Remove();
  EXPECT_FALSE(fs::exists(moved_path));
}

TEST(PageBlockTest, GrowsKeepingItsContentAndMovesItsOwnership) {
  PageBlock block(5000);
  ASSERT_NE(block.get(), nullptr);
  for (size_t i = 0; i < block.size(); ++i) ASSERT_EQ(block.get()[i], 0) << i;
  std::memset(block.get(), 7, block.size());
  block.Grow(size_t{3} << 20);  // past a huge page, so the grown block is mapped differently
  ASSERT_EQ(block.size(), size_t{3} << 20);
  // The first 5000 bytes must still hold 7, and the added ones, up to 3145728, must read as zero.
  for (size_t i = 0; i < block.size(); ++i) ASSERT_EQ(block.get()[i], i < 5000 ? 7 : 0) << i;

  // Taken after Grow, which may have moved the block.
  char* const data = block.get();
  PageBlock moved(std::move(block));
  EXPECT_EQ(block.get(), nullptr);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(block.size(), 0u);
  EXPECT_EQ(moved.get(), data);
  PageBlock other(100);
  other = std::move(moved);  // frees other's block; the sanitizers see a leak or a double free
  EXPECT_EQ(other.get(), data);
  // Writes the last byte, index 3145727, to show that the whole block is still usable after two
  // moves.
  other.get()[(size_t{3} << 20) - 1] = 1;
}

}  // namespace
}  // namespace tabulink
