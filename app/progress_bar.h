// SPDX-License-Identifier: MIT
// The progress bar of the named-option command line on standard error: the rows and bytes read,
// and the share of the input when its size is known. Drawn only on a terminal, once a run has
// lasted a second, at most four times a second, and erased before anything else is written there.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "engine/run_feedback.h"
#include "engine/text_sources.h"

namespace tabulink {

// The width of the terminal on standard error, or 0 when standard error is no terminal.
int StandardErrorColumns();

// The bytes left to read on standard input when it is a regular file; else none.
std::optional<uint64_t> StandardInputSize();

// Whether the program opens its window when started without parameters (--help says so only
// then).
bool ProgramOffersWindow();

// A byte count with one decimal in decimal units: "512 B", "1.5 kB", "71.3 MB", "2.4 GB".
std::string ByteCountText(uint64_t bytes);

// The bar's line, "tabulink: 1200000 rows, 43.5 MB read" with " [#####     ]  61%" when
// `total_bytes` is known ("tabulink: 1200000 rows" when no byte was read and none is known), in fewer than `columns` characters (a terminal's last column stays free,
// so that the line never wraps): the bar shrinks or goes first, then the line is cut.
std::string ProgressLine(int64_t rows, uint64_t bytes, std::optional<uint64_t> total_bytes,
                         int columns);

using ProgressClock = std::chrono::steady_clock;

// When the bar is drawn: not before kDelay after the start, then at most once every kInterval.
class ProgressThrottle {
 public:
  static constexpr std::chrono::milliseconds kDelay{1000};
  static constexpr std::chrono::milliseconds kInterval{250};

  explicit ProgressThrottle(ProgressClock::time_point start) : next_(start + kDelay) {}
  // True when a drawing is due at `now`; the next one is then due kInterval later.
  bool Due(ProgressClock::time_point now) {
    if (now < next_) return false;
    next_ = now + kInterval;
    return true;
  }

 private:
  ProgressClock::time_point next_;
};

// Hears the rows read (RunFeedback::RowsRead) and draws the bar on `err`, a terminal `columns`
// wide. When the rows are all read it draws their last count, or erases the bar when
// `erase_when_read` (the network then goes to the same terminal). Clear(), and the destructor,
// erase a drawn bar.
class ProgressBar : public SilentFeedback {
 public:
  ProgressBar(std::ostream& err, const CountingSource& input, std::optional<uint64_t> total_bytes,
              int columns, bool erase_when_read,
              std::function<ProgressClock::time_point()> now = ProgressClock::now);
  ~ProgressBar() override;
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  void RowsRead(int64_t rows, bool finished) override;
  void Clear();

 private:
  void Draw(int64_t rows);

  std::ostream& err_;
  const CountingSource& input_;
  std::optional<uint64_t> total_bytes_;
  int columns_;
  bool erase_when_read_;
  std::function<ProgressClock::time_point()> now_;
  ProgressThrottle throttle_;
  size_t drawn_ = 0;  // the length of the line on the terminal; 0: none
};

}  // namespace tabulink
