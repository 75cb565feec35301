#include "platform/file/disk_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <limits>

#include "platform/file/file_faults.h"

namespace plat {

namespace {

constexpr off_t maxPosition = std::numeric_limits<std::int32_t>::max();

int openFlags(std::uint32_t engineMode) {
  switch (engineMode) {
    case 1:
      return O_RDONLY;
    case 2:
      return O_WRONLY | O_CREAT | O_TRUNC;
    case 3:
      return O_RDWR | O_CREAT | O_TRUNC;
    case 4:
    case 6:
      return O_WRONLY | O_APPEND | O_CREAT;
    default:
      return -1;
  }
}

// Calls transfer (::read or ::write) until count bytes have gone, the file
// ends or an error other than an interruption comes: the bytes that went,
// or -1 when the error came before any did.
template <typename Byte, typename Transfer>
int transferAll(int fd, Byte* p, int count, Transfer transfer) {
  if (count < 0) return -1;
  int done = 0;
  while (done < count) {
    ssize_t n = transfer(fd, p + done, static_cast<size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return done > 0 ? done : -1;
    }
    if (n == 0) break;
    done += static_cast<int>(n);
  }
  return done;
}

}  // namespace

int openFile(const char* native, std::uint32_t engineMode, OpenFailure* failure) {
  OpenFailure ignored;
  OpenFailure& why = failure != nullptr ? *failure : ignored;
  why = OpenFailure::failed;
  int flags = openFlags(engineMode);
  if (flags < 0 || native == nullptr) return -1;
  FileFaults& faults = fileFaults();
  if (faults.failOpens > 0) {
    --faults.failOpens;
    return -1;
  }
  // Non-blocking, so that a FIFO in a data file's place cannot hold the
  // process in open; it is refused below with every other non-regular file.
  // A directory opens for reading on Linux but is no file to the engine
  // either; it fails as a missing file does.
  int fd;
  do {
    fd = ::open(native, flags | O_CLOEXEC | O_NONBLOCK,
                S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // A FIFO without a reader refuses a non-blocking open for writing.
    struct stat st;
    if (errno == ENXIO && ::stat(native, &st) == 0 && !S_ISREG(st.st_mode)) why = OpenFailure::notRegular;
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    if (!S_ISDIR(st.st_mode)) why = OpenFailure::notRegular;
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return -1;
  }
  why = OpenFailure::none;
  return fd;
}

int fileRead(int fd, void* buffer, int count) {
  FileFaults& faults = fileFaults();
  if (takeFault(faults.failReads, faults.passReads)) {
    errno = EIO;
    return -1;
  }
  return transferAll(fd, static_cast<char*>(buffer), count, ::read);
}

int fileWrite(int fd, const void* buffer, int count) {
  FileFaults& faults = fileFaults();
  if (faults.failWrites > 0) {
    --faults.failWrites;
    errno = ENOSPC;
    return -1;
  }
  return transferAll(fd, static_cast<const char*>(buffer), count, ::write);
}

int fileSeek(int fd, std::int32_t offset, SeekFrom from) {
  // The place is worked out before the file moves: the system would take a
  // place beyond the engine's range and leave the file there, so that a
  // refused seek still sent the next read or write somewhere else.
  off_t base = 0;
  if (from == seekCurrent) {
    base = ::lseek(fd, 0, SEEK_CUR);
  } else if (from == seekEnd) {
    struct stat st;
    base = ::fstat(fd, &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) return -1;
  const off_t place = base + static_cast<off_t>(offset);
  if (place < 0 || place > maxPosition) return -1;
  if (::lseek(fd, place, SEEK_SET) != place) return -1;
  return static_cast<int>(place);
}

int fileTell(int fd) {
  const off_t place = ::lseek(fd, 0, SEEK_CUR);
  if (place < 0 || place > maxPosition) return -1;
  return static_cast<int>(place);
}

int fileLength(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || st.st_size < 0 || st.st_size > maxPosition) return -1;
  return static_cast<int>(st.st_size);
}

int createAside(const std::string& folder, std::string& name) {
  FileFaults& faults = fileFaults();
  if (faults.failAsides > 0) {
    --faults.failAsides;
    errno = EACCES;
    return -1;
  }
  // Names differ between processes and calls; one that is taken all the
  // same is passed over for the next.
  static std::atomic<std::uint64_t> calls{0};
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  std::uint64_t seed = (static_cast<std::uint64_t>(::getpid()) << 32) ^
                       static_cast<std::uint64_t>(now.tv_nsec) ^
                       (static_cast<std::uint64_t>(now.tv_sec) << 20);
  static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::uint64_t x = seed + (calls.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    std::string candidate = ".~";
    for (int i = 0; i < 8; ++i, x /= 36) candidate += digits[x % 36];
    const std::string path = folder + candidate;
    int fd;
    do {
      fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                  S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      name = candidate;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

int fileCommit(int fd) {
  FileFaults& faults = fileFaults();
  if (faults.failCommits > 0) {
    --faults.failCommits;
    errno = EIO;
    return -1;
  }
  return ::fsync(fd) == 0 ? 0 : -1;
}

void fileClose(int fd) {
  if (fd >= 0) ::close(fd);  // no retry on EINTR: the descriptor is gone either way on Linux
}

}  // namespace plat
