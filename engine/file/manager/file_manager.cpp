/*
 * Answers file operations by asking an ordered list of devices, so callers need not know whether a
 * file lies in a folder or an archive. Setting the search path drops the old devices and mounts,
 * for each usable entry, a folder device and then one device for the archives found in that
 * folder. Most lookups normalise the path and stop at the first device that succeeds, so mount
 * order decides which of several equal names is seen. The search path must be set, directly or
 * through create, before there are mounted folders to ask.
 */
#include "engine/file/manager/file_manager.h"

#include <algorithm>
#include <string>

#include "engine/file/win32/win32_file_device.h"
#include "engine/report/error_record.h"
#include "platform/base/format.h"
#include "platform/file/file_system.h"
#include "platform/file/native_path.h"

#if KEZ_HAVE_ZIP_DEVICE
#include "engine/file/zip/zip_file_device.h"
#endif

FileManager fileManager;

namespace {

#if KEZ_HAVE_ZIP_DEVICE
FileDevice* createZipDevice() { return new ZipFileDevice; }
// The casts here and below are unchecked: these functions may only be given a device that
// createZipDevice made, as mountSearchPath does by taking them all from the same table.
bool addZipArchive(FileDevice& device, File* archive) {
  return static_cast<ZipFileDevice&>(device).addArchive(archive);
}
void buildZipIndex(FileDevice& device) { static_cast<ZipFileDevice&>(device).buildIndex(); }
bool addNamedZipArchive(FileDevice& device, File* archive, const String& folder, const String& name) {
  auto& zip = static_cast<ZipFileDevice&>(device);
  zip.setFolder(folder);
  return zip.addArchive(archive, name);
}
#endif

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// A file name for a report: bytes that would act on a terminal are shown as
// '?'.
std::string printable(const String& text) {
  std::string out(text.text(), text.length());
  for (char& c : out) {
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed, count
    // as below 0x20 and turn every accented name into question marks.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

std::string toStd(const String& s) { return std::string(s.text(), s.length()); }

// Archives of one folder are added in a fixed order, whatever order the
// system lists them in: by name, letter case ignored.
bool archiveOrder(const String& a, const String& b) {
  std::uint32_t n = std::min(a.length(), b.length());
  int c = plat::strnicmp(a.text(), b.text(), n);
  if (c != 0) return c < 0;
  // Reached when one name begins with the other: the shorter goes first. Names that differ only in
  // letter case, such as A.kez and a.kez, fall through to the exact comparison, so that two
  // different names never tie and their order does not depend on the listing.
  if (a.length() != b.length()) return a.length() < b.length();
  return a.compare(b) < 0;
}

}  // namespace

#if KEZ_HAVE_ZIP_DEVICE
FileManager::ArchiveDeviceFactory FileManager::archiveDeviceFactory = {createZipDevice, addZipArchive,
                                                                       buildZipIndex, addNamedZipArchive};
#else
// With every function null, mountSearchPath mounts the folders alone.
FileManager::ArchiveDeviceFactory FileManager::archiveDeviceFactory = {};
#endif

bool FileManager::create() {
  setSearchPath(String());
  return true;
}

// Splits the text at semicolons and remounts everything. Entries get a closing separator because
// names are appended to them directly: "data;mods/" gives "data/" and "mods/". An empty entry
// stays empty and stands for the current directory.
void FileManager::setSearchPath(const String& text) {
  searchPath_ = text;
  if (!text.isEmpty()) {
    text.split(";", searchDirectories_);
    for (String& entry : searchDirectories_) {
      std::uint32_t n = entry.length();
      if (n > 0 && !isSeparator(entry[n - 1])) entry.append("/");
    }
  } else {
    searchDirectories_.push_back(String());
  }
  mountSearchPath();
}

// Rebuilds the device list from searchDirectories_. Device pointers handed out earlier may be dead
// afterwards, since the list gives up its references first. If the current directory cannot be
// found, the list stays empty.
void FileManager::mountSearchPath() {
  while (!devices.empty()) {
    Object* last = devices.back();
    devices.pop_back();
    last->release();
  }

  std::string current;
  if (!plat::currentDir(current)) {
    reportWarning("win32_file_dev", 355, "Could not locate current directory");
    return;
  }
  String currentDir =
      normalisePath(String::fromBytes(current.data(), static_cast<std::uint32_t>(current.size())));
  if (currentDir.isEmpty() || !isSeparator(currentDir[currentDir.length() - 1])) currentDir.append("/");

  for (const String& entry : searchDirectories_) {
    std::string text = toStd(entry);
    // Drive and network folders do not exist here; a device for one would
    // answer nothing.
    if (plat::isDrivePath(text) || plat::isNetworkPath(text)) {
      reportWarning("file_manager", __LINE__, "Search path entry not available on this system: %s",
                    entry.text());
      continue;
    }
    // With the current directory "/srv/game/", the entry "data/" gives "/srv/game/data/", an empty
    // one gives "/srv/game/", and "/opt/data/" is used as it stands.
    String root = (!entry.isEmpty() && isSeparator(entry[0])) ? entry : currentDir + entry;
    auto* folder = new Win32FileDevice(root);
    addDevice(folder);
    folder->release();

    const ArchiveDeviceFactory& factory = archiveDeviceFactory;
    if (!factory.create || !factory.addArchive || !factory.buildIndex) continue;
    FileList found;
    folder->list(".", found, "*.kez");
    std::vector<String> names;
    for (std::size_t i = 0; i < found.names.size(); ++i) {
      // Bit 0 marks a directory: a folder that happens to be named like an archive is passed over.
      if (!(found.infos[i].flags & 1)) names.push_back(found.names[i]);
    }
    std::sort(names.begin(), names.end(), archiveOrder);
    // Created only once an archive has been opened, so a folder without archives adds no second
    // device. All archives of one folder share it.
    FileDevice* archives = nullptr;
    for (const String& name : names) {
      // Opened as a path, a name holding a backslash names another file: one
      // in a sub-folder, or with "..\" one outside the search folder.
      if (!isPlainName(name)) {
        reportWarning("file_manager", __LINE__,
                      "Archive %s%s is not mounted: its name holds a path separator", printable(root).c_str(),
                      printable(name).c_str());
        continue;
      }
      File* archive = folder->open(name, fileMode::read | fileMode::mapped);
      if (!archive) continue;
      if (!archives) archives = factory.create();
      if (archives) {
        const bool added = factory.addNamedArchive ? factory.addNamedArchive(*archives, archive, root, name)
                                                   : factory.addArchive(*archives, archive);
        // The game goes on without the archive's files; whoever misses them
        // learns why here.
        if (!added) {
          reportWarning("file_manager", __LINE__, "Archive %s%s could not be read; its files are left out",
                        printable(root).c_str(), printable(name).c_str());
        }
      }
      // The reference from open belongs to this loop and is given back whether or not the archive
      // was added.
      archive->release();
    }
    if (archives) {
      // The index is built once, after the last archive has been added and before the device can
      // be asked for files.
      factory.buildIndex(*archives);
      addDevice(archives);
      archives->release();
    }
  }
}

// Replaces what out held. The pointers are borrowed, not retained, so they must not be kept across
// a remount.
void FileManager::getFileDevices(std::vector<FileDevice*>& out) const {
  out.clear();
  for (Object* object : devices) {
    if (auto* device = dynamic_cast<FileDevice*>(object)) out.push_back(device);
  }
}

File* FileManager::open(const String& path, std::uint32_t mode) {
  String p = normalisePath(path);
  for (Object* object : devices) {
    auto* device = dynamic_cast<FileDevice*>(object);
    if (!device) continue;
    if (File* file = device->open(p, mode)) return file;
  }
  return nullptr;
}

// A device counts as holding the path only if it can open it for reading; a path that exists but
// does not open gives null. The result is borrowed from the list.
FileDevice* FileManager::findDevice(const String& path) {
  String p = normalisePath(path);
  for (Object* object : devices) {
    auto* device = dynamic_cast<FileDevice*>(object);
    if (!device) continue;
    if (File* file = device->open(p, fileMode::read)) {
      file->release();
      return device;
    }
  }
  return nullptr;
}

// Removes one copy at most: a file of the same name on a later device then becomes the one that
// open finds.
bool FileManager::remove(const String& path) {
  String p = normalisePath(path);
  for (Object* object : devices) {
    auto* device = dynamic_cast<FileDevice*>(object);
    if (device && device->remove(p)) return true;
  }
  return false;
}

// Both names go to the same device, so a file is never moved from one device to another.
bool FileManager::rename(const String& from, const String& to) {
  const String source = normalisePath(from);
  const String target = normalisePath(to);
  for (Object* object : devices) {
    auto* device = dynamic_cast<FileDevice*>(object);
    if (device && device->rename(source, target)) return true;
  }
  return false;
}

// Lets the callback fill a file set aside, then renames it over the path, so the old file stays in
// place until the new one is complete. A failed callback, flush or rename removes the new file and
// returns false. opened tells the two kinds of failure apart: it stays false when the callback was
// never run.
bool FileManager::writeReplacing(const String& path, const std::function<bool(File&)>& write, bool* opened,
                                 String* madeOn) {
  if (opened != nullptr) *opened = false;
  // What stands in the path's place must be a file: a FIFO or a device
  // there is refused (with the device's warning), not replaced. It is only
  // opened to read, so that nothing is made in a folder where an archive
  // holds the file.
  FileDevice* holder = nullptr;
  if (exists(path)) {
    holder = findDevice(path);
    if (holder == nullptr) return false;
  }
  // The new file is made on the device that holds the old one or on one
  // before it: made on a later one, it would be saved unseen, as the next
  // read still finds the old file.
  const String target = normalisePath(path);
  String temporary;
  FileDevice* device = nullptr;
  File* file = nullptr;
  for (Object* object : devices) {
    auto* candidate = dynamic_cast<FileDevice*>(object);
    if (!candidate) continue;
    file = candidate->openAside(target, temporary);
    if (file != nullptr) {
      device = candidate;
      break;
    }
    // With the old file on the second of three devices, the first and second are tried and the
    // third never is. Without an old file, holder is null and every device may be tried.
    if (candidate == holder) return false;
  }
  if (file == nullptr) return false;
  if (opened != nullptr) *opened = true;
  if (madeOn != nullptr && !device->fullPath(target, *madeOn, false)) *madeOn = target;
  bool written = write(*file);
  // flush stands first in the condition so that it runs even after a failed callback; either
  // failure keeps the old file.
  written = file->flush() == 0 && written;
  file->release();
  if (written && device->rename(temporary, target)) return true;
  device->remove(temporary);
  return false;
}

// Answers true where it cannot check: for drive and network paths, and when the current directory
// is unknown. looked then keeps the entry as given; otherwise it receives the absolute path that
// was tried.
bool FileManager::searchFolderExists(const String& entry, String& looked, bool* notAFolder) {
  if (notAFolder != nullptr) *notAFolder = false;
  std::string text = toStd(entry);
  std::replace(text.begin(), text.end(), '\\', '/');
  looked = entry;
  if (plat::isDrivePath(text) || plat::isNetworkPath(text)) return true;
  if (text.empty() || text.front() != '/') {
    std::string current;
    if (!plat::currentDir(current)) return true;
    if (current.empty() || current.back() != '/') current += '/';
    text = current + text;
  }
  looked = String::fromBytes(text.data(), static_cast<std::uint32_t>(text.size()));
  plat::PathInfo info;
  std::string found;
  // The exact spelling is tried first, then one that differs in letter case. notAFolder is set
  // only when something was found that is not a directory.
  if (!plat::statPath(text.c_str(), info) &&
      !(plat::findIgnoringCase(text, false, found) && plat::statPath(found.c_str(), info)))
    return false;
  if (notAFolder != nullptr) *notAFolder = !info.directory;
  return info.directory;
}

// Works on the text alone, so a search path can be checked before it is mounted. Empty entries are
// skipped, as they mean the current directory.
std::vector<FileManager::MissingFolder> FileManager::missingSearchFolders(const String& searchPath) {
  std::vector<String> entries;
  searchPath.split(";", entries);
  std::vector<MissingFolder> missing;
  for (const String& entry : entries) {
    String looked;
    bool notAFolder = false;
    if (!entry.isEmpty() && !searchFolderExists(entry, looked, &notAFolder))
      missing.push_back(MissingFolder{entry, looked, notAFolder});
  }
  return missing;
}

bool FileManager::stat(const String& path, FileStat& out) {
  String p = normalisePath(path);
  for (Object* object : devices) {
    auto* device = dynamic_cast<FileDevice*>(object);
    if (device && device->stat(p, out)) return true;
  }
  return false;
}

bool FileManager::mkdir(const String& path) {
  String p = normalisePath(path);
  for (Object* object : devices) {
    auto* device = dynamic_cast<FileDevice*>(object);
    if (device && device->mkdir(p)) return true;
  }
  return false;
}

// Unlike the other lookups, a relative directory is gathered from all devices. Entries are
// appended to out, and a name present on several devices comes once for each.
bool FileManager::list(const String& directory, FileList& out) {
  String p = normalisePath(directory);
  // An absolute path (the drives too) names the same folder whatever a
  // device's root: listed by every folder device, each name would come once
  // per search folder.
  const bool absolute = !p.isEmpty() && isSeparator(p[0]);
  bool any = false;
  for (Object* object : devices) {
    auto* device = dynamic_cast<FileDevice*>(object);
    if (device && device->list(p, out, String())) {
      any = true;
      if (absolute) break;
    }
  }
  return any;
}

bool FileManager::exists(const String& path) {
  String p = normalisePath(path);
  for (Object* object : devices) {
    auto* device = dynamic_cast<FileDevice*>(object);
    if (device && device->exists(p)) return true;
  }
  return false;
}

String FileManager::fullPath(const String& path) {
  // The first pass accepts only existing paths, so a file on a later device wins over a path that
  // an earlier device could merely form. The second pass serves files still to be created.
  for (bool mustExist : {true, false}) {
    for (Object* object : devices) {
      auto* device = dynamic_cast<FileDevice*>(object);
      String out;
      if (device && device->fullPath(path, out, mustExist)) return out;
    }
  }
  return path;
}

String FileManager::relativePath(const String& path) {
  String full = fullPath(path);
  for (Object* object : devices) {
    auto* device = dynamic_cast<FileDevice*>(object);
    String base;
    if (!device || !device->fullPath(".", base, false)) continue;
    std::uint32_t n = base.length();
    if (n > full.length() || plat::strnicmp(base.text(), full.text(), n) != 0) continue;
    // The root must end where a path component ends: "/data" does not
    // contain "/database/x".
    if (n < full.length() && n > 0 && !isSeparator(base[n - 1]) && !isSeparator(full[n])) continue;
    // For the root "/srv/data" and the full path "/srv/data/maps/a.txt", n is 9 and the separator
    // there is skipped, leaving "maps/a.txt". A root that already ends in a separator needs no
    // skip, and the root itself gives an empty string.
    std::uint32_t from = n;
    if (from < full.length() && isSeparator(full[from])) ++from;
    return full.substr(from);
  }
  return path;
}

bool FileManager::acceptDataPath(const String& path, const char* what, const char* owner) {
  if (isSafeRelativePath(path)) return true;
  if (owner != nullptr)
    reportWarning("file_manager", __LINE__, "%s outside the data folders refused: %s: %s", what, owner,
                  path.text());
  else
    reportWarning("file_manager", __LINE__, "%s outside the data folders refused: %s", what, path.text());
  return false;
}

// Judges the text only and never touches the disk. Refused are empty and absolute paths, ".."
// components, control bytes and colons.
bool FileManager::isSafeRelativePath(const String& path) {
  const std::uint32_t n = path.length();
  if (n == 0 || isSeparator(path[0])) return false;
  std::uint32_t componentStart = 0;
  // Runs one step past the end so that the last component is checked too; i == n is tested first,
  // so path[n] is not read. In "a/../b" the component from 2 to 4 is refused, while "a/..b" has
  // three characters there and passes.
  for (std::uint32_t i = 0; i <= n; ++i) {
    if (i == n || isSeparator(path[i])) {
      if (i - componentStart == 2 && path[componentStart] == '.' && path[componentStart + 1] == '.')
        return false;
      componentStart = i + 1;
      continue;
    }
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (c < 0x20 || c == 0x7F || c == ':') return false;
  }
  return true;
}
