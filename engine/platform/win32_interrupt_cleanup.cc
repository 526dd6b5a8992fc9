// SPDX-License-Identifier: MIT
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/platform/cleanup_registry.h"
#include "engine/platform/interrupt_cleanup.h"
#include "engine/platform/win32_internal.h"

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

}  // namespace

int RegisterCleanup(const std::string& path, const std::string* rename_to) noexcept {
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

void DropCleanup(int slot) noexcept {
  if (slot >= 0) g_entries[static_cast<size_t>(slot)].used = false;
}

void RemoveFileNow(const std::string& path) noexcept { DeleteFileW(WidePath(path).c_str()); }

uint64_t UniqueSeed() {
  return static_cast<uint64_t>(GetCurrentProcessId()) << 32 ^ GetTickCount64();
}

InterruptHold::InterruptHold() { g_cleanup_lock.lock(); }

InterruptHold::~InterruptHold() { g_cleanup_lock.unlock(); }

void InstallSignalCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  SetConsoleCtrlHandler(RemoveTemporariesAndExit, TRUE);
}

}  // namespace tabulink
