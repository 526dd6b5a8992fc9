// SPDX-License-Identifier: MIT
// What the progress bar asks of a POSIX system: the terminal behind standard error and the size
// of a file on standard input.
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "app/progress_bar.h"

namespace tabulink {

int StandardErrorColumns() {
  if (isatty(STDERR_FILENO) != 1) return 0;
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

bool ProgramOffersWindow() { return true; }

std::optional<uint64_t> StandardInputSize() {
  struct stat status {};
  if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // Only what lies after the current offset is read.
  const off_t at = std::max<off_t>(lseek(STDIN_FILENO, 0, SEEK_CUR), 0);
  return static_cast<uint64_t>(std::max<off_t>(status.st_size - at, 0));
}

}  // namespace tabulink
