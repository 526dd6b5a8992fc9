// SPDX-License-Identifier: MIT
#include "engine/scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace tabulink {
namespace {

TEST(Scheduler, RunsEveryTaskOnce) {
  for (const int threads : {1, 2, 3, 7, 15}) {
    std::vector<std::atomic<int>> runs(100);
    Scheduler(threads).Run(runs.size(), [&](size_t i) { ++runs[i]; });
    for (const std::atomic<int>& count : runs) EXPECT_EQ(count.load(), 1);
  }
  Scheduler(4).Run(0, [](size_t) { FAIL(); });
}

// Whatever thread gets there first, the error of the lowest task wins: tasks 3 and 7 fail, and
// task 7 is made to fail first wherever it can (the others wait for it with no clock involved).
TEST(Scheduler, TheFirstErrorInTaskOrderWins) {
  for (const int threads : {1, 2, 3, 7, 15}) {
    SCOPED_TRACE(threads);
    std::atomic<bool> seven_failed{false};
    try {
      Scheduler(threads).Run(10, [&](size_t i) {
        if (i == 7) {
          seven_failed = true;
          throw std::runtime_error("task 7");
        }
        if (i == 3) throw std::runtime_error("task 3");
      });
      FAIL() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), "task 3");
    }
  }
}

// What a worker keeps from task to task (a thread's dictionary) follows the tasks' order.
TEST(Scheduler, EachWorkerTakesItsTasksInOrder) {
  for (const int threads : {1, 2, 3, 7, 15}) {
    SCOPED_TRACE(threads);
    const Scheduler scheduler(threads);
    const size_t workers = scheduler.Workers(200);
    EXPECT_EQ(workers, static_cast<size_t>(threads));
    std::vector<std::vector<size_t>> taken(workers);
    std::vector<std::atomic<int>> runs(200);
    scheduler.RunOnWorkers(200, [&](size_t i, size_t worker) {
      ASSERT_LT(worker, workers);
      taken[worker].push_back(i);  // a worker runs one task at a time
      ++runs[i];
    });
    for (const std::atomic<int>& count : runs) EXPECT_EQ(count.load(), 1);
    for (const std::vector<size_t>& tasks : taken) {
      EXPECT_TRUE(std::is_sorted(tasks.begin(), tasks.end()));
    }
  }
  EXPECT_EQ(Scheduler(8).Workers(3), 3u);
  EXPECT_EQ(Scheduler(8).Workers(0), 1u);
}

TEST(Scheduler, OneThreadStopsAtTheFirstError) {
  std::vector<size_t> ran;
  EXPECT_THROW(Scheduler(1).Run(5,
                                [&](size_t i) {
                                  ran.push_back(i);
                                  if (i == 2) throw std::runtime_error("x");
                                }),
               std::runtime_error);
  EXPECT_EQ(ran, (std::vector<size_t>{0, 1, 2}));
}

TEST(Scheduler, ThreadCounts) {
  EXPECT_EQ(ParseThreadCount("1"), 1);
  EXPECT_EQ(ParseThreadCount("15"), 15);
  EXPECT_EQ(ParseThreadCount("256"), 256);
  for (const char* bad : {"", "0", "-1", "257", "4x", " 4", "four", "1.5"}) {
    EXPECT_EQ(ParseThreadCount(bad), std::nullopt) << bad;
  }
  constexpr uint64_t kLarge = kSmallestSplitInput;
  EXPECT_EQ(ThreadsForInput(8, kLarge), 8);
  EXPECT_EQ(ThreadsForInput(8, kLarge - 1), 1);    // small inputs: one thread
  EXPECT_EQ(ThreadsForInput(8, std::nullopt), 1);  // standard input, pipes, devices
  EXPECT_EQ(ThreadsForInput(1000, kLarge), kMostThreads);
  EXPECT_GE(ThreadsForInput(0, kLarge), 1);  // as many as the machine runs
}

}  // namespace
}  // namespace tabulink
