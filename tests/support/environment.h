// SPDX-License-Identifier: MIT
// Setting the variable that names the engine's temporary folder, for tests that give each case a
// folder of its own: TMPDIR, and on Windows TMP, which GetTempPathW reads first.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace tabulink::testing {

#ifdef _WIN32
inline constexpr const char* kTemporaryFolderVariable = "TMP";
inline void SetEnvironment(const char* name, const std::string& value) {
  _putenv_s(name, value.c_str());
}
inline void UnsetEnvironment(const char* name) { _putenv_s(name, ""); }
#else
inline constexpr const char* kTemporaryFolderVariable = "TMPDIR";
inline void SetEnvironment(const char* name, const std::string& value) {
  setenv(name, value.c_str(), 1);
}
inline void UnsetEnvironment(const char* name) { unsetenv(name); }
#endif

// Points the temporary folder variable at `folder` until it goes away.
class ScopedTemporaryFolder {
 public:
  explicit ScopedTemporaryFolder(const std::string& folder) {
    if (const char* old = std::getenv(kTemporaryFolderVariable)) old_ = old;
    SetEnvironment(kTemporaryFolderVariable, folder);
  }
  ~ScopedTemporaryFolder() {
    if (old_) {
      SetEnvironment(kTemporaryFolderVariable, *old_);
    } else {
      UnsetEnvironment(kTemporaryFolderVariable);
    }
  }
  ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
  ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace tabulink::testing
