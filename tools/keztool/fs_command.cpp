#include "tools/keztool/fs_command.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/manager/file_path.h"
#include "engine/file/win32/win32_file_device.h"
#include "engine/file/zip/zip_file_device.h"
#include "engine/report/debug_log.h"
#include "tools/keztool/game_mount.h"
#include "tools/keztool/quoted_text.h"

namespace {

constexpr const char* usageText =
    "usage: keztool fs [-path FOLDERS]... <command> ARGUMENT\n"
    "  mounts what the game mounts for the same -path switches (each folder, then\n"
    "  its *.kez archives, and \"core\" last), relative to the current folder\n"
    "commands:\n"
    "  cat PATH     the file's bytes to standard output (archive entries are\n"
    "               checked against their CRC-32)\n"
    "  which PATH   the device that answers: a folder or an archive, with its root\n"
    "               (an absolute path, or one that climbs out with \"..\", is read\n"
    "               from outside the data folders, and said so)\n"
    "  ls FOLDER    the folder's entries on every device, folders ending in '/':\n"
    "               each folder's files, then the entries its archives hold\n"
    "               under FOLDER (in lower case, as archives match names)\n";

constexpr std::int32_t readPiece = 65536;

int usage() {
  std::fputs(usageText, stderr);
  return 2;
}

int fail(const char* reason, const char* path) {
  std::fprintf(stderr, "keztool fs: %s %s\n", reason, path);
  return 1;
}

std::string toStd(const String& text) { return std::string(text.text(), text.length()); }

// A device root as the user wrote it: relative to the current folder when it
// lies below it ("a/", "./" for the folder itself), else in full.
std::string shownRoot(const String& root) {
  std::error_code error;
  std::string current = std::filesystem::current_path(error).generic_string();
  std::string text = toStd(root);
  if (error || current.empty()) return text;
  if (current.back() != '/') current += '/';
  if (text.compare(0, current.size(), current) != 0) return text;
  text.erase(0, current.size());
  return text.empty() ? std::string("./") : text;
}

int runCat(const char* path) {
  FileDevice* device = fileManager.findDevice(path);
  File* file = fileManager.open(path, fileMode::read);
  if (file == nullptr) return fail("cannot open", path);

  // Everything is read and checked before the first byte goes out, so that a
  // damaged file never passes for a short one.
  const std::int32_t size = file->size();
  std::vector<std::uint8_t> bytes;
  const std::int64_t done = size < 0 ? -1 : readInSteps(*file, size, bytes);
  file->release();
  if (done < 0) return fail("cannot read", path);
  if (done != size) {
    std::fprintf(stderr, "keztool fs: %s ends after %lld of its %d bytes\n", path,
                 static_cast<long long>(done), size);
    return 1;
  }

  if (auto* archives = dynamic_cast<ZipFileDevice*>(device)) {
    if (const ZipEntry* entry = archives->find(normalisePath(path))) {
      uLong crc = crc32(0L, Z_NULL, 0);
      for (std::size_t at = 0; at < bytes.size(); at += readPiece) {
        const std::size_t n = std::min<std::size_t>(bytes.size() - at, readPiece);
        crc = crc32(crc, bytes.data() + at, static_cast<uInt>(n));
      }
      if (static_cast<std::uint32_t>(crc) != entry->crc) return fail("CRC-32 check failed for", path);
    }
  }

  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
    return fail("cannot write standard output for", path);
  if (!streamDelivered(stdout)) return fail("cannot write standard output for", path);
  return 0;
}

// Whether the file a folder device opens for a relative path lies below
// the device's root, once its ".." steps and the links on its way are
// resolved as the system resolves them ("sub/../x" comes back into the
// folder; through a link, a ".." step leaves from where the link leads).
bool opensBelowRoot(FileDevice* device, const String& path) {
  auto* folder = dynamic_cast<Win32FileDevice*>(device);
  if (folder == nullptr || path.isEmpty() || path[0] == '/') return false;
  std::string native;
  if (!folder->existingNativePath(path, native)) return false;
  std::error_code error;
  const std::filesystem::path file = std::filesystem::canonical(native, error);
  if (error) return false;
  const std::filesystem::path root = std::filesystem::canonical(toStd(folder->root()), error);
  if (error) return false;
  const auto [rootEnd, fileStep] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  return rootEnd == root.end() && fileStep != file.end();
}

int runWhich(const char* path) {
  FileDevice* device = fileManager.findDevice(path);
  if (device == nullptr) return fail("cannot open", path);
  const String normal = normalisePath(path);
  std::string line;
  if (auto* archives = dynamic_cast<ZipFileDevice*>(device)) {
    // An archive answers a name it holds, whatever the name climbs to.
    line = "archive " + shownRoot(archives->folder());
    if (const ZipEntry* entry = archives->find(normal))
      line += " (" + toStd(archives->archiveName(entry->archive)) + ")";
  } else if (!FileManager::isSafeRelativePath(normal) && !opensBelowRoot(device, normal)) {
    // A folder device opens such a path, but not below its root: naming the
    // folder would send the reader to the wrong place.
    line = "outside the data folders";
  } else if (auto* folder = dynamic_cast<Win32FileDevice*>(device)) {
    line = "folder " + shownRoot(folder->root());
  } else {
    line = toStd(device->className());
  }
  // Folder and archive names come from the disk: shown escaped, one line.
  std::printf("%s\n", escapedText(line).c_str());
  if (!streamDelivered(stdout)) return fail("cannot write standard output for", path);
  return 0;
}

using Listing = std::vector<std::pair<std::string, bool>>;  // name, whether a folder

// The entries an archive device holds directly under the folder: files, and
// the first component of deeper names as folders, each once. False when none
// lies under it and the archives hold no entry of the folder's own (the one
// zip stores for every folder it packs, empty ones included).
bool listArchived(const ZipFileDevice& archives, const std::string& folder, Listing& out) {
  std::string prefix = folder;
  while (!prefix.empty() && prefix.back() == '/') prefix.pop_back();
  if (prefix == ".") prefix.clear();
  if (!prefix.empty()) prefix += '/';
  Listing found;
  bool folderEntry = false;
  for (std::size_t i = 0; i < archives.entryCount(); ++i) {
    const std::string name = toStd(archives.entry(i).name);
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name.size() == prefix.size()) {
      folderEntry = folderEntry || !prefix.empty();
      continue;
    }
    const std::string rest = name.substr(prefix.size());
    const std::size_t slash = rest.find('/');
    const std::string step = rest.substr(0, slash);
    // An empty, "." or ".." step names no folder of its own ("a//b", "./x",
    // "../x"): such a name is shown as stored, not as a folder made up.
    if (slash != std::string::npos && (step.empty() || step == "." || step == "..")) {
      found.emplace_back(rest, false);
      continue;
    }
    found.emplace_back(step, slash != std::string::npos);
  }
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  out.insert(out.end(), found.begin(), found.end());
  return !found.empty() || folderEntry;
}

int runList(const char* folder) {
  FileList found;
  bool listed = fileManager.list(folder, found);
  // The system lists in no particular order; sorted output can be compared.
  // A name on several devices stays listed once per device.
  Listing entries;
  for (std::size_t i = 0; i < found.names.size(); ++i) {
    const bool isFolder = i < found.infos.size() && (found.infos[i].flags & 1) != 0;
    entries.emplace_back(toStd(found.names[i]), isFolder);
  }
  // Archives answer only open, so their entries come from the tool's own
  // walk of each archive device's table; a folder that only archives hold
  // lists as well.
  const String archived = ZipFileDevice::entryName(normalisePath(folder));
  std::vector<FileDevice*> devices;
  fileManager.getFileDevices(devices);
  for (FileDevice* device : devices) {
    if (auto* archives = dynamic_cast<ZipFileDevice*>(device)) {
      if (listArchived(*archives, toStd(archived), entries)) listed = true;
    }
  }
  if (!listed) return fail("cannot list", folder);
  std::sort(entries.begin(), entries.end());
  // Names come from the disk and from archives: shown escaped, so that none
  // sends control bytes to the terminal or reads as two entries.
  for (const auto& [name, isFolder] : entries)
    std::printf("%s%s\n", escapedText(name).c_str(), isFolder ? "/" : "");
  if (!streamDelivered(stdout)) return fail("cannot write standard output for", folder);
  return 0;
}

}  // namespace

int runFs(std::span<char*> args) {
  std::string searchPath;
  const int taken = readSearchPathSwitches(args, searchPath);
  if (taken < 0) return usage();
  const std::size_t next = static_cast<std::size_t>(taken);
  if (args.size() - next != 2) return usage();
  const char* command = args[next];
  const char* argument = args[next + 1];
  int (*run)(const char*) = nullptr;
  if (std::strcmp(command, "cat") == 0) run = runCat;
  if (std::strcmp(command, "which") == 0) run = runWhich;
  if (std::strcmp(command, "ls") == 0) run = runList;
  if (run == nullptr) return usage();

  mountLikeTheGame(searchPath);
  const int status = run(argument);
  DebugLog::stream()->flush();
  return status;
}
