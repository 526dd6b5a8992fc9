// SPDX-License-Identifier: MIT
#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/platform/interrupt_cleanup.h"
#include "engine/platform/win32_internal.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

// The handler's steps: temporary files to remove, and files to rename back over outputs. The
// console's control handler runs on a thread of its own, so a lock keeps it and the registrations
// apart; it holds the lock until the process has ended, so that no file is made or dropped
// meanwhile. The lock is recursive for InterruptHold, within which files are registered too.
struct CleanupEntry {
  bool used = false;
  bool rename = false;  // `path` renamed over `rename_to`, else removed
  std::wstring path;
  std::wstring rename_to;
};
std::recursive_mutex g_cleanup_lock;
std::vector<CleanupEntry> g_entries;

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
  // The old files go back first: a backup moved over its output is then no longer removed.
  for (const CleanupEntry& entry : g_entries) {
    if (entry.used && entry.rename) {
      MoveFileExW(entry.path.c_str(), entry.rename_to.c_str(), MOVEFILE_REPLACE_EXISTING);
    }
  }
  for (const CleanupEntry& entry : g_entries) {
    if (entry.used && !entry.rename) DeleteFileW(entry.path.c_str());
  }
  // The files still open are marked for deletion and go with their handles.
  ExitProcess(STATUS_CONTROL_C_EXIT);
}

// Registers a step; -1 when there is no memory for it.
int RegisterCleanup(const std::string& path, const std::string* rename_to = nullptr) noexcept {
  try {
    CleanupEntry entry;
    entry.used = true;
    entry.rename = rename_to != nullptr;
    entry.path = WidePath(path);
    if (rename_to != nullptr) entry.rename_to = WidePath(*rename_to);
    std::lock_guard<std::recursive_mutex> hold(g_cleanup_lock);
    for (size_t i = 0; i < g_entries.size(); ++i) {
      if (!g_entries[i].used) {
        g_entries[i] = std::move(entry);
        return static_cast<int>(i);
      }
    }
    g_entries.push_back(std::move(entry));
    return static_cast<int>(g_entries.size() - 1);
  } catch (...) {
    return -1;
  }
}

// Drops a registration; the caller holds the lock.
void DropCleanup(int slot) {
  if (slot >= 0) g_entries[static_cast<size_t>(slot)].used = false;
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

InterruptHold::InterruptHold() { g_cleanup_lock.lock(); }

InterruptHold::~InterruptHold() { g_cleanup_lock.unlock(); }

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
  std::lock_guard<std::recursive_mutex> hold(g_cleanup_lock);
  DropCleanup(std::exchange(slot_, -1));
}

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
    std::lock_guard<std::recursive_mutex> hold(g_cleanup_lock);
    DeleteFileW(WidePath(path_).c_str());
    DropCleanup(slot_);
  }
  path_.clear();
  slot_ = -1;
}

void TemporaryName::Keep() noexcept {
  if (slot_ >= 0) {
    std::lock_guard<std::recursive_mutex> hold(g_cleanup_lock);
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
