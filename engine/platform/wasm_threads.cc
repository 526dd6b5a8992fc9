// SPDX-License-Identifier: MIT
// The browser's module is built without threads: every run takes the one-thread pass.
#include "engine/platform/threads.h"

namespace tabulink {

int HardwareThreads() { return 1; }

int ThreadLimit() { return 1; }

// A page has no environment of its own to ask.
std::string ThreadsVariable() { return {}; }

void PrepareWorkerThread() {}

}  // namespace tabulink
