#include "engine/storage/FileIO.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace eng::fileio {
namespace {
struct Plan {
  bool active = false;
  int countdown = 0;  // calls left before the failing one
  int err = 0;
  bool forever = false;
  bool tripped = false;
};
struct State {
  std::mutex mutex;
  std::array<Plan, 4> plans;
  long injected = 0;
  long calls = 0;
};
State& S() {
  static State s;
  return s;
}

// True (with errno set) when this call of op is to fail.
bool ShouldFail(Op op) {
  State& s = S();
  std::lock_guard lock(s.mutex);
  ++s.calls;
  Plan& p = s.plans[static_cast<size_t>(op)];
  if (!p.active) return false;
  if (!p.tripped) {
    if (--p.countdown > 0) return false;
    p.tripped = true;
  } else if (!p.forever) {
    return false;
  }
  ++s.injected;
  errno = p.err;
  return true;
}
}  // namespace

void InjectFault(Op op, int nth, int err, bool forever) {
  std::lock_guard lock(S().mutex);
  Plan& p = S().plans[static_cast<size_t>(op)];
  p = Plan{};
  p.active = true;
  p.countdown = nth < 1 ? 1 : nth;
  p.err = err;
  p.forever = forever;
}

void ClearFaults() {
  std::lock_guard lock(S().mutex);
  for (Plan& p : S().plans) p = Plan{};
}

long faultsInjected() {
  std::lock_guard lock(S().mutex);
  return S().injected;
}

long callsMade() {
  std::lock_guard lock(S().mutex);
  return S().calls;
}

void ResetCounts() {
  std::lock_guard lock(S().mutex);
  S().injected = 0;
  S().calls = 0;
}

int Open(const char* path, int flags, mode_t mode) {
  if (ShouldFail(Op::Open)) return -1;
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

bool WriteAll(int fd, const void* data, size_t size) {
  if (ShouldFail(Op::Write)) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

int Fsync(int fd) {
  if (ShouldFail(Op::Fsync)) return -1;
  return ::fsync(fd);
}

#ifdef __EMSCRIPTEN__
namespace {
// A rename is where a save lands; in the browser the page then copies the data folder to the
// browser's storage (the page's Module.serpentineFileSaved, when it has one).
int Landed(int result, const char* to) {
  if (result == 0) EM_ASM({ if (Module.serpentineFileSaved) Module.serpentineFileSaved(UTF8ToString($0)); }, to);
  return result;
}
}  // namespace
#endif

int Rename(const char* from, const char* to) {
  if (ShouldFail(Op::Rename)) return -1;
#ifdef __EMSCRIPTEN__
  return Landed(::rename(from, to), to);
#else
  return ::rename(from, to);
#endif
}

int RenameNoReplace(const char* from, const char* to) {
  if (ShouldFail(Op::Rename)) return -1;
#ifdef __EMSCRIPTEN__
  // The browser's file system has no atomic no-replace rename: a hard link never replaces either.
  if (::link(from, to) != 0) return -1;
  return Landed(::unlink(from), to);
#else
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without the flag: a hard link never replaces either.
  if (::link(from, to) != 0) return -1;
  return ::unlink(from);
#endif
}

bool WriteFileReplacing(const std::string& path, const void* data, size_t size, std::string* why) {
  // Only a file is replaced: a rename over a device or a FIFO (such as /dev/full) would put the data in
  // its place.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (why) *why = path + " is not a regular file";
    return false;
  }
  const std::string tmp = path + ".tmp";
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = Open(tmp.c_str(), flags, 0644);
  // A leftover of a write cut short (or a link planted under the name) is removed, never written through.
  if (fd < 0 && errno == EEXIST && ::unlink(tmp.c_str()) == 0) fd = Open(tmp.c_str(), flags, 0644);
  if (fd < 0) {
    if (why) *why = "cannot create " + tmp + ": " + std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, data, size) && Fsync(fd) == 0;
  int err = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && Rename(tmp.c_str(), path.c_str()) != 0) {
    err = errno;
    ::unlink(tmp.c_str());
    if (why) *why = "cannot replace " + path + ": " + std::strerror(err);
    return false;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    if (why) *why = "cannot write " + tmp + ": " + std::strerror(err);
    return false;
  }
  return true;
}

}  // namespace eng::fileio
