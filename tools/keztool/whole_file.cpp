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
  std::string aside;
  std::FILE* out = nullptr;
  for (int attempt = 0; out == nullptr && attempt < maxAsideNames; ++attempt) {
    aside = path + ".tmp" + (attempt == 0 ? std::string() : std::to_string(attempt));
    out = std::fopen(aside.c_str(), "wbx");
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
