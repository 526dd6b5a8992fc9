// SPDX-License-Identifier: MIT
#include "engine/scheduler.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/threads.h"
#include "engine/run_error.h"

namespace tabulink {

// Settles how many threads a run gets and spreads numbered tasks over them. A count comes from the
// caller, or from the environment when that is 0, and is then limited by the input's size and the
// system. Workers draw task numbers from one shared counter, and the lowest failure so far stops
// them from starting tasks above it, so the error rethrown after the join is the one a sequential
// run would meet first.
std::optional<int> ParseThreadCount(std::string_view text) {
  int count = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, count);
  if (text.empty() || error != std::errc() || stop != end || count < 1 || count > kMostThreads) {
    return std::nullopt;
  }
  return count;
}

namespace {

// kMostThreads, or fewer where the system allows fewer.
int MostThreadsHere() {
  const int limit = ThreadLimit();
  return limit > 0 ? std::min(limit, kMostThreads) : kMostThreads;
}

}  // namespace

int RequestedThreads(int count) {
  if (count != 0) return count;
  const std::string value = ThreadsVariable();
  if (value.empty()) return 0;
  const std::optional<int> parsed = ParseThreadCount(value);
  if (!parsed) throw RunError(ErrorKind::kBadThreadCount, 0, {}, value);
  return *parsed;
}

int ThreadsForInput(int requested, std::optional<uint64_t> regular_size, uint64_t smallest) {
  // A size equal to smallest already qualifies for several threads.
  if (!regular_size || *regular_size < smallest) return 1;
  const int wanted = requested > 0 ? requested : HardwareThreads();
  return std::clamp(wanted, 1, MostThreadsHere());
}

Scheduler::Scheduler(int threads) : threads_(std::clamp(threads, 1, MostThreadsHere())) {}

void Scheduler::Run(size_t count, const std::function<void(size_t)>& task) const {
  RunOnWorkers(count, [&task](size_t i, size_t) { task(i); });
}

void Scheduler::RunOnWorkers(size_t count,
                             const std::function<void(size_t, size_t)>& task) const {
  const size_t workers_wanted = Workers(count);
  if (workers_wanted <= 1) {
    for (size_t i = 0; i < count; ++i) task(i, 0);
    return;
  }
  // Tasks are taken in their order, so once one above the lowest failure is taken, every later
  // one is above it too.
  std::atomic<size_t> next{0};
  // Starting at count, which no task number reaches, means "no failure yet".
  std::atomic<size_t> lowest_failed{count};
  std::mutex error_lock;
  std::exception_ptr error;
  const auto work = [&](size_t worker) {
    for (;;) {
      const size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count || i > lowest_failed.load(std::memory_order_relaxed)) return;
      try {
        task(i, worker);
      } catch (...) {
        const std::lock_guard<std::mutex> hold(error_lock);
        // Tests again under the lock, since two tasks can fail together: if 5 stores its error
        // first, 3 replaces it, while 5 arriving after 3 is dropped.
        if (i < lowest_failed.load(std::memory_order_relaxed)) {
          error = std::current_exception();
          lowest_failed.store(i, std::memory_order_relaxed);
        }
      }
    }
  };
  std::vector<std::thread> workers;
  workers.reserve(workers_wanted - 1);
  try {
    for (size_t t = 1; t < workers_wanted; ++t) {
      workers.emplace_back([&work, t] {
        PrepareWorkerThread();
        work(t);
      });
    }
  } catch (...) {
    // The system gives no more threads: the ones started and this one do all the tasks.
  }
  work(0);
  // The workers refer to this call's locals, so they must end before it returns; joining also lets
  // error be read without the lock.
  for (std::thread& worker : workers) worker.join();
  if (error) std::rethrow_exception(error);
}

}  // namespace tabulink
