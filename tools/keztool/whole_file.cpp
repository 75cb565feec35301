#include "tools/keztool/whole_file.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/file/file_system.h"

namespace {

// How many aside names are tried before the write gives up.
constexpr int maxAsideNames = 100;
// The piece a stream is read in.
constexpr std::size_t streamPieceSize = 65536;

// The aside name for path with the suffix added. shortened: the file name
// gives up as many bytes at its end as the suffix takes, so that the aside
// name is no longer than the file's own, which the file system takes.
std::string asideName(const std::string& path, const std::string& suffix, bool shortened) {
  if (!shortened) return path + suffix;
  const std::size_t slash = path.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t nameLength = path.size() - nameStart;
  const std::size_t kept = nameLength > suffix.size() ? nameLength - suffix.size() : 0;
  return path.substr(0, nameStart + kept) + suffix;
}

}  // namespace

bool writeWholeFile(const std::string& path, const char* bytes, std::size_t size, bool* opened) {
  if (opened != nullptr) *opened = false;
  // What stands in the path's place must be a file (or a link to one): a
  // folder, a FIFO or a device there is not replaced.
  std::error_code error;
  const std::filesystem::file_status standing = std::filesystem::status(path, error);
  if (std::filesystem::exists(standing) && !std::filesystem::is_regular_file(standing)) return false;

  // The aside file is made anew ("x": never one that is there), so that a
  // file of the user's that has its name is neither written over nor
  // removed; new files get 0666 less the umask, as from any program.
  // A name near the file system's limit has no room for the suffix: the
  // aside names are then cut to the name's own length.
  std::string aside;
  std::FILE* out = nullptr;
  bool shortened = false;
  for (int attempt = 0; out == nullptr && attempt < maxAsideNames; ++attempt) {
    const std::string suffix = ".tmp" + (attempt == 0 ? std::string() : std::to_string(attempt));
    aside = asideName(path, suffix, shortened);
    out = std::fopen(aside.c_str(), "wbx");
    if (out == nullptr && errno == ENAMETOOLONG && !shortened) {
      shortened = true;
      aside = asideName(path, suffix, shortened);
      out = std::fopen(aside.c_str(), "wbx");
    }
    if (out == nullptr && errno != EEXIST) return false;
  }
  if (out == nullptr) return false;
  if (opened != nullptr) *opened = true;

  bool whole = std::fwrite(bytes, 1, size, out) == size;
  whole = std::fclose(out) == 0 && whole;
  if (whole && plat::renameFile(aside.c_str(), path.c_str())) return true;
  plat::removeFile(aside.c_str());
  return false;
}

StreamRead readWholeStream(std::FILE* in, std::size_t limit, std::vector<std::uint8_t>& out) {
  std::vector<std::uint8_t> piece(streamPieceSize);
  const std::size_t start = out.size();
  for (;;) {
    // One byte more than the room left is enough to know the stream is too
    // long; no more than that is taken.
    const std::size_t room = limit - (out.size() - start);
    const std::size_t wanted = room < piece.size() ? room + 1 : piece.size();
    const std::size_t got = std::fread(piece.data(), 1, wanted, in);
    out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(got));
    if (out.size() - start > limit) return StreamRead::tooLong;
    if (got < wanted) return std::ferror(in) != 0 ? StreamRead::failed : StreamRead::whole;
  }
}
