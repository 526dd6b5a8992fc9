// SPDX-License-Identifier: MIT
#include "engine/progress.h"

#include <cmath>
#include <limits>

namespace tabulink {

int HalfProgress(int64_t done, int64_t total) {
  if (total <= 0) return 0;
  const double value =
      std::nearbyint(static_cast<double>(done) / static_cast<double>(total) / 2.0 * 100.0);
  if (!(value > 0)) return 0;
  return value > 50 ? 50 : static_cast<int>(value);
}

ProgressSteps::ProgressSteps(RunFeedback* feedback, int base, int64_t total)
    : feedback_(total > 0 ? feedback : nullptr),
      base_(base),
      total_(total),
      next_check_(feedback_ != nullptr ? 1 : std::numeric_limits<int64_t>::max()) {}

void ProgressSteps::Step(int64_t done) {
  const int now = base_ + HalfProgress(done, total_);
  if (now != shown_) {
    shown_ = now;
    feedback_->SetProgress(now);
  }
  const int half = now - base_;
  if (half >= 50) {
    next_check_ = std::numeric_limits<int64_t>::max();
    return;
  }
  // The position becomes half + 1 near done = (half + 0.5) * total / 50. Start checking every item
  // a little before that, so the exact item where it changes is found.
  const double threshold = (half + 0.5) * static_cast<double>(total_) / 50.0;
  const auto estimate = static_cast<int64_t>(threshold) - 2;
  next_check_ = estimate > done ? estimate : done + 1;
}

}  // namespace tabulink
