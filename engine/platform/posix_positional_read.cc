// SPDX-License-Identifier: MIT
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/platform/positional_read.h"
#include "engine/platform/posix_internal.h"
#include "engine/run_error.h"

namespace tabulink {

// Sizes and reads regular files by offset, without moving the descriptor's file position. Unlike
// Descriptor::ReadAt, ReadAt here repeats short reads until the buffer is full or the file ends.
uint64_t RegularFileSize(Descriptor descriptor, const std::string& name) {
  struct stat st;
  if (fstat(descriptor.number(), &st) != 0) throw IoError(errno, name);
  if (!S_ISREG(st.st_mode)) throw IoError(ESPIPE, name);
  return static_cast<uint64_t>(st.st_size);
}

size_t ReadAt(Descriptor descriptor, uint64_t offset, char* buffer, size_t size,
              const std::string& name) {
  size_t done = 0;
  while (done < size) {
    const ssize_t got = RetryOnInterrupt([&] {
      return pread(descriptor.number(), buffer + done, size - done,
                   static_cast<off_t>(offset + done));
    });
    if (got < 0) throw IoError(errno, name);
    // End of file: the caller sees a count below `size`, not an error.
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  return done;
}

}  // namespace tabulink
