// SPDX-License-Identifier: MIT
// hold_open FILE: holds FILE open as an editor does (others may read it, nobody may write or delete
// it), writes "holding" and a line end to standard output once it does, and lets go when its
// standard input ends (or when killed). For the test of an output that another program holds open:
// the test waits for the line and ends the hold when it is done, so no time limit is involved.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  static const char kHolding[] = "holding\n";
  DWORD written = 0;
  if (!WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), kHolding, sizeof kHolding - 1, &written,
                 nullptr)) {
    return 1;
  }
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr) && got > 0) {
  }
  CloseHandle(file);
  return 0;
}
