// SPDX-License-Identifier: MIT
// Holds a window-mode run on its own thread at a chosen step, so that a test can look at the
// windows while the run is under way.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

#include "ui/window_run.h"

namespace tabulink::testing {

// Holds a run at a chosen status text until released, on the run's thread.
class RunHold {
 public:
  explicit RunHold(std::string_view status) : status_(status) {
    run_status_probe = [this](std::string_view text) {
      if (text != status_) return;
      std::unique_lock lock(mutex_);
      held_ = true;
      // Bounded, so that a run that holds the window thread here cannot hang the test.
      released_.wait_for(lock, std::chrono::minutes(2), [this] { return release_; });
    };
  }
  ~RunHold() {
    Release();
    run_status_probe = nullptr;
  }
  RunHold(const RunHold&) = delete;
  RunHold& operator=(const RunHold&) = delete;

  bool held() {
    std::lock_guard lock(mutex_);
    return held_;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

 private:
  std::string status_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  bool release_ = false;
};

}  // namespace tabulink::testing
