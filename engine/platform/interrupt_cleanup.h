// SPDX-License-Identifier: MIT
// Named temporary files that must not outlive the run, not even an interrupted one.
#pragma once

#include <functional>
#include <string>

namespace tabulink {

// Installs the handlers that, on SIGINT, SIGTERM and SIGHUP (Ctrl-C and the console's closing on
// Windows), first carry out the registered undo steps (InterruptUndo), then remove the registered
// temporary files, then end the process as the signal normally would. Called before the first
// named temporary file is made; a signal that is ignored (SIGHUP under nohup) stays ignored.
void InstallSignalCleanup();

// Keeps the handlers off while it lives (a signal waits, the console's handler thread waits for
// it): the steps taken meanwhile, and the registrations that describe them, are seen by the
// handlers all done or not at all. Holds nest.
class InterruptHold {
 public:
  InterruptHold();
  ~InterruptHold();
  InterruptHold(const InterruptHold&) = delete;
  InterruptHold& operator=(const InterruptHold&) = delete;
};

// A step that the handlers take on an interrupt, registered for as long as this value holds it:
// the file `from` renamed over `to` (an old file put back over an output), or `from` removed (an
// output that had no old file). Renames come before the temporary files' removal, so that a backup
// put back is no longer there to remove. Dropping the value only drops the registration.
class InterruptUndo {
 public:
  InterruptUndo() = default;
  static InterruptUndo Rename(const std::string& from, const std::string& to);
  static InterruptUndo Remove(const std::string& path);
  ~InterruptUndo() { Drop(); }
  InterruptUndo(InterruptUndo&& other) noexcept;
  InterruptUndo& operator=(InterruptUndo&& other) noexcept;
  InterruptUndo(const InterruptUndo&) = delete;
  InterruptUndo& operator=(const InterruptUndo&) = delete;

  // False when the handlers had no room for the step.
  bool armed() const { return slot_ >= 0; }
  void Drop() noexcept;

 private:
  explicit InterruptUndo(int slot) : slot_(slot) {}
  int slot_ = -1;
};

// A temporary file's name, registered with the signal handlers for as long as this value holds
// it. Dropping it removes the file and the registration together.
class TemporaryName {
 public:
  TemporaryName() = default;
  explicit TemporaryName(std::string path);
  ~TemporaryName() { Remove(); }
  TemporaryName(TemporaryName&& other) noexcept;
  TemporaryName& operator=(TemporaryName&& other) noexcept;
  TemporaryName(const TemporaryName&) = delete;
  TemporaryName& operator=(const TemporaryName&) = delete;

  const std::string& path() const { return path_; }
  bool empty() const { return path_.empty(); }
  // Removes the file now.
  void Remove() noexcept;
  // Lets the name go and leaves the file where it is (it has been renamed, or was never made).
  void Keep() noexcept;

 private:
  std::string path_;
  int slot_ = -1;  // the handlers' entry, -1 when they have no room for it
};

// Makes a file at `prefix` followed by eight random letters and digits: `create` makes it and
// returns 0, or returns the error (an errno value). A name that exists already (EEXIST) is never
// touched and another one is tried; any other error, or a hundred names taken, throws an IoError
// naming `name`. The name is registered with the signal handlers before the file exists.
TemporaryName CreateUnderUniqueName(const std::string& prefix, const std::string& name,
                                    const std::function<int(const std::string& path)>& create);

}  // namespace tabulink
