#pragma once
// Path-level calls: directories, entry information, absolute paths and
// listings. Paths are native (see native_path.h); every call answers false
// on failure and never reports.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace plat {

struct PathInfo {
  bool directory = false;
  // Seconds since 1970-01-01 UTC, 0 when unknown. "created" is the birth time
  // where the file system keeps one, else the last status change.
  std::uint32_t modified = 0;
  std::uint32_t accessed = 0;
  std::uint32_t created = 0;
};

// Removes a file (never a directory).
bool removeFile(const char* native);
// Moves a file to a new name in one step, replacing a file that has that
// name (never a directory, and never a file without its owner's write
// permission: a read-only file). The file moved takes the permissions of
// the one it replaces. Where the name is a symbolic link, the file it
// leads to is replaced (or made, where it is not there yet) and the link
// stays, on another file system too. The file's bytes are confirmed on the
// disk before it takes the name; where the disk does not confirm them,
// nothing is moved.
bool renameFile(const char* from, const char* to);
// New directories are 0755 before the umask.
bool makeDir(const char* native);
bool removeDir(const char* native);
bool statPath(const char* native, PathInfo& out);
bool pathExists(const char* native);

// The absolute form of a native path: a relative path is joined to the
// current directory, "." and ".." components are resolved by text (links
// are not followed), repeated and trailing separators dropped. With
// mustExist set, a path that does not exist answers false.
bool absolutePath(const char* native, bool mustExist, std::string& out);
// The path with every symbolic link and "." or ".." component resolved on
// the disk; false when it does not exist.
bool resolvedPath(const char* native, std::string& out);
bool currentDir(std::string& out);

// Calls back for every entry of the directory whose name matches the pattern
// ('*', '?' and [...] wildcards, letter case ignored; "*.*" and an empty
// pattern match every name, with or without a dot). "." and ".." are passed
// on like any other entry. False when the directory cannot be read, its
// reading breaks off part-way (the names called back so far are then not all
// of them) or nothing matched.
using ListCallback = std::function<void(const char* name, const PathInfo& info)>;
bool listDir(const char* native, const char* pattern, const ListCallback& callback);

// Drive type bits, as the engine's drive listing reports them.
enum DriveType : std::uint32_t {
  driveOther = 0,
  driveRemovable = 2,
  driveFixed = 4,
  driveRemote = 8,
  driveCdRom = 16,
  driveRamDisk = 32,
};
// The system has no drives; its one root "/" stands in as a fixed drive.
void listDrives(std::vector<std::pair<std::string, std::uint32_t>>& out);

}  // namespace plat
