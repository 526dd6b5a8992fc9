// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "engine/platform/output_target.h"
#include "engine/platform/posix_internal.h"
#include "engine/run_error.h"

namespace tabulink {
namespace {

std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The start of a name for a temporary file beside `target`: hidden, and tied to it by name.
std::string TemporaryPrefixBeside(const std::string& target) {
  return DirectoryOf(target) + "/." + BaseOf(target) + ".tabulink-";
}

// The descriptor number when `path` names an entry of this process's descriptor folder.
int OwnDescriptor(const std::string& path, const std::string& own_fd_folder) {
  const std::string base = BaseOf(path);
  if (own_fd_folder.empty() || base.empty() || base.size() > 9 ||
      base.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  char* folder = realpath(DirectoryOf(path).c_str(), nullptr);
  if (folder == nullptr) return -1;
  const bool own = own_fd_folder == folder;
  std::free(folder);
  return own ? std::atoi(base.c_str()) : -1;
}

// Follows the symbolic links of the output name one at a time, so that the file at the end of the
// chain is replaced (and created where a link dangles), never the link itself. Returns the
// descriptor number when a link leads to one of the process's own descriptors, else -1. `target`
// receives the last name of the chain.
int ResolveOutput(const std::string& path, std::string& target) {
  std::string own_fd_folder;
  if (char* folder = realpath("/proc/self/fd", nullptr)) {
    own_fd_folder = folder;
    std::free(folder);
  }
  target = path;
  for (int hop = 0; hop < 40; ++hop) {
    const int fd = OwnDescriptor(target, own_fd_folder);
    if (fd >= 0) return fd;
    struct stat st;
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return -1;
    std::string link(PATH_MAX, '\0');
    const ssize_t size = readlink(target.c_str(), link.data(), link.size());
    if (size <= 0 || static_cast<size_t>(size) >= link.size()) return -1;
    link.resize(static_cast<size_t>(size));
    target = link.front() == '/' ? link : DirectoryOf(target) + "/" + link;
  }
  return -1;  // a loop of links: opening the name reports it
}

}  // namespace

OutputTarget::OutputTarget(const std::string& path) : path_(path), target_(path) {
  if (path == "-") {
    direct_ = true;
    out_ = StandardOutput();
    return;
  }
  InstallSignalCleanup();
  const int own_fd = ResolveOutput(path, target_);
  if (own_fd >= 0) {
    // One of the process's own descriptors (/dev/stdout, /dev/fd/N): write through it as it was
    // opened, so that a shell's ">>" appends. Replacing the file behind it would drop what it held.
    const int flags = fcntl(own_fd, F_GETFL);
    if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) throw IoError(EBADF, path);
    direct_ = true;
    out_ = Descriptor(own_fd);
    return;
  }
  mode_t mode = 0666;
  bool keep_mode = false;
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw IoError(EISDIR, path);
    if (!S_ISREG(st.st_mode)) {
      direct_ = true;
      file_ = File(Descriptor(open(target_.c_str(), O_WRONLY | O_CLOEXEC)));
      if (!file_) throw IoError(errno, path);
      out_ = file_.descriptor();
      return;
    }
    // A read-only file is refused as it would be when written in place, also for root.
    if ((st.st_mode & 0222) == 0) throw IoError(EACCES, path);
    if (access(target_.c_str(), W_OK) != 0) throw IoError(errno, path);
    mode = st.st_mode & 07777;
    keep_mode = true;
  } else if (errno != ENOENT) {
    throw IoError(errno, path);
  }

  if (access("/proc/self/fd", X_OK) == 0) {
    file_ = File(
        Descriptor(open(DirectoryOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode)));
    if (file_) {
      unnamed_ = true;
    } else if (!IsUnsupportedTmpfile(errno)) {
      throw IoError(errno, path);
    }
  }
  if (!file_) {
    temp_ =
        CreateUnderUniqueName(TemporaryPrefixBeside(target_), path, [&](const std::string& temp) {
          file_ =
              File(Descriptor(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode)));
          return file_ ? 0 : errno;
        });
  }
  // A throw from here on closes the file and then removes its name (members go in reverse order).
  if (keep_mode && fchmod(file_.descriptor().number(), mode) != 0) throw IoError(errno, path);
  out_ = file_.descriptor();
}

void OutputTarget::Commit() {
  Prepare();
  if (direct_) return;
  if (rename(temp_.path().c_str(), target_.c_str()) != 0) throw IoError(errno, path_);
  temp_.Keep();
  SyncFolder();
}

void OutputTarget::Prepare() {
  out_.Sync(path_, direct_);
  if (direct_) {
    if (file_) file_.Close(path_);
    return;
  }
  if (unnamed_) {
    const std::string proc_path = "/proc/self/fd/" + std::to_string(out_.number());
    temp_ =
        CreateUnderUniqueName(TemporaryPrefixBeside(target_), path_, [&](const std::string& temp) {
          return linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0
                     ? 0
                     : errno;
        });
  }
  file_.Close(path_);
}

void OutputTarget::Place() {
  if (direct_) return;
  struct stat st;
  if (lstat(target_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    const std::string prefix = TemporaryPrefixBeside(target_);
    // A second name for the old file, so that it stays whole while the new one takes its place.
    // Where the file system has no hard links, the old file itself moves aside (onto a placeholder
    // made under a unique name, so that nothing else is replaced).
    bool linked = true;
    backup_ = CreateUnderUniqueName(prefix, path_, [&](const std::string& backup) {
      if (link(target_.c_str(), backup.c_str()) == 0) return 0;
      const int error = errno;
      if (error != EPERM && error != EOPNOTSUPP && error != EMLINK && error != ENOSYS) return error;
      linked = false;
      const int fd = open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) return errno;
      close(fd);
      return 0;
    });
    // From here an interrupt puts the backup back over the output. While both names hold the old
    // file that renames nothing, and the backup's own entry removes the second name; a placeholder
    // must never go over the old file, so it is registered and replaced in one step.
    InterruptHold hold;
    undo_ = InterruptUndo::Rename(backup_.path(), target_);
    if (!undo_.armed()) throw IoError(ENOMEM, path_);
    if (!linked && rename(target_.c_str(), backup_.path().c_str()) != 0) {
      const int error = errno;
      undo_.Drop();
      throw IoError(error, path_);  // the placeholder goes with `backup_`
    }
  } else {
    undo_ = InterruptUndo::Remove(target_);
    if (!undo_.armed()) throw IoError(ENOMEM, path_);
  }
  if (rename(temp_.path().c_str(), target_.c_str()) != 0) {
    const int error = errno;
    if (!backup_.empty() && access(target_.c_str(), F_OK) != 0 &&
        rename(backup_.path().c_str(), target_.c_str()) == 0) {
      backup_.Keep();  // the old file moved aside is back
    }
    undo_.Drop();
    throw IoError(error, path_);
  }
  temp_.Keep();
  placed_ = true;
  SyncFolder();
}

bool OutputTarget::Restore() noexcept {
  if (!placed_) return true;
  placed_ = false;
  bool restored;
  if (!backup_.empty()) {
    restored = rename(backup_.path().c_str(), target_.c_str()) == 0;
    if (restored) backup_.Keep();
  } else {
    restored = unlink(target_.c_str()) == 0;
  }
  undo_.Drop();
  SyncFolder();
  return restored;
}

void OutputTarget::SyncFolder() const {
  const int dir_fd = open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
}

}  // namespace tabulink
