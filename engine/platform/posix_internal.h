// SPDX-License-Identifier: MIT
// Helpers shared by the POSIX files of the platform layer.
#pragma once

#include <cerrno>

namespace tabulink {

// Calls `call` again for as long as it fails with EINTR; the one place that retries.
template <class Call>
auto RetryOnInterrupt(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// Errors of an O_TMPFILE open that mean the file system has no unnamed files.
inline bool IsUnsupportedTmpfile(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

}  // namespace tabulink
