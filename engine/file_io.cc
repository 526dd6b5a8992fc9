#include "engine/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "engine/run_error.h"

namespace tabulink {
namespace {

// Paths of named temporary outputs that a signal handler must remove. Written only with the
// signals blocked, read by the handler.
constexpr int kCleanupSlots = 4;
char g_cleanup_paths[kCleanupSlots][PATH_MAX];
volatile sig_atomic_t g_cleanup_used[kCleanupSlots];
constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporariesAndRaise(int signal_number) {
  for (int i = 0; i < kCleanupSlots; ++i) {
    if (g_cleanup_used[i]) unlink(g_cleanup_paths[i]);
  }
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigaction(signal_number, &action, nullptr);
  raise(signal_number);
}

class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kCleanupSignals) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalBlock() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

int RegisterCleanup(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  SignalBlock block;
  for (int i = 0; i < kCleanupSlots; ++i) {
    if (!g_cleanup_used[i]) {
      std::memcpy(g_cleanup_paths[i], path.c_str(), path.size() + 1);
      g_cleanup_used[i] = 1;
      return i;
    }
  }
  return -1;
}

void UnregisterCleanup(int slot) {
  if (slot < 0) return;
  SignalBlock block;
  g_cleanup_used[slot] = 0;
}

// Removes a named temporary file and its signal registration together.
void RemoveRegistered(const std::string& path, int slot) {
  SignalBlock block;
  unlink(path.c_str());
  if (slot >= 0) g_cleanup_used[slot] = 0;
}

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

std::string UniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  const unsigned long long mix =
      (static_cast<unsigned long long>(getpid()) << 32) ^
      static_cast<unsigned long long>(std::time(nullptr)) ^
      (static_cast<unsigned long long>(++counter) * 0x9E3779B97F4A7C15ULL);
  static const char kDigits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  unsigned long long v = mix;
  for (int i = 0; i < 8; ++i) {
    suffix += kDigits[v % 36];
    v /= 36;
  }
  return suffix;
}

// A name for a temporary file beside `target`: hidden, and tied to it by name.
std::string TemporaryNameBeside(const std::string& target) {
  return DirectoryOf(target) + "/." + BaseOf(target) + ".tabulink-" + UniqueSuffix();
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

bool IsUnsupportedTmpfile(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOENT;
}

void WriteAll(int fd, const char* data, size_t size, const std::string& name) {
  while (size > 0) {
    const ssize_t done = write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      throw IoError(errno, name);
    }
    if (done == 0) throw IoError(ENOSPC, name);
    data += done;
    size -= static_cast<size_t>(done);
  }
}

void SyncFile(int fd, const std::string& name, bool direct) {
  if (fsync(fd) == 0) return;
  const int error = errno;
  // Pipes, terminals and some devices cannot be synced; that is no failure of the data.
  if (direct && (error == EINVAL || error == EROFS || error == ENOTSUP)) return;
  throw IoError(error, name);
}

void CloseFile(int fd, const std::string& name) {
  if (close(fd) != 0 && errno != EINTR) throw IoError(errno, name);
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

InputFile::InputFile(const std::string& path, bool regular_only) : path_(path) {
  // O_NONBLOCK keeps the opening of a FIFO from waiting for a writer; on a regular file it has no
  // effect.
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0));
  if (fd_ < 0) throw IoError(errno, path);
  struct stat st;
  const int refusal = fstat(fd_, &st) != 0                   ? 0
                      : S_ISDIR(st.st_mode)                  ? EISDIR
                      : regular_only && !S_ISREG(st.st_mode) ? ESPIPE
                                                             : 0;
  if (refusal != 0) {
    close(fd_);
    fd_ = -1;
    throw IoError(refusal, path);
  }
  posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
}

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

size_t InputFile::Read(char* buffer, size_t size) {
  for (;;) {
    const ssize_t got = read(fd_, buffer, size);
    if (got >= 0) return static_cast<size_t>(got);
    if (errno != EINTR) throw IoError(errno, path_);
  }
}

void InputFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  CloseFile(fd, path_);
}

BufferedWriter::BufferedWriter(int fd, std::string name, size_t buffer_size)
    : fd_(fd), name_(std::move(name)), buffer_(new char[buffer_size]), capacity_(buffer_size) {}

BufferedWriter::~BufferedWriter() = default;

void BufferedWriter::Flush() {
  const size_t size = used_;
  used_ = 0;
  WriteAll(fd_, buffer_.get(), size, name_);
}

void BufferedWriter::WriteSlow(std::string_view bytes) {
  Flush();
  if (bytes.size() >= capacity_) {
    WriteAll(fd_, bytes.data(), bytes.size(), name_);
  } else {
    std::memcpy(buffer_.get(), bytes.data(), bytes.size());
    used_ = bytes.size();
  }
}

size_t BufferedWriter::PutLongDecimal(char* out, uint64_t value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  if (value < 10) {
    *out = static_cast<char>('0' + value);
    return 1;
  }
  static constexpr uint64_t kPowers[20] = {1ULL,
                                           10ULL,
                                           100ULL,
                                           1000ULL,
                                           10000ULL,
                                           100000ULL,
                                           1000000ULL,
                                           10000000ULL,
                                           100000000ULL,
                                           1000000000ULL,
                                           10000000000ULL,
                                           100000000000ULL,
                                           1000000000000ULL,
                                           10000000000000ULL,
                                           100000000000000ULL,
                                           1000000000000000ULL,
                                           10000000000000000ULL,
                                           100000000000000000ULL,
                                           1000000000000000000ULL,
                                           10000000000000000000ULL};
  // floor(log10(value)) from the bit length: 1233 / 4096 is just above log10(2).
  const auto bits = static_cast<unsigned>(64 - __builtin_clzll(value));
  const unsigned guess = (bits * 1233) >> 12;
  const size_t digits = guess + (value >= kPowers[guess] ? 1 : 0);
  // Written from the last digit backwards, two at a time, straight into the buffer.
  char* p = out + digits;
  while (value >= 100) {
    const auto pair = static_cast<size_t>(value % 100) * 2;
    value /= 100;
    *--p = kPairs[pair + 1];
    *--p = kPairs[pair];
  }
  if (value >= 10) {
    const auto pair = static_cast<size_t>(value) * 2;
    *--p = kPairs[pair + 1];
    *--p = kPairs[pair];
  } else {
    *--p = static_cast<char>('0' + value);
  }
  return digits;
}

OutputFile::OutputFile(const std::string& path) : path_(path), target_(path) {
  if (path == "-") {
    direct_ = true;
    owns_fd_ = false;
    fd_ = STDOUT_FILENO;
    writer_ = std::make_unique<BufferedWriter>(fd_, "standard output");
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
    owns_fd_ = false;
    fd_ = own_fd;
    writer_ = std::make_unique<BufferedWriter>(fd_, path);
    return;
  }
  mode_t mode = 0666;
  bool keep_mode = false;
  struct stat st;
  if (stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw IoError(EISDIR, path);
    if (!S_ISREG(st.st_mode)) {
      direct_ = true;
      fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd_ < 0) throw IoError(errno, path);
      writer_ = std::make_unique<BufferedWriter>(fd_, path);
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

  const std::string dir = DirectoryOf(target_);
  if (access("/proc/self/fd", X_OK) == 0) {
    fd_ = open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      unnamed_ = true;
    } else if (!IsUnsupportedTmpfile(errno)) {
      throw IoError(errno, path);
    }
  }
  if (fd_ < 0) {
    for (int attempt = 0; fd_ < 0; ++attempt) {
      temp_path_ = TemporaryNameBeside(target_);
      const int slot = RegisterCleanup(temp_path_);
      fd_ = open(temp_path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
      if (fd_ >= 0) {
        cleanup_slot_ = slot;
        break;
      }
      const int error = errno;
      UnregisterCleanup(slot);
      temp_path_.clear();
      if (error != EEXIST || attempt > 100) throw IoError(error, path);
    }
  }
  if (keep_mode && fchmod(fd_, mode) != 0) {
    const int error = errno;
    Discard();
    throw IoError(error, path);
  }
  writer_ = std::make_unique<BufferedWriter>(fd_, path);
}

OutputFile::~OutputFile() { Discard(); }

void OutputFile::Discard() noexcept {
  if (fd_ >= 0 && owns_fd_) close(fd_);
  fd_ = -1;
  if (!temp_path_.empty()) RemoveRegistered(temp_path_, cleanup_slot_);
  temp_path_.clear();
  cleanup_slot_ = -1;
}

void OutputFile::Commit() {
  writer_->Flush();
  SyncFile(fd_, path_, direct_);
  if (direct_) {
    if (owns_fd_) {
      const int fd = fd_;
      fd_ = -1;
      CloseFile(fd, path_);
    }
    return;
  }
  if (unnamed_) {
    const std::string proc_path = "/proc/self/fd/" + std::to_string(fd_);
    for (int attempt = 0;; ++attempt) {
      temp_path_ = TemporaryNameBeside(target_);
      cleanup_slot_ = RegisterCleanup(temp_path_);
      if (linkat(AT_FDCWD, proc_path.c_str(), AT_FDCWD, temp_path_.c_str(), AT_SYMLINK_FOLLOW) ==
          0) {
        break;
      }
      const int error = errno;
      UnregisterCleanup(cleanup_slot_);
      cleanup_slot_ = -1;
      temp_path_.clear();
      if (error != EEXIST || attempt > 100) throw IoError(error, path_);
    }
  }
  const int fd = fd_;
  fd_ = -1;
  CloseFile(fd, path_);
  if (rename(temp_path_.c_str(), target_.c_str()) != 0) throw IoError(errno, path_);
  UnregisterCleanup(cleanup_slot_);
  cleanup_slot_ = -1;
  temp_path_.clear();
  // Make the new directory entry durable too; a failure here leaves a complete file in place.
  const int dir_fd = open(DirectoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    fsync(dir_fd);
    close(dir_fd);
  }
}

class TemporaryFile::Reader : public ByteSource {
 public:
  Reader(int fd, const std::string& name) : fd_(fd), name_(name) {}
  size_t Read(char* buffer, size_t size) override {
    for (;;) {
      const ssize_t got = read(fd_, buffer, size);
      if (got >= 0) return static_cast<size_t>(got);
      if (errno != EINTR) throw IoError(errno, name_);
    }
  }

 private:
  int fd_;
  const std::string& name_;
};

TemporaryFile::TemporaryFile() {
  const char* env = std::getenv("TMPDIR");
  const std::string dir = env != nullptr && *env != '\0' ? env : "/tmp";
  name_ = "temporary file in " + dir;
  fd_ = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ < 0 && IsUnsupportedTmpfile(errno) && errno != ENOENT) {
    // No unnamed files here: make a named one and unlink it at once. The handlers must be in place
    // before it exists, or a signal in between leaves it behind.
    InstallSignalCleanup();
    for (int attempt = 0; fd_ < 0; ++attempt) {
      const std::string path = dir + "/.tabulink-" + UniqueSuffix();
      const int slot = RegisterCleanup(path);
      fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      const int error = errno;
      RemoveRegistered(path, slot);
      if (fd_ < 0 && (error != EEXIST || attempt > 100)) throw IoError(error, name_);
    }
  }
  if (fd_ < 0) throw IoError(errno, name_);
  writer_ = std::make_unique<BufferedWriter>(fd_, name_);
}

TemporaryFile::~TemporaryFile() {
  if (fd_ >= 0) close(fd_);
}

ByteSource& TemporaryFile::Rewind() {
  writer_->Flush();
  if (lseek(fd_, 0, SEEK_SET) != 0) throw IoError(errno, name_);
  reader_ = std::make_unique<Reader>(fd_, name_);
  return *reader_;
}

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

void InstallSignalCleanup() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (int s : kCleanupSignals) {
    struct sigaction old = {};
    sigaction(s, nullptr, &old);
    if (old.sa_handler == SIG_IGN) continue;  // e.g. SIGHUP under nohup stays ignored
    struct sigaction action = {};
    action.sa_handler = RemoveTemporariesAndRaise;
    sigemptyset(&action.sa_mask);
    for (int other : kCleanupSignals) sigaddset(&action.sa_mask, other);
    sigaction(s, &action, nullptr);
  }
}

}  // namespace tabulink
