// SPDX-License-Identifier: MIT
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <utility>

#include "engine/platform/interrupt_cleanup.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

// Paths of named temporary files that a signal handler must remove. Written only with the signals
// blocked, read by the handler.
constexpr int kCleanupSlots = 4;
char g_cleanup_paths[kCleanupSlots][PATH_MAX];
volatile sig_atomic_t g_cleanup_used[kCleanupSlots];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporariesAndRaise(int signal_number) {
  for (int i = 0; i < kCleanupSlots; ++i) {
    if (g_cleanup_used[i]) unlink(g_cleanup_paths[i]);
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

int RegisterCleanup(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  SignalBlock block;
  for (int i = 0; i < kCleanupSlots; ++i) {
    if (!g_cleanup_used[i]) {
      std::memcpy(g_cleanup_paths[i], path.c_str(), path.size() + 1);
      g_cleanup_used[i] = 1;
      return i;
    }
  }
  return -1;
}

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
    if (slot_ >= 0) g_cleanup_used[slot_] = 0;
  }
  path_.clear();
  slot_ = -1;
}

void TemporaryName::Keep() noexcept {
  if (slot_ >= 0) {
    SignalBlock block;
    g_cleanup_used[slot_] = 0;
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
