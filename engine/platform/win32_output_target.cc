// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/output_target.h"
#include "engine/platform/win32_internal.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

// The length of the folder part of `path`, its last separator included: names split at either
// slash, and after a drive ("C:out.net" is out.net in drive C's current folder).
size_t FolderPartLength(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  if (separator != std::string::npos) return separator + 1;
  if (path.size() >= 2 && path[1] == ':') return 2;
  return 0;
}

// The start of a name for a temporary file beside `target`: tied to it by name.
std::string TemporaryPrefixBeside(const std::string& target) {
  const size_t folder = FolderPartLength(target);
  return target.substr(0, folder) + "." + target.substr(folder) + ".tabulink-";
}

// Marks an open file for deletion when its last handle closes, or takes the mark back.
bool MarkForDeletion(HANDLE handle, bool doomed) {
  FILE_DISPOSITION_INFO disposition = {};
  disposition.DeleteFile = doomed ? TRUE : FALSE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                    sizeof disposition) != 0;
}

// Gives the open file `handle` the name `target` (absolute), replacing a file of that name in one
// step, as rename() does on POSIX. Fails while another program holds the old file open.
bool RenameOver(HANDLE handle, const std::wstring& target) {
  const size_t name_bytes = target.size() * sizeof(wchar_t);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + name_bytes);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name_bytes);
  std::memcpy(info->FileName, target.data(), name_bytes);
  return SetFileInformationByHandle(handle, FileRenameInfo, info,
                                    static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace

OutputTarget::OutputTarget(const std::string& path) : path_(path), target_(path) {
  if (path == "-") {
    direct_ = true;
    out_ = StandardOutput();
    return;
  }
  InstallSignalCleanup();
  const std::wstring wide = WidePath(target_);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) throw IoError(EISDIR, path);
    // A read-only file is refused as it would be when written in place.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) throw IoError(EACCES, path);
  }
  // Opening the output as the replacement will (for writing and deletion) tells at once whether
  // another program holds it open, before the whole table is read; a device ("NUL", "CON") is
  // written directly.
  File probe(DescriptorOf(CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr)));
  if (probe) {
    if (GetFileType(HandleOf(probe.descriptor())) != FILE_TYPE_DISK) {
      direct_ = true;
      file_ = std::move(probe);
      out_ = file_.descriptor();
      return;
    }
    probe = File();
  } else {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_ACCESS_DENIED) {
      throw IoError(ErrnoFromWin32(error), path);
    }
    if (error == ERROR_ACCESS_DENIED) {
      // A device may refuse the right to delete it: it is written directly if it takes writing
      // alone. Any other file that refuses it cannot be replaced.
      file_ = File(
          DescriptorOf(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr)));
      if (!file_) throw IoError(LastErrno(), path);
      if (GetFileType(HandleOf(file_.descriptor())) == FILE_TYPE_DISK) throw IoError(EACCES, path);
      direct_ = true;
      out_ = file_.descriptor();
      return;
    }
  }

  temp_ = CreateUnderUniqueName(TemporaryPrefixBeside(target_), path, [&](const std::string& temp) {
    file_ = File(DescriptorOf(CreateFileW(WidePath(temp).c_str(), GENERIC_WRITE | DELETE, 0,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)));
    return file_ ? 0 : LastErrno();
  });
  // Marked for deletion from the start, the file goes with its handle however the process ends,
  // killed included; Commit() takes the mark back just before it takes the output's place. A throw
  // from here on closes the file and then removes its name (members go in reverse order).
  if (!MarkForDeletion(HandleOf(file_.descriptor()), true)) throw IoError(LastErrno(), path);
  out_ = file_.descriptor();
}

void OutputTarget::Commit() {
  out_.Sync(path_, direct_);
  if (direct_) {
    if (file_) file_.Close(path_);
    return;
  }
  const HANDLE handle = HandleOf(out_);
  if (!MarkForDeletion(handle, false)) throw IoError(LastErrno(), path_);
  if (!RenameOver(handle, AbsoluteWidePath(target_))) {
    const int error = LastErrno();
    MarkForDeletion(handle, true);
    throw IoError(error, path_);
  }
  file_.Close(path_);
  temp_.Keep();
}

void OutputTarget::Prepare() {
  // The file keeps its handle and its deletion mark until Place(): closed, it would be gone.
  out_.Sync(path_, direct_);
  if (direct_ && file_) file_.Close(path_);
}

void OutputTarget::Place() {
  if (direct_) return;
  const std::wstring wide_target = WidePath(target_);
  const DWORD attributes = GetFileAttributesW(wide_target.c_str());
  bool moved_aside = false;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    // A second name for the old file, so that it stays whole while the new one takes its place.
    // Where the file system has no hard links, the old file itself moves aside (onto a placeholder
    // made under a unique name, so that nothing else is replaced).
    bool linked = true;
    backup_ = CreateUnderUniqueName(
        TemporaryPrefixBeside(target_), path_, [&](const std::string& backup) {
          const std::wstring wide_backup = WidePath(backup);
          if (CreateHardLinkW(wide_backup.c_str(), wide_target.c_str(), nullptr)) return 0;
          const DWORD error = GetLastError();
          if (error != ERROR_NOT_SUPPORTED && error != ERROR_INVALID_FUNCTION &&
              error != ERROR_TOO_MANY_LINKS) {
            return ErrnoFromWin32(error);
          }
          linked = false;
          const HANDLE placeholder = CreateFileW(wide_backup.c_str(), GENERIC_WRITE, 0, nullptr,
                                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
          if (placeholder == INVALID_HANDLE_VALUE) return LastErrno();
          CloseHandle(placeholder);
          return 0;
        });
    // From here an interrupt puts the backup back over the output. While both names hold the old
    // file that changes nothing, and the backup's own entry removes the second name; a placeholder
    // must never go over the old file, so it is registered and replaced in one step.
    InterruptHold hold;
    undo_ = InterruptUndo::Rename(backup_.path(), target_);
    if (!undo_.armed()) throw IoError(ENOMEM, path_);
    if (!linked) {
      if (!MoveFileExW(wide_target.c_str(), WidePath(backup_.path()).c_str(),
                       MOVEFILE_REPLACE_EXISTING)) {
        const int error = LastErrno();
        undo_.Drop();
        throw IoError(error, path_);  // the placeholder goes with `backup_`
      }
      moved_aside = true;
    }
  } else {
    undo_ = InterruptUndo::Remove(target_);
    if (!undo_.armed()) throw IoError(ENOMEM, path_);
  }
  // The handler sees the new file under the output's name and closed, or still under its temporary
  // name and marked for deletion: an output held open could not be replaced by the old file.
  InterruptHold hold;
  const HANDLE handle = HandleOf(out_);
  if (!MarkForDeletion(handle, false) || !RenameOver(handle, AbsoluteWidePath(target_))) {
    const int error = LastErrno();
    MarkForDeletion(handle, true);
    if (moved_aside && MoveFileExW(WidePath(backup_.path()).c_str(), wide_target.c_str(), 0)) {
      backup_.Keep();  // the old file moved aside is back
    }
    undo_.Drop();
    throw IoError(error, path_);
  }
  temp_.Keep();
  placed_ = true;
  file_.Close(path_);
}

bool OutputTarget::Restore() noexcept {
  if (!placed_) return true;
  placed_ = false;
  const std::wstring wide_target = WidePath(target_);
  bool restored;
  if (backup_.empty()) {
    restored = DeleteFileW(wide_target.c_str()) != 0;
  } else {
    restored = MoveFileExW(WidePath(backup_.path()).c_str(), wide_target.c_str(),
                           MOVEFILE_REPLACE_EXISTING) != 0;
    if (restored) backup_.Keep();
  }
  undo_.Drop();
  return restored;
}

}  // namespace tabulink
