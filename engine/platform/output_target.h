// SPDX-License-Identifier: MIT
// The file a run's network goes to, opened for writing, and put in place of the output at the end.
#pragma once

#include <string>

#include "engine/platform/file.h"
#include "engine/platform/interrupt_cleanup.h"

namespace tabulink {

// Resolves the output name and opens what is written. A regular output is written to a temporary
// file in the output's folder (unnamed where the file system allows it, else a hidden
// `.NAME.tabulink-XXXXXXXX`) with the mode of the file it replaces, and renamed over it by
// Commit(); dropped without a trace if Commit() is not reached. A symbolic link is followed to the
// file at its end, which is replaced or, where the link dangles, created. The name "-" is standard
// output, and a name that leads to one of the process's own descriptors (/dev/stdout, /dev/fd/N) is
// written through that descriptor as it was opened; an existing output that is not a regular file
// (a device, a FIFO) is written directly. Failures are reported under `path`.
class OutputTarget {
 public:
  // `path` is the trimmed output name.
  explicit OutputTarget(const std::string& path);
  ~OutputTarget() = default;
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  // Where the bytes go.
  Descriptor descriptor() const { return out_; }
  // Syncs what was written and puts it in place of the output.
  void Commit();

 private:
  std::string path_;    // the output as the user named it (for messages)
  std::string target_;  // the file that is replaced (the end of a link chain)
  TemporaryName temp_;  // the named temporary file, when one exists
  File file_;           // empty when writing through a descriptor the process had already
  Descriptor out_;
  bool direct_ = false;   // standard output, a device or a FIFO
  bool unnamed_ = false;  // an unnamed temporary file, linked in by Commit()
};

}  // namespace tabulink
