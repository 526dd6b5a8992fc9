// SPDX-License-Identifier: MIT
// The registrations of temporary files and undo steps, the same on every system; the table the
// handlers read and the handlers themselves are in the system's own file.
#include "engine/platform/interrupt_cleanup.h"

#include <atomic>
#include <cerrno>
#include <utility>

#include "engine/platform/cleanup_registry.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

// Eight letters and digits, different for every call in this process and, very likely, from those
// of any other process.
std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  const uint64_t mix = UniqueSeed() ^ (uint64_t{++counter} * 0x9E3779B97F4A7C15ULL);
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  uint64_t v = mix;
  for (int i = 0; i < 8; ++i) {
    suffix += kDigits[v % 36];
    v /= 36;
  }
  return suffix;
}

}  // namespace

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
  InterruptHold hold;
  DropCleanup(std::exchange(slot_, -1));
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
    InterruptHold hold;
    RemoveFileNow(path_);
    DropCleanup(slot_);
  }
  path_.clear();
  slot_ = -1;
}

void TemporaryName::Keep() noexcept {
  if (slot_ >= 0) {
    InterruptHold hold;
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
