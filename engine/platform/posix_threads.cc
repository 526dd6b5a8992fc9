// SPDX-License-Identifier: MIT
#include <sched.h>
#include <signal.h>

#include <cstdlib>
#include <thread>

#include "engine/platform/threads.h"

namespace tabulink {

// Reports how many threads can run, reads the user's setting, and blocks the interrupt signals in
// workers so that another thread receives them.
int HardwareThreads() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return count;
  }
  // Reached when the affinity mask cannot be read; hardware_concurrency may return 0 for unknown,
  // hence the floor of 1.
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

int ThreadLimit() { return 0; }

std::string ThreadsVariable() {
  const char* value = std::getenv("TABULINK_THREADS");
  return value != nullptr ? value : "";
}

void PrepareWorkerThread() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

}  // namespace tabulink
