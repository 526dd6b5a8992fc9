// SPDX-License-Identifier: MIT
// A test-only LD_PRELOAD library that makes one chosen file operation of the program fail, or
// delivers a signal just before it, so that every failure path can be driven from outside.
//
// Environment:
//   TABULINK_FAULT=kind:n:error    the n-th call (from 1) of `kind` fails with `error`
//                                  (ENOSPC, EACCES, EIO or a number) and does nothing; for read,
//                                  write, pread and pwrite, SHORT makes it move only half the
//                                  bytes instead
//   TABULINK_FAULT_SIGNAL=kind:n:s the signal number `s` is raised just before the n-th call
//   TABULINK_FAULT_SIGNAL_AFTER=kind:n:s                ... just after the n-th call returns
//   TABULINK_FAULT_LOG=path        every call is appended to `path` as "kind n what"
//   TABULINK_FAULT_NO_TMPFILE=1    open() with O_TMPFILE fails with EOPNOTSUPP (not counted), as on
//                                  file systems without unnamed files
// Kinds: open, read, write, pread, pwrite, fsync, close, rename, link (link and linkat), unlink. A
// failing close still releases the descriptor, as close() on Linux always does. Calls are counted
// across threads, each number given once.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

enum Kind { kOpen, kRead, kWrite, kPread, kPwrite, kFsync, kClose, kRename, kLink, kUnlink, kKinds };
static const char* const kKindNames[kKinds] = {"open",  "read",  "write",  "pread", "pwrite",
                                               "fsync", "close", "rename", "link",  "unlink"};

// Not an errno: the call moves only half the bytes it was asked for.
enum { kShort = -1 };

struct Plan {
  int kind;  // -1: none
  long nth;
  int value;  // errno or signal number
};

static int g_ready;
static struct Plan g_fail = {-1, 0, 0};
static struct Plan g_signal = {-1, 0, 0};
static struct Plan g_signal_after = {-1, 0, 0};
static int g_no_tmpfile;
static int g_log_fd = -1;
static long g_counts[kKinds];

static int ParseError(const char* text) {
  if (strcmp(text, "ENOSPC") == 0) return ENOSPC;
  if (strcmp(text, "EACCES") == 0) return EACCES;
  if (strcmp(text, "EIO") == 0) return EIO;
  if (strcmp(text, "EOPNOTSUPP") == 0) return EOPNOTSUPP;
  if (strcmp(text, "SHORT") == 0) return kShort;
  return atoi(text);
}

static void ParsePlan(const char* text, struct Plan* plan, int is_signal) {
  if (text == NULL || *text == '\0') return;
  char buffer[64];
  snprintf(buffer, sizeof buffer, "%s", text);
  char* first = strchr(buffer, ':');
  if (first == NULL) return;
  *first = '\0';
  char* second = strchr(first + 1, ':');
  if (second == NULL) return;
  *second = '\0';
  for (int k = 0; k < kKinds; ++k) {
    if (strcmp(buffer, kKindNames[k]) == 0) plan->kind = k;
  }
  plan->nth = atol(first + 1);
  plan->value = is_signal ? atoi(second + 1) : ParseError(second + 1);
}

static void Setup(void) {
  if (g_ready) return;
  g_ready = 1;
  ParsePlan(getenv("TABULINK_FAULT"), &g_fail, 0);
  ParsePlan(getenv("TABULINK_FAULT_SIGNAL"), &g_signal, 1);
  ParsePlan(getenv("TABULINK_FAULT_SIGNAL_AFTER"), &g_signal_after, 1);
  const char* no_tmpfile = getenv("TABULINK_FAULT_NO_TMPFILE");
  g_no_tmpfile = no_tmpfile != NULL && strcmp(no_tmpfile, "1") == 0;
  const char* log = getenv("TABULINK_FAULT_LOG");
  if (log != NULL && *log != '\0') {
    g_log_fd =
        (int)syscall(SYS_openat, AT_FDCWD, log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
}

static void Log(int kind, long n, const char* what) {
  if (g_log_fd < 0) return;
  char line[4200];
  const int size = snprintf(line, sizeof line, "%s %ld %s\n", kKindNames[kind], n, what);
  if (size > 0)
    syscall(SYS_write, g_log_fd, line, (size_t)size < sizeof line ? (size_t)size : sizeof line - 1);
}

static void DescribeFd(int fd, char* out, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t got = readlink(link, out, size - 1);
  out[got > 0 ? got : 0] = '\0';
}

// Counts the call and returns the errno to fail it with, or 0 to let it run.
static int Enter(int kind, const char* what) {
  Setup();
  const long n = __atomic_add_fetch(&g_counts[kind], 1, __ATOMIC_SEQ_CST);
  Log(kind, n, what);
  if (g_signal.kind == kind && g_signal.nth == n) raise(g_signal.value);
  if (g_fail.kind == kind && g_fail.nth == n) return g_fail.value;
  return 0;
}

// Called when a call that Enter() let run has returned.
static void Leave(int kind) {
  if (g_signal_after.kind == kind &&
      g_signal_after.nth == __atomic_load_n(&g_counts[kind], __ATOMIC_SEQ_CST)) {
    const int saved = errno;
    raise(g_signal_after.value);
    errno = saved;
  }
}

static int EnterFd(int kind, int fd) {
  char what[4096];
  DescribeFd(fd, what, sizeof what);
  return Enter(kind, what);
}

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static int OpenCommon(const char* name, int dirfd, const char* path, int flags, mode_t mode) {
  Setup();
  if (g_no_tmpfile && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int error = Enter(kOpen, path);
  if (error != 0) {
    errno = error;
    return -1;
  }
  (void)name;
  const int fd = (int)syscall(SYS_openat, dirfd, path, flags, mode);
  Leave(kOpen);
  return fd;
}

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = (mode_t)va_arg(args, int);
    va_end(args);
  }
  return OpenCommon("open", AT_FDCWD, path, flags, mode);
}
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int openat(int dirfd, const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list args;
    va_start(args, flags);
    mode = (mode_t)va_arg(args, int);
    va_end(args);
  }
  return OpenCommon("openat", dirfd, path, flags, mode);
}
int openat64(int dirfd, const char* path, int flags, ...) __attribute__((alias("openat")));

ssize_t read(int fd, void* buffer, size_t size) {
  const int error = EnterFd(kRead, fd);
  if (error == kShort && size > 1) size /= 2;
  if (error != 0 && error != kShort) {
    errno = error;
    return -1;
  }
  const ssize_t result = syscall(SYS_read, fd, buffer, size);
  Leave(kRead);
  return result;
}

ssize_t write(int fd, const void* buffer, size_t size) {
  const int error = EnterFd(kWrite, fd);
  if (error == kShort && size > 1) size /= 2;
  if (error != 0 && error != kShort) {
    errno = error;
    return -1;
  }
  const ssize_t result = syscall(SYS_write, fd, buffer, size);
  Leave(kWrite);
  return result;
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  const int error = EnterFd(kPread, fd);
  if (error == kShort && size > 1) size /= 2;
  if (error != 0 && error != kShort) {
    errno = error;
    return -1;
  }
  const ssize_t result = syscall(SYS_pread64, fd, buffer, size, offset);
  Leave(kPread);
  return result;
}
ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) __attribute__((alias("pread")));

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  const int error = EnterFd(kPwrite, fd);
  if (error == kShort && size > 1) size /= 2;
  if (error != 0 && error != kShort) {
    errno = error;
    return -1;
  }
  const ssize_t result = syscall(SYS_pwrite64, fd, buffer, size, offset);
  Leave(kPwrite);
  return result;
}
ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset)
    __attribute__((alias("pwrite")));

int fsync(int fd) {
  const int error = EnterFd(kFsync, fd);
  if (error != 0) {
    errno = error;
    return -1;
  }
  const int result = (int)syscall(SYS_fsync, fd);
  Leave(kFsync);
  return result;
}

int close(int fd) {
  const int error = EnterFd(kClose, fd);
  const int result = (int)syscall(SYS_close, fd);
  if (error != 0) {
    errno = error;
    return -1;
  }
  Leave(kClose);
  return result;
}

int rename(const char* from, const char* to) {
  const int error = Enter(kRename, to);
  if (error != 0) {
    errno = error;
    return -1;
  }
  const int result = REAL(rename)(from, to);
  Leave(kRename);
  return result;
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  const int error = Enter(kLink, to);
  if (error != 0) {
    errno = error;
    return -1;
  }
  const int result = REAL(linkat)(from_dir, from, to_dir, to, flags);
  Leave(kLink);
  return result;
}

int link(const char* from, const char* to) {
  const int error = Enter(kLink, to);
  if (error != 0) {
    errno = error;
    return -1;
  }
  const int result = REAL(link)(from, to);
  Leave(kLink);
  return result;
}

int unlink(const char* path) {
  const int error = Enter(kUnlink, path);
  if (error != 0) {
    errno = error;
    return -1;
  }
  const int result = REAL(unlink)(path);
  Leave(kUnlink);
  return result;
}
