// Maps arbitrary bytes, as a name from a mission, an archive, an entity file
// or a mod, to a host path the way a folder device does (the manager's
// normalising, the device's root, then the native path), and looks it up
// ignoring letter case in a small folder tree made once. What must hold:
// - the native path is the root and the name with '/' for '\' (a name with a
//   leading separator alone), refused exactly for a drive, a network path, a
//   zero byte or a path too long for the system;
// - a name found ignoring case keeps every component, equal but for ASCII
//   letter case, exists unless the last one may be missing, finds itself
//   again, and lies below the root when the name is a safe relative one.
// Lookups run only for paths that cannot climb out of the tree's folder, so
// that a run never reads the rest of the disk.

#include "platform/file/native_path.h"

#include <limits.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/file/manager/file_manager.h"
#include "engine/file/manager/file_path.h"
#include "engine/file/win32/win32_file_device.h"
#include "engine/string/string.h"
#include "platform/file/file_system.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using fuzz::check;

// base/ holds the device's root folder and one file beside it, so that a
// single ".." reaches a real file outside the root.
class Tree {
 public:
  Tree() {
    base_ = fs::temp_directory_path() / ("kez_fuzz_native_path_" + std::to_string(::getpid()));
    std::error_code ignored;
    fs::remove_all(base_, ignored);
    root_ = base_ / "Root";
    for (const char* file : {"Data/Gui/Back.ZAR", "Data/readme", "b.txt", "B.TXT",
                             "Maps/Mission1/mission.mis", "caf\xc3\xa9/x", "Mods/My Mod/entities/Guard.ent"})
      write(root_ / file);
    fs::create_directories(root_ / "Empty");
    fs::create_directory_symlink("Data", root_ / "Link");
    write(base_ / "outside.txt");
  }
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  std::string base() const { return base_.string(); }
  std::string root() const { return root_.string(); }

 private:
  static void write(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "x";
  }
  fs::path base_;
  fs::path root_;
};

const Tree& tree() {
  static const Tree made;
  return made;
}

std::string toStd(const String& s) { return std::string(s.text(), s.length()); }

char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string converted(std::string text) {
  for (char& c : text) c = c == '\\' ? '/' : c;
  return text;
}

std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i <= path.size()) {
    std::size_t next = path.find('/', i);
    if (next == std::string::npos) next = path.size();
    if (next > i) out.push_back(path.substr(i, next - i));
    i = next + 1;
  }
  return out;
}

bool sameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// What no host path can name here: a drive ("c:", "/c:") or a network path.
bool namesNothing(const std::string& slashed) {
  const std::size_t i = (!slashed.empty() && slashed[0] == '/') ? 1 : 0;
  const bool drive = slashed.size() >= i + 2 && isLetter(slashed[i]) && slashed[i + 1] == ':';
  const bool network = slashed.size() >= 2 && slashed[0] == '/' && slashed[1] == '/';
  return drive || network;
}

// Whether the path stays within the folder prefix (itself a plain absolute
// folder) when its components are walked by text. The tree's only link
// points inside it, so the system walks no further than the text.
bool staysBelow(const std::string& path, const std::string& prefix) {
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  if (path.size() > prefix.size() && path[prefix.size()] != '/') return false;
  int depth = 0;
  for (const std::string& part : components(path.substr(prefix.size()))) {
    if (part == ".") continue;
    depth += part == ".." ? -1 : 1;
    if (depth < 0) return false;
  }
  return true;
}

void checkLookup(const std::string& native, bool safe, const std::string& root) {
  for (bool allowMissingLast : {false, true}) {
    std::string found;
    if (!plat::findIgnoringCase(native, allowMissingLast, found)) {
      // A path that exists as written is always found.
      if (!allowMissingLast) check(!plat::pathExists(native.c_str()));
      continue;
    }
    check(found.find('\0') == std::string::npos && found.size() < PATH_MAX);
    const std::vector<std::string> want = components(native);
    const std::vector<std::string> got = components(found);
    check(want.size() == got.size());
    for (std::size_t i = 0; i < want.size(); ++i) check(sameIgnoringCase(want[i], got[i]));
    check(!found.empty() && found[0] == native[0]);
    if (!allowMissingLast) check(plat::pathExists(found.c_str()));
    std::string again;
    check(plat::findIgnoringCase(found, allowMissingLast, again) && again == found);
    if (safe) {
      check(staysBelow(found, root));
      std::error_code error;
      const fs::path real = fs::canonical(found, error);
      if (!error) check(staysBelow(real.string(), fs::canonical(root).string()));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const Tree& t = tree();
  const String name = String::fromBytes(data, static_cast<std::uint32_t>(size));
  const String path = normalisePath(name);
  // The device appends the '/' its root lacks, as a search folder gets.
  Win32FileDevice device(String(t.root().c_str()));
  const std::string root = toStd(device.root());
  const std::string enginePath = toStd(path);

  const std::string slashed = converted(enginePath);
  const bool relative = slashed.empty() || slashed[0] != '/';
  const std::string expected = relative ? converted(root) + slashed : slashed;
  const bool refusable =
      namesNothing(slashed) || slashed.find('\0') != std::string::npos || expected.size() >= PATH_MAX;

  std::string native = "untouched";
  const bool mapped = plat::toNativePath(root, enginePath, native);
  check(mapped != refusable);
  if (!mapped) {
    check(native == "untouched");
    return 0;
  }
  check(native == expected);

  const bool safe = FileManager::isSafeRelativePath(name);
  // A safe name never climbs out of the root; any other may, but only a
  // lookup within the tree's folder is made.
  if (safe) check(staysBelow(native, t.root()));
  if (staysBelow(native, t.base())) {
    checkLookup(native, safe, t.root());
    FileStat stat;
    check(device.exists(path) == device.stat(path, stat));
  }
  return 0;
}
