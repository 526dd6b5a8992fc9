// SPDX-License-Identifier: MIT
// What the command line asks of Windows: the console behind standard error (messages and the bar
// reach it through WriteConsoleW, app/main_windows.cc, where a CR returns to the line's start as
// on a terminal) and the size of a file on standard input. The Windows program has no window.
#include "app/progress_bar.h"
#include "engine/platform/win32_unicode.h"

namespace tabulink {

int StandardErrorColumns() {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      GetFileType(handle) != FILE_TYPE_CHAR || GetConsoleMode(handle, &mode) == 0) {
    return 0;
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(handle, &info) == 0) return 80;
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  return columns > 0 ? columns : 80;
}

std::optional<uint64_t> StandardInputSize() {
  const HANDLE handle = GetStdHandle(STD_INPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      GetFileType(handle) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  LARGE_INTEGER size{};
  LARGE_INTEGER at{};
  if (GetFileSizeEx(handle, &size) == 0 ||
      SetFilePointerEx(handle, LARGE_INTEGER{}, &at, FILE_CURRENT) == 0) {
    return std::nullopt;
  }
  // Only what lies after the current position is read.
  return size.QuadPart > at.QuadPart ? static_cast<uint64_t>(size.QuadPart - at.QuadPart) : 0;
}

bool ProgramOffersWindow() { return false; }

}  // namespace tabulink
