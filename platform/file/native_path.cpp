#include "platform/file/native_path.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "platform/file/file_faults.h"

namespace plat {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char foldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

void appendConverted(std::string& out, const std::string& text) {
  for (char c : text) out += c == '\\' ? '/' : c;
}

bool refused(const std::string& text) {
  return isDrivePath(text) || isNetworkPath(text) || text.find('\0') != std::string::npos;
}

}  // namespace

bool isDrivePath(const std::string& text) {
  std::size_t i = (!text.empty() && isSeparator(text[0])) ? 1 : 0;
  return text.size() >= i + 2 && isLetter(text[i]) && text[i + 1] == ':';
}

bool isNetworkPath(const std::string& text) {
  return text.size() >= 2 && isSeparator(text[0]) && isSeparator(text[1]);
}

bool toNativePath(const std::string& root, const std::string& enginePath, std::string& out) {
  if (refused(enginePath)) return false;
  std::string result;
  if (enginePath.empty() || !isSeparator(enginePath[0])) {
    if (refused(root)) return false;
    appendConverted(result, root);
  }
  appendConverted(result, enginePath);
  if (result.empty()) result.push_back('.');
  if (result.size() >= PATH_MAX) return false;
  out = result;
  return true;
}

namespace {

// The names of one directory by folded name, read once and kept while the
// directory stays unchanged: a lookup that misses on a folder device costs
// one stat of the parent then, not a directory read.
struct DirectoryNames {
  dev_t device = 0;
  ino_t inode = 0;
  struct timespec modified = {};
  struct timespec changed = {};
  // folded name -> the names on disk, in byte order
  std::unordered_map<std::string, std::vector<std::string>> names;
};

constexpr std::size_t maxCachedDirectories = 512;

std::unordered_map<std::string, DirectoryNames>& directoryCache() {
  static std::unordered_map<std::string, DirectoryNames> cache;
  return cache;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

std::string folded(const std::string& name) {
  std::string out(name);
  for (char& c : out) c = foldCase(c);
  return out;
}

// The names of a directory whose stat is given, from the cache when the
// directory has not changed since it was read.
const DirectoryNames* namesOf(const std::string& directory, const struct stat& st) {
  auto& cache = directoryCache();
  auto it = cache.find(directory);
  if (it != cache.end() && it->second.device == st.st_dev && it->second.inode == st.st_ino &&
      sameTime(it->second.modified, st.st_mtim) && sameTime(it->second.changed, st.st_ctim)) {
    return &it->second;
  }
  DirectoryNames fresh;
  fresh.device = st.st_dev;
  fresh.inode = st.st_ino;
  fresh.modified = st.st_mtim;
  fresh.changed = st.st_ctim;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return nullptr;
  ++fileFaults().directoryReads;
  while (struct dirent* entry = ::readdir(dir)) fresh.names[folded(entry->d_name)].push_back(entry->d_name);
  ::closedir(dir);
  for (auto& [key, list] : fresh.names) std::sort(list.begin(), list.end());

  // File times are kept in coarse steps: a directory changed within the last
  // seconds may change again without a new time, so it is not kept.
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  const int settle = fileFaults().directorySettleSeconds;
  if (now.tv_sec - st.st_mtim.tv_sec < settle || now.tv_sec - st.st_ctim.tv_sec < settle) {
    static DirectoryNames scratch;
    scratch = std::move(fresh);
    cache.erase(directory);
    return &scratch;
  }
  if (cache.size() >= maxCachedDirectories) cache.clear();
  DirectoryNames& kept = cache[directory];
  kept = std::move(fresh);
  return &kept;
}

}  // namespace

bool findIgnoringCase(const std::string& native, bool allowMissingLast, std::string& out) {
  if (native.empty() || native.find('\0') != std::string::npos) return false;
  // Split off the last component (ignoring trailing separators).
  std::size_t end = native.find_last_not_of('/');
  if (end == std::string::npos) {  // the root itself
    out = native;
    return true;
  }
  std::size_t slash = native.rfind('/', end);
  std::string last = native.substr(slash == std::string::npos ? 0 : slash + 1,
                                   slash == std::string::npos ? end + 1 : end - slash);
  std::string parent = slash == std::string::npos ? std::string() : native.substr(0, slash + 1);

  // The parent as it is on disk: as given when it exists, else found the same way.
  std::string directory = parent.empty() ? std::string(".") : parent;
  struct stat st;
  if (::stat(directory.c_str(), &st) != 0) {
    std::string resolved;
    if (parent.empty() || !findIgnoringCase(parent, false, resolved)) return false;
    resolved.erase(resolved.find_last_not_of('/') + 1);
    parent = resolved + "/";
    directory = resolved;
    if (::stat(directory.c_str(), &st) != 0) return false;
  }
  if (!S_ISDIR(st.st_mode)) return false;

  std::string name = last;
  if (last != "." && last != "..") {
    const DirectoryNames* names = namesOf(directory, st);
    if (names == nullptr) return false;
    auto it = names->names.find(folded(last));
    if (it != names->names.end()) {
      const std::vector<std::string>& candidates = it->second;
      // The name as written wins when it exists; else the smallest variant.
      if (std::find(candidates.begin(), candidates.end(), last) == candidates.end())
        name = candidates.front();
    } else if (!allowMissingLast) {
      return false;
    }
  }
  // Trailing separators say the name must be a folder: a file of that name
  // is not found, and they stay on what is found.
  std::string result = parent + name;
  const bool asFolder = end + 1 < native.size();
  struct stat entry;
  if (asFolder && ::stat(result.c_str(), &entry) == 0 && !S_ISDIR(entry.st_mode)) return false;
  result += native.substr(end + 1);
  if (result.size() >= PATH_MAX) return false;
  out = result;
  return true;
}

}  // namespace plat
