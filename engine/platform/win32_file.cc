// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/platform/file.h"
#include "engine/platform/interrupt_cleanup.h"
#include "engine/platform/win32_internal.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

// ReadFile and WriteFile take a 32-bit count.
constexpr size_t kLargestTransfer = size_t{1} << 30;

// Not in every SDK's headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

}  // namespace

int ErrnoFromWin32(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_BAD_UNIT:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_DELETE_PENDING:
    case ERROR_CANNOT_MAKE:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_USER_MAPPED_FILE:
      return EACCES;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case kErrorDiskQuotaExceeded:
      return ENOSPC;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_BUFFER_OVERFLOW:
      return ENAMETOOLONG;  // "Invalid filename"
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
    case ERROR_PIPE_NOT_CONNECTED:
      return EPIPE;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DIR_NOT_EMPTY:
      return ENOTEMPTY;
    case ERROR_INVALID_FUNCTION:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_DATA:
      return EINVAL;
    default:
      // Codes beyond the C library's errno values are shown as they are ("I/O error 1117"); the
      // few below them that are not named above would read as another error, so they are EIO.
      return error > 150 ? static_cast<int>(error) : EIO;
  }
}

namespace {

// The absolute form of `wide`, with the \\?\ prefix when `prefixed`; `wide` itself when there is
// none.
std::wstring FullPath(const std::wstring& wide, bool prefixed) {
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return wide;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return wide;
  full.resize(length);
  if (!prefixed || full.starts_with(L"\\\\.\\")) return full;  // a device has no long form
  if (full.size() >= 2 && IsSeparator(full[0]) && IsSeparator(full[1])) {
    return L"\\\\?\\UNC\\" + full.substr(2);
  }
  return L"\\\\?\\" + full;
}

bool IsPrefixed(const std::wstring& wide) { return wide.starts_with(L"\\\\?\\"); }

}  // namespace

std::wstring WidePath(const std::string& path) {
  std::wstring wide = Utf16FromUtf8(path);
  // Folders are limited to 248 characters, files to 260; the prefix form has no such limit but
  // takes only absolute names with backslashes, which GetFullPathNameW gives.
  if (wide.size() < 240 || IsPrefixed(wide)) return wide;
  return FullPath(wide, true);
}

std::wstring AbsoluteWidePath(const std::string& path) {
  std::wstring wide = WidePath(path);
  return IsPrefixed(wide) ? wide : FullPath(wide, false);
}

size_t Descriptor::Read(char* buffer, size_t size, const std::string& name) const {
  DWORD got = 0;
  const DWORD wanted = static_cast<DWORD>(size < kLargestTransfer ? size : kLargestTransfer);
  if (!ReadFile(HandleOf(*this), buffer, wanted, &got, nullptr)) {
    const DWORD error = GetLastError();
    // The writer of a pipe closed its end: the end of the input.
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    throw IoError(ErrnoFromWin32(error), name);
  }
  return got;
}

size_t Descriptor::ReadAt(uint64_t offset, char* buffer, size_t size,
                          const std::string& name) const {
  DWORD got = 0;
  const DWORD wanted = static_cast<DWORD>(size < kLargestTransfer ? size : kLargestTransfer);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  if (!ReadFile(HandleOf(*this), buffer, wanted, &got, &at)) {
    const DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF) return 0;
    throw IoError(ErrnoFromWin32(error), name);
  }
  return got;
}

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode) != 0;
}

// A console shows bytes in its own code page, so text goes to it as UTF-16, as the messages do. A
// character that a write splits waits for the next write to the same console.
void WriteToConsole(HANDLE handle, const char* data, size_t size, const std::string& name) {
  static std::vector<std::pair<HANDLE, std::string>> carries;
  auto carry = std::find_if(carries.begin(), carries.end(),
                            [handle](const auto& held) { return held.first == handle; });
  if (carry == carries.end()) carry = carries.insert(carries.end(), {handle, std::string()});
  std::string text = std::move(carry->second);
  text.append(data, size);
  size_t end = text.size();
  size_t back = 0;
  while (back < 3 && back < end &&
         (static_cast<unsigned char>(text[end - 1 - back]) & 0xC0) == 0x80) {
    ++back;
  }
  if (back < end) {
    const auto lead = static_cast<unsigned char>(text[end - 1 - back]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length > back + 1) end -= back + 1;
  }
  carry->second = text.substr(end);
  text.resize(end);
  const std::wstring wide = Utf16FromUtf8(text);
  for (size_t at = 0; at < wide.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - at, 16384));
    DWORD done = 0;
    if (!WriteConsoleW(handle, wide.data() + at, chunk, &done, nullptr)) {
      throw IoError(LastErrno(), name);
    }
    if (done == 0) throw IoError(EIO, name);
    at += done;
  }
}

}  // namespace

void Descriptor::WriteAll(const char* data, size_t size, const std::string& name) const {
  if (size > 0 && IsConsole(HandleOf(*this))) {
    WriteToConsole(HandleOf(*this), data, size, name);
    return;
  }
  while (size > 0) {
    DWORD done = 0;
    const DWORD chunk = static_cast<DWORD>(size < kLargestTransfer ? size : kLargestTransfer);
    if (!WriteFile(HandleOf(*this), data, chunk, &done, nullptr)) {
      const DWORD error = GetLastError();
      // A handle without the right to write, as POSIX says of a descriptor open for reading.
      throw IoError(error == ERROR_ACCESS_DENIED ? EBADF : ErrnoFromWin32(error), name);
    }
    if (done == 0) throw IoError(ENOSPC, name);
    data += done;
    size -= done;
  }
}

void Descriptor::Sync(const std::string& name, bool tolerate_unsyncable) const {
  const HANDLE handle = HandleOf(*this);
  // Flushing a pipe waits until its reader has taken everything; a console has nothing to flush.
  if (tolerate_unsyncable && GetFileType(handle) != FILE_TYPE_DISK) return;
  if (FlushFileBuffers(handle)) return;
  const DWORD error = GetLastError();
  if (tolerate_unsyncable && (error == ERROR_INVALID_FUNCTION || error == ERROR_INVALID_HANDLE ||
                              error == ERROR_NOT_SUPPORTED || error == ERROR_ACCESS_DENIED)) {
    return;
  }
  throw IoError(ErrnoFromWin32(error), name);
}

void Descriptor::Rewind(const std::string& name) const {
  LARGE_INTEGER start = {};
  if (!SetFilePointerEx(HandleOf(*this), start, nullptr, FILE_BEGIN)) {
    throw IoError(LastErrno(), name);
  }
}

void Descriptor::WriteAllAt(uint64_t offset, const char* data, size_t size,
                            const std::string& name) const {
  while (size > 0) {
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD done = 0;
    const DWORD chunk = static_cast<DWORD>(size < kLargestTransfer ? size : kLargestTransfer);
    if (!WriteFile(HandleOf(*this), data, chunk, &done, &at)) {
      const DWORD error = GetLastError();
      throw IoError(error == ERROR_ACCESS_DENIED ? EBADF : ErrnoFromWin32(error), name);
    }
    if (done == 0) throw IoError(ENOSPC, name);
    data += done;
    offset += done;
    size -= done;
  }
}

// Windows writes the cached pages back on its own schedule; FlushFileBuffers would wait.
void Descriptor::StartWriteback(uint64_t, size_t) const noexcept {}

std::optional<uint64_t> Descriptor::RegularFileSize(const std::string& name) const {
  const HANDLE handle = HandleOf(*this);
  if (GetFileType(handle) != FILE_TYPE_DISK) return std::nullopt;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(handle, &size)) throw IoError(LastErrno(), name);
  return static_cast<uint64_t>(size.QuadPart);
}

File::~File() {
  if (descriptor_.valid()) CloseHandle(HandleOf(descriptor_));
}

void File::Close(const std::string& name) {
  const HANDLE handle = HandleOf(descriptor_);
  descriptor_ = {};
  if (!CloseHandle(handle)) throw IoError(LastErrno(), name);
}

File File::OpenForReading(const std::string& path, bool regular_only) {
  const std::wstring wide = WidePath(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    throw IoError(EISDIR, path);
  }
  // Others may go on reading and writing the table, as on the other systems, where nothing locks
  // it: a table that a spreadsheet holds open is still converted.
  File file(DescriptorOf(CreateFileW(wide.c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)));
  if (!file) throw IoError(LastErrno(), path);
  if (regular_only && GetFileType(HandleOf(file.descriptor_)) != FILE_TYPE_DISK) {
    throw IoError(ESPIPE, path);
  }
  return file;
}

bool FileExists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

PathKind KindOfPath(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(WidePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                   error == ERROR_INVALID_DRIVE || error == ERROR_BAD_NETPATH ||
                   error == ERROR_BAD_NET_NAME
               ? PathKind::kNothing
               : PathKind::kUnknown;
  }
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kFolder : PathKind::kOther;
}

bool FolderRefusesNewFiles(const std::string&) { return false; }

std::optional<uint64_t> RegularFileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(WidePath(path).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    return std::nullopt;
  }
  return uint64_t{data.nFileSizeHigh} << 32 | data.nFileSizeLow;
}

size_t FileNameStart(std::string_view path) {
  const size_t separator = path.find_last_of("\\/");
  if (separator != std::string_view::npos) return separator + 1;
  return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

bool SameFile(const std::string& a, const std::string& b) {
  // The volume and the file index name a file whatever path or link leads to it.
  const auto identity = [](const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    const HANDLE handle = CreateFileW(WidePath(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known;
  };
  BY_HANDLE_FILE_INFORMATION first;
  BY_HANDLE_FILE_INFORMATION second;
  return identity(a, first) && identity(b, second) &&
         first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
         first.nFileIndexHigh == second.nFileIndexHigh &&
         first.nFileIndexLow == second.nFileIndexLow;
}

Descriptor StandardInput() { return DescriptorOf(GetStdHandle(STD_INPUT_HANDLE)); }

Descriptor StandardOutput() { return DescriptorOf(GetStdHandle(STD_OUTPUT_HANDLE)); }

// A Windows process's own files never take the place of its standard handles.
void ReserveStandardDescriptors() {}

void ReportBrokenPipesAsWriteErrors() {}

bool EndAfterBrokenPipe() { return false; }

std::string TemporaryFolder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD length = GetTempPathW(MAX_PATH + 2, buffer);
  if (length == 0 || length > MAX_PATH + 1) return ".";
  std::wstring folder(buffer, length);
  // Without its last backslash, unless that is all there is after a drive ("C:\").
  if (folder.size() > 3 && IsSeparator(folder.back())) folder.pop_back();
  return Utf8FromUtf16(folder);
}

File OpenUnnamedTemporary(const std::string& folder, const std::string& name) {
  // Windows has no unnamed files: a named one that the system deletes when its handle closes,
  // however the process ends. It is nobody else's to open meanwhile. The handler is in place
  // before it exists: Ctrl+C then removes it and ends the run with STATUS_CONTROL_C_EXIT, where a
  // console's default handler may end it with 0 (wine's does), which a script takes for success.
  InstallSignalCleanup();
  File file;
  CreateUnderUniqueName(folder + "\\tabulink-", name, [&](const std::string& path) {
    file = File(DescriptorOf(
        CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr)));
    return file ? 0 : LastErrno();
  }).Keep();
  return file;
}

}  // namespace tabulink
