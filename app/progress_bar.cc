// SPDX-License-Identifier: MIT
#include "app/progress_bar.h"

#include <algorithm>
#include <ostream>
#include <utility>

namespace tabulink {

// Units are powers of 1000, not 1024, and bytes below 1000 are given exactly.
std::string ByteCountText(uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  static constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
  // Rounded to the nearest tenth of the unit, so that 999.96 kB is written 1.0 MB.
  const auto tenths_of = [bytes](uint64_t unit) {
    // Quotient and remainder round without a sum that could overflow. 999960 bytes give 9999
    // tenths of a kB, remainder 60, rounded to 10000; the loop moves on to MB.
    const uint64_t tenth = unit / 10;
    return bytes / tenth + (bytes % tenth >= tenth / 2 ? 1 : 0);
  };
  uint64_t unit = 1000;
  size_t k = 0;
  uint64_t tenths = tenths_of(unit);
  while (tenths >= 10000 && k + 1 < std::size(kUnits)) {
    unit *= 1000;
    ++k;
    // Computed again from the bytes, so a value is not rounded twice.
    tenths = tenths_of(unit);
  }
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + kUnits[k];
}

std::string ProgressLine(int64_t rows, uint64_t bytes, std::optional<uint64_t> total_bytes,
                         int columns) {
  // One column stays free so that the line does not wrap, as '\r' returns only to the start of the
  // current line.
  const size_t limit = columns > 1 ? static_cast<size_t>(columns - 1) : 0;
  std::string line = "tabulink: " + std::to_string(rows) + (rows == 1 ? " row" : " rows");
  // A workbook's sheet is read by its rows, not as bytes of a text.
  if (bytes > 0 || total_bytes) line += ", " + ByteCountText(bytes) + " read";
  if (total_bytes && *total_bytes > 0) {
    const uint64_t total = *total_bytes;
    // Capped because more bytes than the total may be counted; the padding below relies on at most
    // "100%".
    const double share = std::min(1.0, static_cast<double>(bytes) / static_cast<double>(total));
    const auto percent = static_cast<int>(share * 100);
    std::string tail = std::to_string(percent) + "%";
    tail.insert(0, 6 - tail.size(), ' ');  // "   61%", "  100%"
    constexpr size_t kMostCells = 30;
    constexpr size_t kFewestCells = 8;
    const size_t used = line.size() + tail.size() + 3;  // " [" and "]"
    // This test also keeps limit - used from wrapping below zero.
    if (used + kFewestCells <= limit) {
      const size_t cells = std::min(kMostCells, limit - used);
      const auto full = static_cast<size_t>(share * static_cast<double>(cells));
      line += " [" + std::string(full, '#') + std::string(cells - full, ' ') + "]";
    }
    line += tail;
  }
  if (line.size() > limit) line.resize(limit);
  return line;
}

// The throttle starts from the member now_, as `now` has been moved from, so now_ must be declared
// before throttle_. `err` must outlive the bar, whose destructor writes to it.
ProgressBar::ProgressBar(std::ostream& err, const CountingSource& input,
                         std::optional<uint64_t> total_bytes, int columns, bool erase_when_read,
                         std::function<ProgressClock::time_point()> now)
    : err_(err),
      input_(input),
      total_bytes_(total_bytes),
      columns_(columns),
      erase_when_read_(erase_when_read),
      now_(std::move(now)),
      throttle_(now_()) {}

ProgressBar::~ProgressBar() { Clear(); }

void ProgressBar::RowsRead(int64_t rows, bool finished) {
  if (finished && erase_when_read_) {
    Clear();
    return;
  }
  // The last count stays on the terminal while the network is written.
  if (throttle_.Due(now_()) || (finished && drawn_ > 0)) Draw(rows);
}

void ProgressBar::Draw(int64_t rows) {
  const std::string line = ProgressLine(rows, input_.bytes(), total_bytes_, columns_);
  err_ << '\r' << line;
  // Blanks cover what a longer earlier line left behind.
  if (line.size() < drawn_) err_ << std::string(drawn_ - line.size(), ' ');
  err_ << std::flush;
  // Keeps the greatest width since the last Clear, which has to blank all of it.
  drawn_ = std::max(drawn_, line.size());
}

void ProgressBar::Clear() {
  // Makes a second call harmless, as when the destructor follows a finished read.
  if (drawn_ == 0) return;
  err_ << '\r' << std::string(drawn_, ' ') << '\r' << std::flush;
  drawn_ = 0;
}

}  // namespace tabulink
