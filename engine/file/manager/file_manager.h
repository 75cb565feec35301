#pragma once
// All file access of the program goes through the global fileManager. It
// keeps an ordered list of file devices built from the search path: for each
// search directory, in order, a folder device and then (when the directory
// holds "*.kez" archives) one archive device for all of them. Requests go to
// the devices in that order and the first answer wins, so a loose file beats
// an archived one of the same folder, and earlier folders beat later ones.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/file/file.h"
#include "engine/file/file_device.h"
#include "engine/file/manager/file_path.h"
#include "engine/object/object_manager.h"
#include "engine/string/string.h"

class FileManager : public ObjectManager {
 public:
  // How the archive device of one folder is built: an empty device is made
  // for the first archive that opens, every archive that opens is added to
  // it, and its index is built after the last one. All null: folders only.
  struct ArchiveDeviceFactory {
    FileDevice* (*create)() = nullptr;                                // a new device holding one reference
    bool (*addArchive)(FileDevice& device, File* archive) = nullptr;  // retains the archive
    void (*buildIndex)(FileDevice& device) = nullptr;
    // Optional; used instead of addArchive when set. The folder the archive
    // was found in and its file name go with it, so that tools can tell
    // which archive serves a file.
    bool (*addNamedArchive)(FileDevice& device, File* archive, const String& folder,
                            const String& name) = nullptr;
  };
  // Set to the zip archive device when that library is linked in.
  static ArchiveDeviceFactory archiveDeviceFactory;

  FileManager() = default;

  String className() const override { return "FileManager"; }
  // Mounts the empty search path: the current directory and its archives.
  bool create() override;
  // The devices stay until the destructor or the next mount.
  void destroy() override {}

  // Non-empty text is split at every ';' into the search directories (empty
  // parts stay, standing for the current directory) and each non-empty entry
  // gets a trailing '/'. Empty text appends one empty entry to the
  // directories already there. Then the devices are rebuilt.
  void setSearchPath(const String& text);
  // Rebuilds the devices from the search directories.
  void mountSearchPath();

  // Paths are normalised first (fullPath excepted). A returned File holds one
  // reference, which the caller owns.
  File* open(const String& path, std::uint32_t mode);
  // The device that answers open of the path for reading (no new
  // reference), or null. The file is opened and released again.
  FileDevice* findDevice(const String& path);
  bool remove(const String& path);
  // Renames a file on the first device that has it; the new name must lie
  // on that device too.
  bool rename(const String& from, const String& to);
  // Writes the file at path through write: into a new file of a name of
  // its own beside it first (so that no file already there is overwritten,
  // and a name that fits is never refused for the aside one), which
  // takes the path's place only when write answered true and the file took
  // every byte, so that a failed or cut-short write leaves the file that was
  // there. The aside file is made on the first device that takes it, but
  // never on one after the device that holds the file now (whose copy would
  // still be the one read). False when the file could not be opened, written
  // or put in place (the aside file is then removed), or when something
  // other than a file stands in the path's place. opened, where given,
  // tells whether the aside file opened, so that a caller can say which
  // step failed; madeOn, where given, then gets the path's full form on the
  // device that took it, where the file was to go.
  bool writeReplacing(const String& path, const std::function<bool(File&)>& write, bool* opened = nullptr,
                      String* madeOn = nullptr);
  bool stat(const String& path, FileStat& out);
  bool mkdir(const String& path);
  // Every device appends to out; a name present on several devices is listed
  // several times. An absolute folder, the same one for every device, is
  // listed by the first device that answers only. True when any device
  // answered.
  bool list(const String& directory, FileList& out);
  bool exists(const String& path);
  // The first device's absolute form of an existing path, else the first
  // device's absolute form of the path, else the path itself.
  String fullPath(const String& path);
  // The path below the root of the first device whose root contains it,
  // letter case ignored; else the path itself.
  String relativePath(const String& path);

  // Whether a path taken from data or from a network peer stays below the
  // device roots: not empty, no leading separator, no drive or other ':', no
  // ".." component, no control characters (NUL included).
  static bool isSafeRelativePath(const String& path);
  // The guard for a path a data field names: isSafeRelativePath, and when it
  // fails one warning, "<what> outside the data folders refused: <path>",
  // with "<owner>: " before the path when an owner (the entity whose field
  // it is) is given.
  static bool acceptDataPath(const String& path, const char* what, const char* owner = nullptr);

  // Whether the folder a search path entry names is there, as the folder
  // devices find it: a relative one below the current folder, its names in
  // any letter case (either separator). looked gets the folder looked for.
  // Drive and network folders, which the mount itself reports, count as
  // there. notAFolder, where given, tells whether a file (or anything but a
  // folder) stands where the folder was looked for.
  static bool searchFolderExists(const String& entry, String& looked, bool* notAFolder = nullptr);
  // The entries of a search path (';' between them) whose folders are not
  // there, each with the folder looked for and whether something else is
  // there in its place; empty entries are passed over.
  struct MissingFolder {
    String entry;
    String looked;
    bool notAFolder = false;
  };
  static std::vector<MissingFolder> missingSearchFolders(const String& searchPath);

  const String& searchPath() const { return searchPath_; }
  const std::vector<String>& searchDirectories() const { return searchDirectories_; }
  // The registered file devices in order, without taking references.
  void getFileDevices(std::vector<FileDevice*>& out) const;

 private:
  String searchPath_;
  std::vector<String> searchDirectories_;
};

extern FileManager fileManager;
