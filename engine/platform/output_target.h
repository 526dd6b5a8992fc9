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
  // True when they go straight to the output (standard output, a device, a FIFO), which takes
  // them only in order; false for the new file that Commit() puts in place, which is empty at the
  // start and may be written at any offset.
  bool direct() const { return direct_; }
  // Syncs what was written and puts it in place of the output.
  void Commit();

  // Commit() in steps, for outputs that appear together or not at all (OutputGroup). Prepare()
  // syncs and closes the file under its temporary name. Place() puts it in place of the output and
  // keeps the file it replaces under a hidden name beside it (a hard link, or the old file renamed
  // where the file system has no links). Restore() undoes Place(): the old file back, or the new
  // one removed; false when that failed. Release() drops the kept old file. An output written
  // directly (standard output, a device) has nothing to place or restore. From Place() until
  // Restore() or Release(), an interrupt undoes Place() as Restore() would (InterruptUndo); a
  // group releases its outputs within one InterruptHold, so that an interrupt sees every output
  // placed for good or none.
  void Prepare();
  void Place();
  bool Restore() noexcept;
  void Release() noexcept {
    undo_.Drop();
    backup_.Remove();
  }

 private:
  // Makes the new directory entry durable; a failure leaves a complete file in place.
  void SyncFolder() const;

  std::string path_;    // the output as the user named it (for messages)
  std::string target_;  // the file that is replaced (the end of a link chain)
  TemporaryName temp_;  // the named temporary file, when one exists
  File file_;           // empty when writing through a descriptor the process had already
  Descriptor out_;
  bool direct_ = false;   // standard output, a device or a FIFO
  bool unnamed_ = false;  // an unnamed temporary file, linked in by Commit()
  TemporaryName backup_;  // the replaced file, kept by Place() until Release()
  InterruptUndo undo_;    // what an interrupt does to take Place() back
  bool placed_ = false;   // Place() put a file in place of the output
};

}  // namespace tabulink
