#pragma once
// A place files come from: a folder of the disk or a set of archives. The
// file manager asks its devices in order and takes the first answer, so every
// operation answers "not here" (false or null) unless a device overrides it.

#include <cstdint>
#include <vector>

#include "engine/file/file.h"
#include "engine/object/object.h"
#include "engine/string/string.h"

// The mode argument of every open. Adding modeMapped to a read asks for the
// whole file mapped into memory; devices that cannot map hand out an ordinary
// file instead.
namespace fileMode {
constexpr std::uint32_t read = 1;
constexpr std::uint32_t write = 2;      // create, truncate
constexpr std::uint32_t readWrite = 3;  // create, truncate
constexpr std::uint32_t append = 4;     // create; 6 means the same
constexpr std::uint32_t mapped = 8;
}  // namespace fileMode

// What stat and list report about one entry.
struct FileStat {
  // 1 for a directory, else 0. In a listing of drives: the drive type
  // instead (2 removable, 4 fixed, 8 remote, 16 CD-ROM, 32 RAM disk, 0 other).
  std::uint32_t flags = 0;
  // Seconds since 1970-01-01 UTC; 0 when the system gives none.
  std::uint32_t modified = 0;
  std::uint32_t accessed = 0;
  std::uint32_t created = 0;
};

// Devices append to a FileList and never clear it, so that one list can
// collect the answers of several devices.
struct FileList {
  std::vector<String> names;        // bare entry names
  std::vector<FileStat> infos;      // parallel to names
  std::vector<String> directories;  // the names that are directories (also in names)
};

class FileDevice : public Object {
 public:
  String className() const override { return "FileDevice"; }

  // A new file holding one reference, which the caller owns; null when the
  // device does not have the path or cannot open it in that mode.
  virtual File* open(const String& path, std::uint32_t mode) {
    (void)path;
    (void)mode;
    return nullptr;
  }
  // A new, empty file opened to write in the folder of path, under a name
  // that no entry of that folder had (its path goes to aside): the file is
  // made in one step, so that nothing already there is ever overwritten.
  // Written aside so as to take path's place by rename. Null when the
  // device makes no files there.
  virtual File* openAside(const String& path, String& aside) {
    (void)path;
    (void)aside;
    return nullptr;
  }
  virtual bool remove(const String& path) {
    (void)path;
    return false;
  }
  // Gives a file of the device a new name on the same device, replacing a
  // file of that name: the replacement is never seen half-written.
  virtual bool rename(const String& from, const String& to) {
    (void)from;
    (void)to;
    return false;
  }
  virtual bool stat(const String& path, FileStat& out) {
    (void)path;
    (void)out;
    return false;
  }
  virtual bool mkdir(const String& path) {
    (void)path;
    return false;
  }
  virtual bool rmdir(const String& path) {
    (void)path;
    return false;
  }
  // Appends the entries of a directory whose names match the pattern (an
  // empty pattern matches everything).
  virtual bool list(const String& directory, FileList& out, const String& pattern) {
    (void)directory;
    (void)out;
    (void)pattern;
    return false;
  }
  // The absolute engine path of a path of this device. With mustExist set, a
  // path that does not exist leaves out untouched and answers false.
  virtual bool fullPath(const String& path, String& out, bool mustExist) {
    (void)path;
    (void)out;
    (void)mustExist;
    return false;
  }
  virtual bool exists(const String& path) {
    (void)path;
    return false;
  }
};
