// SPDX-License-Identifier: MIT
// Progress positions of a run: they change at most 100 times, and are reported only when they do.
#pragma once

#include <cstdint>

#include "engine/run_feedback.h"

namespace tabulink {

// round(done / total / 2 * 100) in floating point, an exact half going to the even neighbour,
// kept within 0..50.
int HalfProgress(int64_t done, int64_t total);

// Follows base + HalfProgress(done, total) for done = 1, 2, ... and calls SetProgress at the item
// where the position changes. Between the steps it does no floating-point work.
class ProgressSteps {
 public:
  // `feedback` null, or a total of 0, reports nothing.
  ProgressSteps(RunFeedback* feedback, int base, int64_t total);
  void At(int64_t done) {
    if (done >= next_check_) Step(done);
  }

 private:
  void Step(int64_t done);

  RunFeedback* feedback_;
  int base_;
  int64_t total_;
  int shown_ = -1;
  int64_t next_check_;
};

}  // namespace tabulink
