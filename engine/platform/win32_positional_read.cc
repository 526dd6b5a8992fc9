// SPDX-License-Identifier: MIT
#include <cerrno>

#include "engine/platform/positional_read.h"
#include "engine/platform/win32_internal.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

// ReadFile takes a 32-bit count.
constexpr size_t kLargestTransfer = size_t{1} << 30;

}  // namespace

uint64_t RegularFileSize(Descriptor descriptor, const std::string& name) {
  const HANDLE handle = HandleOf(descriptor);
  if (GetFileType(handle) != FILE_TYPE_DISK) throw IoError(ESPIPE, name);
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(handle, &size)) throw IoError(LastErrno(), name);
  return static_cast<uint64_t>(size.QuadPart);
}

size_t ReadAt(Descriptor descriptor, uint64_t offset, char* buffer, size_t size,
              const std::string& name) {
  size_t done = 0;
  while (done < size) {
    // On a handle opened for synchronous reads the offset is taken from here (the file position
    // moves too, which no reader of this file relies on).
    OVERLAPPED at = {};
    const uint64_t place = offset + done;
    at.Offset = static_cast<DWORD>(place & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(place >> 32);
    const size_t rest = size - done;
    const DWORD wanted = static_cast<DWORD>(rest < kLargestTransfer ? rest : kLargestTransfer);
    DWORD got = 0;
    if (!ReadFile(HandleOf(descriptor), buffer + done, wanted, &got, &at)) {
      const DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      throw IoError(ErrnoFromWin32(error), name);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

}  // namespace tabulink
