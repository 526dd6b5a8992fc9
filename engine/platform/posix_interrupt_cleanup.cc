// SPDX-License-Identifier: MIT
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <utility>

#include "engine/platform/interrupt_cleanup.h"
#include "engine/run_error.h"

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

// Registers a step; -1 when there is no memory for it.
int RegisterCleanup(const std::string& path, const std::string* rename_to = nullptr) {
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

// Drops a registration; the caller blocks the signals.
void DropCleanup(int slot) {
  if (slot < 0) return;
  delete[] std::exchange(g_entries[slot].path, nullptr);
  delete[] std::exchange(g_entries[slot].rename_to, nullptr);
}

// The mask before the outermost InterruptHold.
int g_hold_depth = 0;
sigset_t g_hold_saved;

std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  const unsigned long long mix =
      (static_cast<unsigned long long>(getpid()) << 32) ^
      static_cast<unsigned long long>(std::time(nullptr)) ^
      (static_cast<unsigned long long>(++counter) * 0x9E3779B97F4A7C15ULL);
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  unsigned long long v = mix;
  for (int i = 0; i < 8; ++i) {
    suffix += kDigits[v % 36];
    v /= 36;
  }
  return suffix;
}

}  // namespace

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

InterruptUndo InterruptUndo::Rename(const std::string& from, const std::string& to) {
  return InterruptUndo(RegisterCleanup(from, &to));
}

InterruptUndo InterruptUndo::Remove(const std::string& path) {
  return InterruptUndo(RegisterCleanup(path));
}

InterruptUndo::InterruptUndo(InterruptUndo&& other) noexcept
    : slot_(std::exchange(other.slot_, -1)) {}

InterruptUndo& InterruptUndo::operator=(InterruptUndo&& other) noexcept {
  if (this != &other) {
    Drop();
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void InterruptUndo::Drop() noexcept {
  if (slot_ < 0) return;
  SignalBlock block;
  DropCleanup(std::exchange(slot_, -1));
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

TemporaryName::TemporaryName(std::string path)
    : path_(std::move(path)), slot_(RegisterCleanup(path_)) {}

TemporaryName::TemporaryName(TemporaryName&& other) noexcept
    : path_(std::move(other.path_)), slot_(std::exchange(other.slot_, -1)) {
  other.path_.clear();
}

TemporaryName& TemporaryName::operator=(TemporaryName&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::move(other.path_);
    other.path_.clear();
    slot_ = std::exchange(other.slot_, -1);
  }
  return *this;
}

void TemporaryName::Remove() noexcept {
  if (path_.empty()) return;
  {
    // The file and its registration go together, so that the handler never sees only one of them.
    SignalBlock block;
    unlink(path_.c_str());
    DropCleanup(slot_);
  }
  path_.clear();
  slot_ = -1;
}

void TemporaryName::Keep() noexcept {
  if (slot_ >= 0) {
    SignalBlock block;
    DropCleanup(slot_);
  }
  path_.clear();
  slot_ = -1;
}

TemporaryName CreateUnderUniqueName(const std::string& prefix, const std::string& name,
                                    const std::function<int(const std::string& path)>& create) {
  for (int attempt = 0;; ++attempt) {
    TemporaryName temp(prefix + UniqueSuffix());
    const int error = create(temp.path());
    if (error == 0) return temp;
    temp.Keep();  // not ours: another file has the name, or none was made
    if (error != EEXIST || attempt > 100) throw IoError(error, name);
  }
}

}  // namespace tabulink
