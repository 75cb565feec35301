#include "platform/entry/crash_log_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

void tell(std::string* why, const std::string& text) {
  if (why != nullptr) *why = text;
}

// Makes every missing folder of the path, each private to the owner.
bool makeFolders(const std::string& folder, std::string* why) {
  for (std::size_t i = 1; i <= folder.size(); ++i) {
    if (i < folder.size() && folder[i] != '/') continue;
    std::string part = folder.substr(0, i);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      tell(why, "its folder " + part + " could not be made (" + std::strerror(errno) + ")");
      return false;
    }
  }
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  tell(why, folder + " is not a folder");
  return false;
}

std::string crashLogFolder() {
  std::string folder = variable("KEZ_LOG_DIR");
  if (!folder.empty()) return folder;
  // XDG_STATE_HOME counts only as an absolute path; a relative one is ignored.
  folder = variable("XDG_STATE_HOME");
  if (!folder.empty() && folder[0] == '/') return folder + "/kez";
  folder = variable("HOME");
  if (!folder.empty()) return folder + "/.local/state/kez";
  return std::string();
}

// Why the log did not open: what stands in its place, else the system's
// word for it.
std::string whatStoodInTheWay(const std::string& path, int error) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) return "a symbolic link stands in its place";
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  }
  return std::strerror(error);
}

}  // namespace

std::string crashLogPath() {
  std::string folder = crashLogFolder();
  if (folder.empty()) return folder;
  if (folder.back() != '/') folder += '/';
  return folder + "kez_log.txt";
}

int openCrashLog(std::string* why) {
  std::string folder = crashLogFolder();
  if (folder.empty()) {
    tell(why, "neither KEZ_LOG_DIR, XDG_STATE_HOME nor HOME names a folder for it");
    return -1;
  }
  if (!makeFolders(folder, why)) return -1;
  std::string path = crashLogPath();
  // Non-blocking so that a FIFO planted in the log's place cannot hold the
  // process; it is refused below like any other non-regular file.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, S_IRUSR | S_IWUSR);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    tell(why, whatStoodInTheWay(path, errno));
    return -1;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    tell(why, "it is not a regular file");
    ::close(fd);
    return -1;
  }
  // An older log may have been made with wider rights; it is emptied only
  // once it is known to be a regular file.
  int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0 ||
      ::ftruncate(fd, 0) != 0) {
    tell(why, std::strerror(errno));
    ::close(fd);
    return -1;
  }
  return fd;
}

void removeCrashLog() {
  const std::string path = crashLogPath();
  if (!path.empty()) ::unlink(path.c_str());
}

}  // namespace plat
