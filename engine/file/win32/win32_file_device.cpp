/*
 * Turns engine paths into native ones and hands them to the platform layer. Work on entries that
 * should already exist goes through onExisting, which tries the exact name and then another letter
 * case; names about to be made go through pathToCreate. Opened descriptors end up in a mapped file
 * when asked for and possible, otherwise in a BufferedFile over a Win32File. The root is the one
 * piece of state, so calls need no particular order.
 */
#include "engine/file/win32/win32_file_device.h"

#include "engine/file/win32/buffered_file.h"
#include "engine/file/win32/win32_file.h"
#include "engine/file/win32/win32_mmap_file.h"
#include "engine/report/error_record.h"
#include "platform/file/disk_file.h"
#include "platform/file/file_system.h"
#include "platform/file/native_path.h"

namespace {

std::string toStd(const String& s) { return std::string(s.text(), s.length()); }

String fromStd(const std::string& s) {
  return String::fromBytes(s.data(), static_cast<std::uint32_t>(s.size()));
}

FileStat toFileStat(const plat::PathInfo& info) {
  FileStat stat;
  stat.flags = info.directory ? 1 : 0;
  stat.modified = info.modified;
  stat.accessed = info.accessed;
  stat.created = info.created;
  return stat;
}

bool validOpenFlags(std::uint32_t flags) {
  // Modes 0, 5 and 7 are refused along with anything above 7; the caller strips the mapped bit
  // first.
  return flags == 1 || flags == 2 || flags == 3 || flags == 4 || flags == 6;
}

// A disk file of the descriptor behind the device's buffer.
File* buffered(int descriptor) {
  auto* disk = new Win32File(descriptor);
  auto* file = new BufferedFile;
  file->attach(disk, Win32FileDevice::bufferSize, 0);
  // attach took its own reference, so dropping this one leaves the buffered file as sole holder of
  // the disk file. Releasing the buffered file then closes the descriptor too.
  disk->release();
  return file;
}

}  // namespace

Win32FileDevice::Win32FileDevice(const String& root) : root_(root) {
  std::uint32_t n = root_.length();
  // An empty root stays empty, since a separator added to it would turn relative paths into
  // absolute ones.
  if (n > 0 && root_[n - 1] != '/' && root_[n - 1] != '\\') root_.append("/");
}

bool Win32FileDevice::nativePath(const String& path, std::string& out) const {
  return plat::toNativePath(toStd(root_), toStd(path), out);
}

template <class Op>
bool Win32FileDevice::onExisting(const String& path, Op op) const {
  std::string native;
  if (!nativePath(path, native)) return false;
  // Whatever makes op fail leads to the second try, so op must be able to run twice. It should
  // also leave its results alone until it succeeds, as existingNativePath does.
  if (op(native)) return true;
  std::string other;
  // The search may come back with the very name that just failed; running op on it again would
  // gain nothing.
  if (plat::findIgnoringCase(native, false, other) && other != native) return op(other);
  return false;
}

bool Win32FileDevice::existingNativePath(const String& path, std::string& out) const {
  return onExisting(path, [&](const std::string& native) {
    if (!plat::pathExists(native.c_str())) return false;
    out = native;
    return true;
  });
}

bool Win32FileDevice::pathToCreate(const String& path, std::string& out) const {
  if (!nativePath(path, out)) return false;
  std::string other;
  // An exact match wins over one in another case. When neither exists, out keeps the name as given
  // and the result is still true, so callers must not take true to mean that the entry exists.
  if (!plat::pathExists(out.c_str()) && plat::findIgnoringCase(out, true, other)) out = other;
  return true;
}

File* Win32FileDevice::open(const String& path, std::uint32_t mode) {
  std::uint32_t flags = mode & ~fileMode::mapped;
  if (!validOpenFlags(flags)) {
    reportWarning("win32_file_dev", 112, "Bad open flags");
    return nullptr;
  }
  int descriptor = -1;
  plat::OpenFailure failure = plat::OpenFailure::none;
  // The name the system was last asked to open: an absolute path is not
  // below the root, and a name may be found in another letter case.
  std::string opened;
  // Reading needs an existing file, so it may try two names. The other modes settle on one name
  // first: opening "Save.dat" for writing uses a "save.dat" already on the disk.
  if (flags == fileMode::read) {
    onExisting(path, [&](const std::string& native) {
      opened = native;
      descriptor = plat::openFile(native.c_str(), flags, &failure);
      return descriptor >= 0;
    });
  } else if (pathToCreate(path, opened)) {
    descriptor = plat::openFile(opened.c_str(), flags, &failure);
  }
  if (descriptor < 0) {
    // A FIFO or device where a data file belongs would otherwise fail in
    // silence (or, opened blocking, hang the program).
    if (failure == plat::OpenFailure::notRegular) {
      reportWarning("win32_file_dev", __LINE__, "%s is not a regular file and is not opened", opened.c_str());
    }
    return nullptr;
  }

  if (mode & fileMode::mapped) {
    // Mode 9 can be mapped. Mode 11 also carries the write bit, so Win32MmapFile refuses it with a
    // warning and the file is served buffered.
    auto* mapped = new Win32MmapFile;
    if (mapped->open(descriptor, mode)) return mapped;
    // The failed mapping left the descriptor to us.
    mapped->release();
  }
  return buffered(descriptor);
}

File* Win32FileDevice::openAside(const String& path, String& aside) {
  std::string native;
  if (!pathToCreate(path, native)) return nullptr;
  std::string name;
  // Cut after the last '/', so "/data/a.bin" gives "/data/". Without a '/', npos + 1 wraps to 0
  // and the folder is empty.
  const int descriptor = plat::createAside(native.substr(0, native.rfind('/') + 1), name);
  if (descriptor < 0) return nullptr;
  const std::string engine = toStd(path);
  const std::size_t separator = engine.find_last_of("/\\");
  // Answered as an engine path, with the folder as the caller spelled it, so it can go straight to
  // rename or remove. For "save/one.dat" and a new name "x", aside becomes "save/x".
  aside = fromStd((separator == std::string::npos ? std::string() : engine.substr(0, separator + 1)) + name);
  return buffered(descriptor);
}

bool Win32FileDevice::remove(const String& path) {
  return onExisting(path, [](const std::string& native) { return plat::removeFile(native.c_str()); });
}

bool Win32FileDevice::rename(const String& from, const String& to) {
  std::string target;
  // Settled before the source is touched, so a refused target leaves everything as it was.
  if (!pathToCreate(to, target)) return false;
  return onExisting(from, [&](const std::string& native) { return plat::renameFile(native.c_str(), target.c_str()); });
}

bool Win32FileDevice::stat(const String& path, FileStat& out) {
  // Cleared even when the lookup fails; the time fields then keep what the caller had in them.
  out.flags = 0;
  plat::PathInfo info;
  if (!onExisting(path, [&](const std::string& native) { return plat::statPath(native.c_str(), info); })) {
    return false;
  }
  out = toFileStat(info);
  return true;
}

bool Win32FileDevice::mkdir(const String& path) {
  std::string native;
  return pathToCreate(path, native) && plat::makeDir(native.c_str());
}

bool Win32FileDevice::rmdir(const String& path) {
  return onExisting(path, [](const std::string& native) { return plat::removeDir(native.c_str()); });
}

bool Win32FileDevice::list(const String& directory, FileList& out, const String& pattern) {
  if (directory.length() == 1 && (directory[0] == '/' || directory[0] == '\\')) {
    std::vector<std::pair<std::string, std::uint32_t>> drives;
    plat::listDrives(drives);
    for (const auto& [name, type] : drives) {
      FileStat stat;
      // For drives the flags hold the drive type, not the directory mark of toFileStat, and the
      // pattern is not applied.
      stat.flags = type;
      out.names.push_back(fromStd(name));
      out.infos.push_back(stat);
      out.directories.push_back(fromStd(name));
    }
    return true;
  }
  std::string match = pattern.isEmpty() ? std::string("*.*") : toStd(pattern);
  return onExisting(directory, [&](const std::string& native) {
    return plat::listDir(native.c_str(), match.c_str(), [&](const char* name, const plat::PathInfo& info) {
      if ((name[0] == '.' && name[1] == 0) || (name[0] == '.' && name[1] == '.' && name[2] == 0)) return;
      String entry(name);
      // names and infos grow together and share an index. directories repeats the names of folders
      // alone, so its indexes do not match theirs.
      out.names.push_back(entry);
      out.infos.push_back(toFileStat(info));
      if (info.directory) out.directories.push_back(entry);
    });
  });
}

bool Win32FileDevice::fullPath(const String& path, String& out, bool mustExist) {
  std::string native;
  if (!nativePath(path, native)) {
    if (mustExist) return false;
    // A refused path is copied back unchanged, yet the answer is still false. With mustExist set,
    // out is left untouched instead.
    out = path;
    return false;
  }
  if (mustExist) {
    std::string other;
    if (!plat::pathExists(native.c_str())) {
      if (!plat::findIgnoringCase(native, false, other)) return false;
      // From here on the spelling found on the disk is used, so the absolute path shows the real
      // letter case.
      native = other;
    }
  }
  std::string absolute;
  if (!plat::absolutePath(native.c_str(), false, absolute)) {
    out = path;
    return false;
  }
  out = fromStd(absolute);
  return true;
}

bool Win32FileDevice::exists(const String& path) {
  return onExisting(path, [](const std::string& native) { return plat::pathExists(native.c_str()); });
}
