// SPDX-License-Identifier: MIT
// Helpers shared by the Win32 files of the platform layer.
#pragma once

#include <cstdint>
#include <string>

#include "engine/platform/file.h"
#include "engine/platform/win32_unicode.h"

namespace tabulink {

// The errno value whose message text (messages::IoErrorText) tells what a Win32 error code means,
// so that both systems report a failure in the same words.
int ErrnoFromWin32(DWORD error);

// The errno value of the calling thread's last Win32 error.
inline int LastErrno() { return ErrnoFromWin32(GetLastError()); }

// A file name as UTF-16 for the wide calls. A name too long for the plain form becomes an absolute
// name with the \\?\ prefix, which lifts the 260-character limit.
std::wstring WidePath(const std::string& path);
// WidePath made absolute: for the calls that must not meet a relative name (wine's ReplaceFileW
// looks for the folder of a name without one in "").
std::wstring AbsoluteWidePath(const std::string& path);

// 64-bit Windows keeps kernel handles within 32 bits (so that 32-bit processes can share them), so
// a handle fits a Descriptor's number and comes back by sign extension.
inline HANDLE HandleOf(Descriptor descriptor) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(descriptor.number()));
}
inline Descriptor DescriptorOf(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return {};
  return Descriptor(static_cast<int>(reinterpret_cast<intptr_t>(handle)));
}

}  // namespace tabulink
