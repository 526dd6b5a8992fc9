// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "engine/platform/file.h"
#include "engine/platform/interrupt_cleanup.h"
#include "engine/platform/posix_internal.h"
#include "engine/run_error.h"

namespace tabulink {

// Reads, writes and inspects files through POSIX calls. Descriptor and File methods turn a failed
// call into an IoError carrying errno and the caller's name for the file, while the path queries
// answer with a plain value. File closes its descriptor, at destruction or earlier through Close.
// Transfers go through RetryOnInterrupt, so a signal does not surface as an error. The
// process-wide helpers fill descriptors 0 to 2 and switch SIGPIPE between being ignored and ending
// the process.
size_t Descriptor::Read(char* buffer, size_t size, const std::string& name) const {
  const ssize_t got = RetryOnInterrupt([&] { return read(number_, buffer, size); });
  if (got < 0) throw IoError(errno, name);
  return static_cast<size_t>(got);
}

size_t Descriptor::ReadAt(uint64_t offset, char* buffer, size_t size,
                          const std::string& name) const {
  const ssize_t got =
      RetryOnInterrupt([&] { return pread(number_, buffer, size, static_cast<off_t>(offset)); });
  if (got < 0) throw IoError(errno, name);
  return static_cast<size_t>(got);
}

void Descriptor::WriteAll(const char* data, size_t size, const std::string& name) const {
  while (size > 0) {
    const ssize_t done = RetryOnInterrupt([&] { return write(number_, data, size); });
    if (done < 0) throw IoError(errno, name);
    // A write that takes nothing would otherwise repeat forever.
    if (done == 0) throw IoError(ENOSPC, name);
    data += done;
    size -= static_cast<size_t>(done);
  }
}

void Descriptor::Sync(const std::string& name, bool tolerate_unsyncable) const {
  if (fsync(number_) == 0) return;
  const int error = errno;
  if (tolerate_unsyncable && (error == EINVAL || error == EROFS || error == ENOTSUP)) return;
  throw IoError(error, name);
}

void Descriptor::Rewind(const std::string& name) const {
  if (lseek(number_, 0, SEEK_SET) != 0) throw IoError(errno, name);
}

// Data and offset advance together after a short write: 10 bytes at offset 100, of which 6 are
// taken, leave 4 for offset 106.
void Descriptor::WriteAllAt(uint64_t offset, const char* data, size_t size,
                            const std::string& name) const {
  while (size > 0) {
    const ssize_t done =
        RetryOnInterrupt([&] { return pwrite(number_, data, size, static_cast<off_t>(offset)); });
    if (done < 0) throw IoError(errno, name);
    if (done == 0) throw IoError(ENOSPC, name);
    data += done;
    offset += static_cast<uint64_t>(done);
    size -= static_cast<size_t>(done);
  }
}

// Only a hint: its result is dropped and it promises no durability, so Sync is still needed. To
// sync_file_range a size of 0 means up to the end of the file.
void Descriptor::StartWriteback(uint64_t offset, size_t size) const noexcept {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  sync_file_range(number_, static_cast<off_t>(offset), static_cast<off_t>(size),
                  SYNC_FILE_RANGE_WRITE);
#else
  (void)offset;
  (void)size;
#endif
}

std::optional<uint64_t> Descriptor::RegularFileSize(const std::string& name) const {
  struct stat st;
  if (fstat(number_, &st) != 0) throw IoError(errno, name);
  if (!S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

File::~File() {
  if (descriptor_.valid()) close(descriptor_.number());
}

void File::Close(const std::string& name) {
  const int fd = descriptor_.number();
  // Cleared before the close, so that the destructor does not close the same number again when
  // this throws.
  descriptor_ = {};
  // Linux releases the descriptor even when close is interrupted; retrying could close another.
  if (close(fd) != 0 && errno != EINTR) throw IoError(errno, name);
}

File File::OpenForReading(const std::string& path, bool regular_only) {
  // O_NONBLOCK keeps the opening of a FIFO from waiting for a writer; on a regular file it has no
  // effect.
  File file(Descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0))));
  if (!file) throw IoError(errno, path);
  struct stat st;
  // A folder opens for reading without complaint, so it is refused here, before the first read.
  // With regular_only a pipe or device gets ESPIPE; the throw closes the descriptor through
  // `file`.
  const int refusal = fstat(file.descriptor_.number(), &st) != 0 ? 0
                      : S_ISDIR(st.st_mode)                      ? EISDIR
                      : regular_only && !S_ISREG(st.st_mode)     ? ESPIPE
                                                                 : 0;
  if (refusal != 0) throw IoError(refusal, path);
  posix_fadvise(file.descriptor_.number(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return file;
}

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

PathKind KindOfPath(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? PathKind::kFolder : PathKind::kOther;
  }
  // ENOTDIR means that a parent in the path is no folder, so nothing can be there. Other errors,
  // such as EACCES, leave the question open.
  return errno == ENOENT || errno == ENOTDIR ? PathKind::kNothing : PathKind::kUnknown;
}

// True just for a definite refusal; a missing folder gives false, and its error is left to the
// actual open.
bool FolderRefusesNewFiles(const std::string& folder) {
  return access(folder.c_str(), W_OK | X_OK) != 0 && (errno == EACCES || errno == EROFS);
}

std::optional<uint64_t> RegularFileSizeOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(st.st_size);
}

// "a/b.csv" gives 2 and "b.csv" gives 0; "a/" gives 2, its length, so the name is empty.
size_t FileNameStart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first;
  struct stat second;
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

Descriptor StandardOutput() { return Descriptor(STDOUT_FILENO); }

Descriptor StandardInput() { return Descriptor(STDIN_FILENO); }

// A file opened while one of 0 to 2 is closed would take that number and receive what is meant for
// the standard stream. Going upwards, open normally returns `fd` itself as the lowest free number,
// and it must then stay open; dup2 covers the other case.
void ReserveStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null_fd = open("/dev/null", O_RDONLY);
    if (null_fd >= 0 && null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

namespace {

// SIGPIPE was ignored when the process started.
bool g_pipe_signal_ignored = false;

}  // namespace

void ReportBrokenPipesAsWriteErrors() {
  // A second call would find the SIG_IGN set by the first and record it as inherited, and
  // EndAfterBrokenPipe would then never raise the signal.
  static bool done = false;
  if (done) return;
  done = true;
  g_pipe_signal_ignored = signal(SIGPIPE, SIG_IGN) == SIG_IGN;
}

bool EndAfterBrokenPipe() {
  if (g_pipe_signal_ignored) return true;
  signal(SIGPIPE, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  // A blocked SIGPIPE would stay pending after raise, and the process would run on.
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGPIPE);
  // A system whose SIGPIPE does not end the process by default: report the write.
  return true;
}

std::string TemporaryFolder() {
  const char* env = std::getenv("TMPDIR");
  return env != nullptr && *env != '\0' ? env : "/tmp";
}

File OpenUnnamedTemporary(const std::string& folder, const std::string& name) {
  File file(Descriptor(open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)));
  // ENOENT is left out although the helper accepts it: a missing folder would fail for a named
  // file too, so it is reported at once.
  if (!file && IsUnsupportedTmpfile(errno) && errno != ENOENT) {
    // No unnamed files here: make a named one and unlink it at once. The handlers must be in place
    // before it exists, or a signal in between leaves it behind.
    InstallSignalCleanup();
    CreateUnderUniqueName(folder + "/.tabulink-", name, [&](const std::string& path) {
      file = File(Descriptor(open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)));
      return file ? 0 : errno;
    }).Remove();
  }
  if (!file) throw IoError(errno, name);
  return file;
}

}  // namespace tabulink
