// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "engine/platform/file.h"
#include "engine/platform/path_identity.h"

namespace tabulink {

// Decides whether two path spellings lead to the same file, also for outputs that do not exist
// yet. PathKey compares by resolved text, falling back to less resolved forms on errors, and
// SameFile adds the check by device and inode.
std::string PathKey(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  if (error) return path;
  // The folders that exist with their links resolved; the rest by its spelling.
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(absolute, error);
  return (error ? absolute : resolved).lexically_normal().string();
}

bool SameOutputPath(const std::string& a, const std::string& b) {
  // Cheapest test first; the last one catches hard links, whose keys differ.
  return a == b || PathKey(a) == PathKey(b) || SameFile(a, b);
}

bool IsStandardInputFile(const std::string& path) {
  struct stat input;
  struct stat file;
  return fstat(STDIN_FILENO, &input) == 0 && stat(path.c_str(), &file) == 0 &&
         input.st_dev == file.st_dev && input.st_ino == file.st_ino;
}

bool IsReservedDeviceName(std::string_view) { return false; }

}  // namespace tabulink
