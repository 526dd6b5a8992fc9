// SPDX-License-Identifier: MIT
// The threads of a run. Work comes as tasks numbered in the order of the input; whatever thread
// runs a task, the error that surfaces is the one of the lowest-numbered task that failed, as if
// the tasks had run one after another.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tabulink {

// The most threads a run takes, whatever it is asked for.
inline constexpr int kMostThreads = 256;
// Inputs smaller than this are read on one thread: starting threads would cost more than they
// save.
inline constexpr uint64_t kSmallestSplitInput = uint64_t{4} << 20;

// A thread count as the user writes it (--threads, TABULINK_THREADS): a whole number from 1 to
// kMostThreads; none for anything else.
std::optional<int> ParseThreadCount(std::string_view text);

// The threads asked for: `count` unless it is 0, else TABULINK_THREADS when it is set, else 0 (as
// many as the machine runs at once). A TABULINK_THREADS that ParseThreadCount refuses throws
// RunError (kBadThreadCount).
int RequestedThreads(int count);

// The threads a run uses: `requested` (0: as many as the machine runs at once), capped at
// kMostThreads (and ThreadLimit); 1 for an input that is not a regular file (`regular_size` none:
// standard input, a pipe, a device) or is smaller than `smallest`.
int ThreadsForInput(int requested, std::optional<uint64_t> regular_size,
                    uint64_t smallest = kSmallestSplitInput);

class Scheduler {
 public:
  // At least one thread (the calling one), and no more than the system allows (ThreadLimit).
  explicit Scheduler(int threads);

  int threads() const { return threads_; }

  // Runs task(0) ... task(count - 1), each at most once, on up to threads() threads of which the
  // calling thread is one, and returns when every task has ended. When tasks throw, the exception
  // of the lowest-numbered one is rethrown; tasks numbered above it may not run. With one thread
  // the tasks run in order on the calling thread and the first exception ends the loop.
  void Run(size_t count, const std::function<void(size_t)>& task) const;
  // Run, telling each task also which worker runs it: 0 to Workers(count) - 1, the calling thread
  // being 0. A worker takes its tasks in increasing order, so what it keeps from one task to its
  // next follows the order of the tasks.
  void RunOnWorkers(size_t count, const std::function<void(size_t task, size_t worker)>& task) const;
  // The workers that Run and RunOnWorkers use for `count` tasks, at most.
  size_t Workers(size_t count) const {
    return std::max<size_t>(1, std::min<size_t>(static_cast<size_t>(threads_), count));
  }

 private:
  int threads_;
};

}  // namespace tabulink
