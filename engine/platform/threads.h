// SPDX-License-Identifier: MIT
// What the system offers the engine's threads.
#pragma once

#include <string>

namespace tabulink {

// The number of threads that can run at once here: the processors the process may use, at least
// 1; exactly 1 where the build has no threads.
int HardwareThreads();

// The most threads a run may take here, whatever it is asked for: 1 where the build has no threads
// (the browser's), else no limit of the system's own (0).
int ThreadLimit();

// The value of the environment variable TABULINK_THREADS; empty when it is not set.
std::string ThreadsVariable();

// Called first on every worker thread: interrupts (SIGINT, SIGTERM) go to the thread that started
// the run, whose handlers clean up, never to a worker in the middle of its task.
void PrepareWorkerThread();

}  // namespace tabulink
