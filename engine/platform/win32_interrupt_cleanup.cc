// SPDX-License-Identifier: MIT
#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

#include "engine/platform/interrupt_cleanup.h"
#include "engine/platform/win32_internal.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

// Names of temporary files that the console's control handler removes. The handler runs on a
// thread of its own, so a lock keeps it and the registrations apart; it holds the lock until the
// process has ended, so that no file is made or dropped meanwhile.
constexpr int kCleanupSlots = 4;
std::mutex g_cleanup_lock;
std::wstring g_cleanup_paths[kCleanupSlots];
bool g_cleanup_used[kCleanupSlots];

BOOL WINAPI RemoveTemporariesAndExit(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  g_cleanup_lock.lock();
  for (int i = 0; i < kCleanupSlots; ++i) {
    if (g_cleanup_used[i]) DeleteFileW(g_cleanup_paths[i].c_str());
  }
  // The files still open are marked for deletion and go with their handles.
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

int RegisterCleanup(const std::string& path) {
  std::wstring wide = WidePath(path);
  std::lock_guard<std::mutex> hold(g_cleanup_lock);
  for (int i = 0; i < kCleanupSlots; ++i) {
    if (!g_cleanup_used[i]) {
      g_cleanup_paths[i] = std::move(wide);
      g_cleanup_used[i] = true;
      return i;
    }
  }
  return -1;
}

std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  const unsigned long long mix =
      (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
      static_cast<unsigned long long>(GetTickCount64()) ^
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
  SetConsoleCtrlHandler(RemoveTemporariesAndExit, TRUE);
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
    std::lock_guard<std::mutex> hold(g_cleanup_lock);
    DeleteFileW(WidePath(path_).c_str());
    if (slot_ >= 0) g_cleanup_used[slot_] = false;
  }
  path_.clear();
  slot_ = -1;
}

void TemporaryName::Keep() noexcept {
  if (slot_ >= 0) {
    std::lock_guard<std::mutex> hold(g_cleanup_lock);
    g_cleanup_used[slot_] = false;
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
