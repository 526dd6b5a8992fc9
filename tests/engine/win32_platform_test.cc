// SPDX-License-Identifier: MIT
// The Win32 side of the platform layer: its error codes read as the POSIX side's texts, and names
// pass through UTF-16 unchanged.
#include <gtest/gtest.h>

#include <string>

#include "engine/messages.h"
#include "engine/platform/win32_internal.h"

namespace tabulink {
namespace {

TEST(Win32PlatformTest, ErrorCodesReadAsThePosixTexts) {
  const struct {
    DWORD code;
    const char* text;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, "File not found"},
      {ERROR_PATH_NOT_FOUND, "File not found"},
      {ERROR_ACCESS_DENIED, "File access denied"},
      {ERROR_SHARING_VIOLATION, "File access denied"},
      {ERROR_LOCK_VIOLATION, "File access denied"},
      {ERROR_WRITE_PROTECT, "File access denied"},
      {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
      {ERROR_DISK_FULL, "Disk full"},
      {ERROR_HANDLE_DISK_FULL, "Disk full"},
      {1295, "Disk full"},  // ERROR_DISK_QUOTA_EXCEEDED
      {ERROR_INVALID_NAME, "Invalid filename"},
      {ERROR_FILENAME_EXCED_RANGE, "Invalid filename"},
      {ERROR_BROKEN_PIPE, "I/O error 32"},  // EPIPE, as a closed pipe gives on POSIX
      {ERROR_NO_DATA, "I/O error 32"},
      {ERROR_PIPE_NOT_CONNECTED, "I/O error 32"},  // a pipe whose reader had gone before
      {ERROR_INVALID_HANDLE, "I/O error 9"},
      // Codes below the C library's errno range that are not named must not pass for one: 30 is
      // EROFS ("File access denied") there, ERROR_READ_FAULT here.
      {ERROR_READ_FAULT, "I/O error 5"},
      {ERROR_CRC, "I/O error 5"},
      // Codes above it are shown as they are.
      {ERROR_IO_DEVICE, "I/O error 1117"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(messages::IoErrorText(ErrnoFromWin32(c.code)), c.text) << c.code;
  }
}

TEST(Win32PlatformTest, NamesSurviveTheRoundTripAndLongOnesGetTheLongForm) {
  for (const std::string name :
       {"plain.net", "\xce\xa9mega.csv", "\xe8\xa1\xa8.net", "\xf0\x9f\x99\x82"}) {
    EXPECT_EQ(Utf8FromUtf16(Utf16FromUtf8(name)), name);
  }
  EXPECT_EQ(Utf16FromUtf8("\xe8\xa1\xa8"), std::wstring(1, wchar_t{0x8868}));
  EXPECT_EQ(WidePath("C:\\a\\b.net"), L"C:\\a\\b.net");
  const std::string folder = "C:\\" + std::string(300, 'x');
  EXPECT_EQ(WidePath(folder + "/out.net"), L"\\\\?\\" + Utf16FromUtf8(folder) + L"\\out.net");
  EXPECT_EQ(WidePath("\\\\server\\share\\" + std::string(300, 'y')),
            L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'y'));
}

}  // namespace
}  // namespace tabulink
