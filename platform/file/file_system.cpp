#include "platform/file/file_system.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file/disk_file.h"
#include "platform/file/file_faults.h"

namespace plat {

namespace {

std::uint32_t seconds(std::int64_t t) {
  if (t <= 0) return 0;
  if (t > 0xFFFFFFFFll) return 0xFFFFFFFFu;
  return static_cast<std::uint32_t>(t);
}

// Fills info from a stat call relative to dirFd (AT_FDCWD for plain paths).
bool statAt(int dirFd, const char* path, PathInfo& info) {
  struct statx sx;
  if (::statx(dirFd, path, 0, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0) {
    info.directory = S_ISDIR(sx.stx_mode);
    info.modified = seconds(sx.stx_mtime.tv_sec);
    info.accessed = seconds(sx.stx_atime.tv_sec);
    info.created = seconds((sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec);
    return true;
  }
  // Only a system without statx (or one that forbids it) gets a second try.
  if (errno == ENOENT || errno == ENOTDIR || errno == EACCES || errno == ENAMETOOLONG || errno == ELOOP)
    return false;
  struct stat st;
  if (::fstatat(dirFd, path, &st, 0) != 0) return false;
  info.directory = S_ISDIR(st.st_mode);
  info.modified = seconds(st.st_mtime);
  info.accessed = seconds(st.st_atime);
  info.created = seconds(st.st_ctime);
  return true;
}

// Asks the disk to confirm the bytes written to the file. A file put in
// another's place before they are confirmed could, after a crash, hold
// nothing under the name where the old contents were. False only when the
// disk reports that it failed to keep them; a file system that cannot
// confirm anything is taken as it is.
bool confirmedOnDisk(int fd) {
  return fileCommit(fd) == 0 || errno == EINVAL || errno == ENOTSUP || errno == ENOSYS;
}

// Moves a file to a name on another file system: copied beside it first,
// then put in its place in one step, so that the file there is never seen
// half-written.
bool moveAcross(const char* from, const std::string& to) {
  const int in = ::open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat info {};
  // The copy is made under a name of its own, so that a file beside the
  // target is never overwritten on the way.
  const std::size_t slash = to.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : to.substr(0, slash + 1);
  std::string name;
  const int out = ::fstat(in, &info) == 0 ? createAside(folder, name) : -1;
  const std::string aside = folder + name;
  // The copy keeps the moved file's permissions; a file system without
  // them refuses, which is no reason to keep the old contents.
  if (out >= 0) (void)::fchmod(out, info.st_mode & 07777);
  bool copied = out >= 0;
  char buffer[65536];
  // Only a read that finds nothing is the end: a short one may be the
  // bytes that came before a failure, which the next read reports.
  while (copied) {
    const int n = fileRead(in, buffer, sizeof buffer);
    if (n <= 0) {
      copied = n == 0;
      break;
    }
    copied = fileWrite(out, buffer, n) == n;
  }
  ::close(in);
  if (copied) copied = confirmedOnDisk(out);
  if (out >= 0) copied = ::close(out) == 0 && copied;
  if (copied && ::rename(aside.c_str(), to.c_str()) == 0) {
    ::unlink(from);
    return true;
  }
  if (out >= 0) ::unlink(aside.c_str());
  return false;
}

// The file a symbolic link leads to, also where that file is not there
// yet (a link made ahead of the file): the link's own text, taken from the
// link's folder where it is relative.
bool linkTarget(const char* link, std::string& out) {
  if (resolvedPath(link, out)) return true;
  char text[PATH_MAX];
  const ssize_t length = ::readlink(link, text, sizeof text - 1);
  if (length <= 0) return false;
  out.assign(text, static_cast<std::size_t>(length));
  if (out.front() != '/') {
    const std::string from = link;
    const std::size_t slash = from.rfind('/');
    if (slash != std::string::npos) out = from.substr(0, slash + 1) + out;
  }
  return true;
}

// confirmedOnDisk for the file at the path; a file that cannot be opened
// for it is taken as it is.
bool commitPath(const char* native) {
  const int fd = ::open(native, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return true;
  const bool committed = confirmedOnDisk(fd);
  ::close(fd);
  return committed;
}

}  // namespace

bool removeFile(const char* native) { return native != nullptr && ::unlink(native) == 0; }

bool renameFile(const char* from, const char* to) {
  if (from == nullptr || to == nullptr) return false;
  if (!commitPath(from)) return false;
  // A link stays where the player put it: the file it leads to is the one
  // replaced.
  std::string target = to;
  struct stat link {};
  bool linked = false;
  if (::lstat(to, &link) == 0 && S_ISLNK(link.st_mode)) linked = linkTarget(to, target);
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return false;
    if ((info.st_mode & S_IWUSR) == 0) return false;
    // The new file takes the old one's permissions (a file kept private
    // stays private). A file system without them refuses; that is no
    // reason to keep the old contents.
    (void)::chmod(from, info.st_mode & 07777);
  }
  if (::rename(from, target.c_str()) == 0) return true;
  return linked && errno == EXDEV && moveAcross(from, target);
}

bool makeDir(const char* native) { return native != nullptr && ::mkdir(native, 0755) == 0; }

bool removeDir(const char* native) { return native != nullptr && ::rmdir(native) == 0; }

bool statPath(const char* native, PathInfo& out) {
  if (native == nullptr || *native == 0) return false;
  PathInfo info;
  if (!statAt(AT_FDCWD, native, info)) return false;
  out = info;
  return true;
}

bool pathExists(const char* native) {
  return native != nullptr && *native != 0 && ::access(native, F_OK) == 0;
}

bool currentDir(std::string& out) {
  FileFaults& faults = fileFaults();
  if (faults.failCurrentDir > 0) {
    --faults.failCurrentDir;
    return false;
  }
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return false;
  out = buffer;
  return true;
}

bool resolvedPath(const char* native, std::string& out) {
  if (native == nullptr) return false;
  char* resolved = ::realpath(native, nullptr);
  if (resolved == nullptr) return false;
  out = resolved;
  std::free(resolved);
  return true;
}

bool absolutePath(const char* native, bool mustExist, std::string& out) {
  if (native == nullptr) return false;
  if (mustExist && !pathExists(native)) return false;
  std::string joined;
  if (native[0] != '/') {
    if (!currentDir(joined)) return false;
    joined += '/';
  }
  joined += native;

  // Resolve the components by text.
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i < joined.size()) {
    std::size_t next = joined.find('/', i);
    if (next == std::string::npos) next = joined.size();
    std::string part = joined.substr(i, next - i);
    i = next + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  std::string result;
  for (const std::string& part : parts) {
    result += '/';
    result += part;
  }
  if (result.empty()) result.push_back('/');
  if (result.size() >= PATH_MAX) return false;
  out = result;
  return true;
}

namespace {

// The next entry of the folder, or null at its end or on a read error (errno
// tells them apart: readdir leaves it as it was at the end).
struct dirent* readEntry(DIR* dir) {
  FileFaults& faults = fileFaults();
  if (takeFault(faults.failListReads, faults.passListReads)) {
    errno = EIO;
    return nullptr;
  }
  return ::readdir(dir);
}

}  // namespace

bool listDir(const char* native, const char* pattern, const ListCallback& callback) {
  if (native == nullptr) return false;
  FileFaults& faults = fileFaults();
  if (faults.failLists > 0) {
    --faults.failLists;
    return false;
  }
  DIR* dir = ::opendir(*native ? native : ".");
  if (dir == nullptr) return false;
  const char* effective = pattern;
  if (effective == nullptr || *effective == 0 || std::strcmp(effective, "*.*") == 0) effective = "*";
  bool found = false;
  bool readFailed = false;
  int dirFd = ::dirfd(dir);
  for (;;) {
    errno = 0;
    struct dirent* entry = readEntry(dir);
    if (entry == nullptr) {
      // A listing that breaks off is not the folder's: a caller choosing a
      // free name from it could take one that exists.
      readFailed = errno != 0;
      break;
    }
    if (::fnmatch(effective, entry->d_name, FNM_CASEFOLD) != 0) continue;
    PathInfo info;
    // A dangling link still lists, as a file without times.
    if (!statAt(dirFd, entry->d_name, info)) info = PathInfo();
    found = true;
    callback(entry->d_name, info);
  }
  ::closedir(dir);
  return found && !readFailed;
}

void listDrives(std::vector<std::pair<std::string, std::uint32_t>>& out) {
  out.emplace_back("/", driveFixed);
}

}  // namespace plat
