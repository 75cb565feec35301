#pragma once
// Descriptor-level file calls. Every call answers -1 (or false) on failure;
// positions and lengths beyond the engine's 32-bit range count as failures.

#include <cstdint>
#include <string>

namespace plat {

// Why openFile answered -1.
enum class OpenFailure : int {
  none = 0,
  failed = 1,      // the system refused the open, or the mode is unknown
  notRegular = 2,  // the path names a FIFO, device or socket
};

// Opens a native path with the flags of an engine open mode (1 read, 2 write,
// 3 read and write, 4 or 6 append; the mapped bit 8 must already be
// removed). New files get the usual rights, 0666 less the umask. Only
// regular files are opened: the open never blocks on a FIFO or device, which
// is refused. The descriptor is not inherited by child processes. -1 on
// failure or for another mode, with the reason in failure when given.
int openFile(const char* native, std::uint32_t engineMode, OpenFailure* failure = nullptr);

// Makes a new empty file in a folder (a native path ending in '/', or empty
// for the current directory) and opens it for writing, under a short name
// that no entry of the folder has: the file is created exclusively, so an
// entry that is there already (a player's own file, a link) is never opened
// or overwritten. The name, of at most 14 bytes, fits on any file system
// where another name fits. Meant for a file written aside before it takes
// another's place. The descriptor, with the bare name in name, or -1.
int createAside(const std::string& folder, std::string& name);

// Transfers the whole count unless the file ends or an error occurs;
// interrupted calls are repeated. The bytes moved, or -1.
int fileRead(int fd, void* buffer, int count);
int fileWrite(int fd, const void* buffer, int count);

enum SeekFrom : int { seekStart = 0, seekCurrent = 1, seekEnd = 2 };
// The new position, or -1.
int fileSeek(int fd, std::int32_t offset, SeekFrom from);
int fileTell(int fd);
int fileLength(int fd);
// Commits the file's data to the disk: 0, or -1.
int fileCommit(int fd);
void fileClose(int fd);

}  // namespace plat
