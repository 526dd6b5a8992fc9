// SPDX-License-Identifier: MIT
// Interrupt cleanup in a browser (WebAssembly). No signal ever reaches the module: a run is stopped
// by ending its worker, which takes the whole in-memory file system with it, so there is nothing
// for a handler to put back and the handlers keep no steps. getpid() is the same in every module,
// so unique names are told apart by the clock alone; every run has a module of its own anyway.
#include <unistd.h>

#include <chrono>
#include <cstdint>

#include "engine/platform/cleanup_registry.h"
#include "engine/platform/interrupt_cleanup.h"

namespace tabulink {

// Slot 0 stands for every step: armed, and nothing to drop.
int RegisterCleanup(const std::string& /*path*/, const std::string* /*rename_to*/) noexcept {
  return 0;
}

void DropCleanup(int /*slot*/) noexcept {}

void RemoveFileNow(const std::string& path) noexcept { unlink(path.c_str()); }

uint64_t UniqueSeed() {
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
         static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
}

InterruptHold::InterruptHold() = default;
InterruptHold::~InterruptHold() = default;

void InstallSignalCleanup() {}

}  // namespace tabulink
