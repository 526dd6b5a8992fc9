// SPDX-License-Identifier: MIT
// A fixture for tests that run the engine on files: each test gets a fresh folder with a temporary
// folder of its own (named by TMPDIR, or TMP on Windows), which must be empty when the test ends,
// so that leftovers show.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/environment.h"

namespace tabulink::testing {

class RunFolderTest : public ::testing::Test {
 protected:
  // `prefix` starts the folder's name in the system's temporary folder.
  explicit RunFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() /
           (prefix_ + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "tmp");
    temporary_folder_.emplace((dir_ / "tmp").string());
  }
  void TearDown() override {
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "tmp")) << "temporary file left behind";
    temporary_folder_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::string Path(std::string_view name) const { return (dir_ / name).string(); }
  // The names in the folder, sorted ("tmp" among them).
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir_;

 private:
  std::string prefix_;
  std::optional<ScopedTemporaryFolder> temporary_folder_;
};

}  // namespace tabulink::testing
