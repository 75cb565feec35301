#pragma once
// The folder device: serves the files below one directory of the disk.
//
// A relative engine path names root + path. A path beginning with a
// separator is an absolute path of the system and is used as it is. Paths
// with a drive letter or two leading separators (network paths) name nothing
// here and are refused. When a path does not exist exactly as written, each
// component is looked up again regardless of letter case, since data made
// for case-blind file systems may spell names differently from the disk.

#include <cstdint>
#include <string>

#include "engine/file/file_device.h"

class Win32FileDevice : public FileDevice {
 public:
  // A '/' is appended to a non-empty root that does not end in '/' or '\'.
  explicit Win32FileDevice(const String& root);

  String className() const override { return "Win32FileDevice"; }

  // Modes 1, 2, 3, 4 and 6, each optionally with 8 added (mapped: served from
  // a read-only mapping when it can be made, else buffered like the rest).
  // Any other mode warns "Bad open flags" and answers null.
  File* open(const String& path, std::uint32_t mode) override;
  // Made in the folder that path's native form names (found regardless of
  // letter case, as for a new file).
  File* openAside(const String& path, String& aside) override;
  bool remove(const String& path) override;
  bool rename(const String& from, const String& to) override;
  bool stat(const String& path, FileStat& out) override;
  bool mkdir(const String& path) override;
  bool rmdir(const String& path) override;
  // The directory "/" (or "\") lists the drives; the system's one root stands
  // in as a fixed drive named "/".
  bool list(const String& directory, FileList& out, const String& pattern) override;
  bool fullPath(const String& path, String& out, bool mustExist) override;
  bool exists(const String& path) override;

  const String& root() const { return root_; }
  // The native path an open for reading takes for the path: the name as
  // given, else the one found on the disk in another letter case. False
  // when neither is there.
  bool existingNativePath(const String& path, std::string& out) const;

  // The buffer size of the disk files the device hands out.
  static constexpr std::int32_t bufferSize = 4096;

 private:
  bool nativePath(const String& path, std::string& out) const;
  // Runs op on the native path, and once more on the path found regardless
  // of letter case when the first try fails.
  template <class Op>
  bool onExisting(const String& path, Op op) const;
  // The native path to create: an entry that exists in another letter case
  // is reused rather than duplicated.
  bool pathToCreate(const String& path, std::string& out) const;

  String root_;
};
