// SPDX-License-Identifier: MIT
// The fixture of the end-to-end tests: the real tabulink binary run in a fresh folder, with its
// exit status, its standard output and its standard error, and a check that it left nothing in its
// temporary folder. TABULINK_TEST_PROGRAM names another build of the program to run instead, and
// TABULINK_TEST_RUNNER a program that starts it (wine for the Windows build;
// tools/test-windows.sh runs these cases so).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_fakes.h"

namespace tabulink::testing {

struct ProgramResult {
  int status = -1;
  std::string out;
  std::string err;
};

class ProgramTest : public ::testing::Test {
 protected:
  // `prefix` starts the name of the test's folder in the system's temporary folder.
  explicit ProgramTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    namespace fs = std::filesystem;
    root_ = fs::temp_directory_path() /
            (prefix_ + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    work_ = root_ / "work";
    fs::create_directories(work_);
    fs::create_directories(root_ / "tmp");
  }
  void TearDown() override {
    EXPECT_TRUE(std::filesystem::is_empty(root_ / "tmp")) << "temporary file left in TMPDIR";
    std::filesystem::remove_all(root_);
  }

  // Runs tabulink in the work folder with these arguments and `input` on standard input; as an
  // unprivileged user when asked and the test runs as root, so that permissions apply.
  ProgramResult RunProgram(const std::vector<std::string>& args, const std::string& input,
                           bool unprivileged) {
    namespace fs = std::filesystem;
    // An unprivileged user may not reach the build folder: run a copy from the test's own folder.
    std::string binary = Program();
    if (unprivileged && geteuid() == 0) {
      binary = (root_ / "tabulink").string();
      fs::copy_file(Program(), binary, fs::copy_options::overwrite_existing);
    }
    fs::path in_file = root_ / "stdin";
    if (stdin_file_.empty()) {
      WriteFile(in_file, input);
    } else {
      in_file = stdin_file_;
    }
    const fs::path out_file = root_ / "stdout";
    const fs::path err_file = root_ / "stderr";
    // A pipe whose reader is gone before the program starts: its first write meets no reader.
    int pipe_ends[2] = {-1, -1};
    if (stdout_reader_gone_) {
      EXPECT_EQ(pipe(pipe_ends), 0);
      close(pipe_ends[0]);
    }
    const pid_t pid = fork();
    if (pid == 0) {
      if (chdir(work_.c_str()) != 0) _exit(127);
      // Wine keeps its server's socket under TMPDIR: a runner keeps its own.
      if (Runner().empty()) setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
      if (ignore_sigpipe_) signal(SIGPIPE, SIG_IGN);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      const int in = open(in_file.c_str(), O_RDONLY);
      const int out = stdout_reader_gone_
                          ? pipe_ends[1]
                          : open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(in, 0);
      dup2(out, 1);
      dup2(err, 2);
      if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(126);
      std::string runner = Runner();
      std::vector<char*> argv;
      if (!runner.empty()) argv.push_back(runner.data());
      argv.push_back(binary.data());
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      if (!runner.empty()) execvp(runner.c_str(), argv.data());
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    if (pipe_ends[1] >= 0) close(pipe_ends[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    ProgramResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = stdout_reader_gone_ ? std::string() : ReadFile(out_file);
    result.err = ReadFile(err_file);
    return result;
  }

  // The names in the work folder, sorted.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
  }
  // The program under test and what starts it (empty: it runs by itself).
  static const std::string& Program() {
    static const std::string program = Environment("TABULINK_TEST_PROGRAM").empty()
                                           ? TABULINK_BINARY
                                           : Environment("TABULINK_TEST_PROGRAM");
    return program;
  }
  static const std::string& Runner() {
    static const std::string runner = Environment("TABULINK_TEST_RUNNER");
    return runner;
  }

  std::filesystem::path root_;
  std::filesystem::path work_;
  // When set, standard input reads this file instead of the `input` text.
  std::filesystem::path stdin_file_;
  // When set, standard output is a pipe whose reader has gone.
  bool stdout_reader_gone_ = false;
  // When set, the program starts with SIGPIPE ignored.
  bool ignore_sigpipe_ = false;

 private:
  std::string prefix_;
};

}  // namespace tabulink::testing
