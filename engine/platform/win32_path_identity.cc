// SPDX-License-Identifier: MIT
#include <string>

#include "engine/platform/path_identity.h"
#include "engine/platform/win32_internal.h"

namespace tabulink {
namespace {

bool Identity(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info) {
  return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info) != 0;
}

bool Identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE handle =
      CreateFileW(WidePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool known = Identity(handle, info);
  if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  return known;
}

}  // namespace

std::string PathKey(const std::string& path) {
  // GetFullPathNameW makes the name absolute, turns / into \ and resolves "." and ".."; NTFS and
  // FAT compare names by the system's upper-case table, which LCMapStringEx applies.
  std::wstring full = AbsoluteWidePath(path);
  const int size = static_cast<int>(full.size());
  std::wstring upper(full.size(), L'\0');
  if (size > 0 && LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, full.c_str(), size,
                                upper.data(), size, nullptr, nullptr, 0) == size) {
    full = std::move(upper);
  }
  // A name ending in dots or blanks is the name without them to the Win32 calls.
  while (!full.empty() && (full.back() == L'.' || full.back() == L' ') && full.size() > 1 &&
         full[full.size() - 2] != L'\\') {
    full.pop_back();
  }
  return Utf8FromUtf16(full);
}

bool SameOutputPath(const std::string& a, const std::string& b) {
  if (a == b || PathKey(a) == PathKey(b)) return true;
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  return Identity(a, first) && Identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

bool IsStandardInputFile(const std::string& path) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == INVALID_HANDLE_VALUE || input == nullptr || GetFileType(input) != FILE_TYPE_DISK) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION from_input;
  BY_HANDLE_FILE_INFORMATION file;
  if (Identity(input, from_input) && Identity(path, file) &&
      from_input.dwVolumeSerialNumber == file.dwVolumeSerialNumber &&
      from_input.nFileIndexHigh == file.nFileIndexHigh &&
      from_input.nFileIndexLow == file.nFileIndexLow) {
    return true;
  }
  // A handle inherited from another system (wine's from a Unix descriptor) may carry no index that
  // matches: its final name tells the file as well.
  wchar_t name[32768];
  const DWORD length = GetFinalPathNameByHandleW(input, name, 32768, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= 32768) return false;
  std::wstring final_name(name, length);
  if (final_name.starts_with(L"\\\\?\\")) final_name.erase(0, 4);
  return PathKey(Utf8FromUtf16(final_name)) == PathKey(path);
}

bool IsReservedDeviceName(std::string_view path) {
  path.remove_prefix(FileNameStart(path));
  // The name before its first dot, without the blanks before that: "nul.txt", "Con .net".
  std::string_view stem = path.substr(0, path.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  std::string upper(stem);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
         upper[3] >= '1' && upper[3] <= '9';
}

}  // namespace tabulink
