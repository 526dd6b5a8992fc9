// SPDX-License-Identifier: MIT
#include <thread>

#include "engine/platform/threads.h"
#include "engine/platform/win32_internal.h"

namespace tabulink {

int HardwareThreads() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return __builtin_popcountll(static_cast<unsigned long long>(process));
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

int ThreadLimit() { return 0; }

std::string ThreadsVariable() {
  char value[64];
  const DWORD size = GetEnvironmentVariableA("TABULINK_THREADS", value, sizeof value);
  // Too long for a thread count: a text that the count's parser refuses.
  if (size >= sizeof value) return "?";
  return std::string(value, size);
}

// The console's control handler runs on a thread of its own; workers need no preparing.
void PrepareWorkerThread() {}

}  // namespace tabulink
