// SPDX-License-Identifier: MIT
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <utility>

#include "engine/platform/cleanup_registry.h"
#include "engine/platform/interrupt_cleanup.h"

namespace tabulink {
namespace {

// The handlers' steps: named temporary files to remove, and files to rename back over outputs. The
// table grows as needed; it and its strings are changed only with the signals blocked, and the
// handler only reads them.
struct CleanupEntry {
  char* path;       // nullptr: a free entry
  char* rename_to;  // nullptr: `path` is removed, else renamed over this
};
CleanupEntry* g_entries = nullptr;
volatile sig_atomic_t g_entry_count = 0;
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporariesAndRaise(int signal_number) {
  // The old files go back first: a backup renamed over its output is then no longer removed.
  for (int i = 0; i < g_entry_count; ++i) {
    if (g_entries[i].path != nullptr && g_entries[i].rename_to != nullptr) {
      rename(g_entries[i].path, g_entries[i].rename_to);
    }
  }
  for (int i = 0; i < g_entry_count; ++i) {
    if (g_entries[i].path != nullptr && g_entries[i].rename_to == nullptr) {
      unlink(g_entries[i].path);
    }
  }
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kCleanupSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

char* CopyOf(const std::string& text) {
  char* copy = new (std::nothrow) char[text.size() + 1];
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

int RegisterCleanup(const std::string& path, const std::string* rename_to) noexcept {
  std::unique_ptr<char[]> copy(CopyOf(path));
  std::unique_ptr<char[]> to(rename_to != nullptr ? CopyOf(*rename_to) : nullptr);
  if (copy == nullptr || (rename_to != nullptr && to == nullptr)) return -1;
  SignalBlock block;
  int slot = 0;
  while (slot < g_entry_count && g_entries[slot].path != nullptr) ++slot;
  if (slot == g_entry_count) {
    const int count = g_entry_count == 0 ? 8 : g_entry_count * 2;
    auto* grown = new (std::nothrow) CleanupEntry[static_cast<size_t>(count)];
    if (grown == nullptr) return -1;
    for (int i = 0; i < count; ++i) grown[i] = i < g_entry_count ? g_entries[i] : CleanupEntry{};
    delete[] std::exchange(g_entries, grown);
    g_entry_count = count;
  }
  g_entries[slot].rename_to = to.release();
  g_entries[slot].path = copy.release();
  return slot;
}

void DropCleanup(int slot) noexcept {
  if (slot < 0) return;
  delete[] std::exchange(g_entries[slot].path, nullptr);
  delete[] std::exchange(g_entries[slot].rename_to, nullptr);
}

namespace {

// The mask before the outermost InterruptHold.
int g_hold_depth = 0;
sigset_t g_hold_saved;

}  // namespace

void RemoveFileNow(const std::string& path) noexcept { unlink(path.c_str()); }

uint64_t UniqueSeed() {
  return static_cast<uint64_t>(getpid()) << 32 ^ static_cast<uint64_t>(std::time(nullptr));
}

InterruptHold::InterruptHold() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kCleanupSignals) sigaddset(&set, s);
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &set, &old);
  if (g_hold_depth++ == 0) g_hold_saved = old;
}

InterruptHold::~InterruptHold() {
  if (--g_hold_depth == 0) pthread_sigmask(SIG_SETMASK, &g_hold_saved, nullptr);
}

void InstallSignalCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : kCleanupSignals) {
    struct sigaction old = {};
    sigaction(s, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = RemoveTemporariesAndRaise;
    sigemptyset(&action.sa_mask);
    for (int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
    sigaction(s, &action, nullptr);
  }
}

}  // namespace tabulink
