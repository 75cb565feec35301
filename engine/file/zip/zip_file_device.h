#pragma once
// The archive device: serves the entries of the "*.kez" zip archives of one
// folder. The central directories of all its archives go into one table
// sorted by the hash of the entry name; an open looks the lower-cased path up
// there and answers a File over the entry: the mapped bytes themselves for a
// stored entry, an inflater for a deflated one.
//
// Read-only, and it neither lists, stats nor tests for existence: the file
// manager sees archived files through open alone.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/file/file_device.h"
#include "engine/string/string.h"

class UnzipFile;

// The end-of-central-directory record of an archive.
struct ZipEndRecord {
  std::uint16_t diskNumber = 0;
  std::uint16_t centralDisk = 0;  // the disk holding the central directory
  std::uint16_t diskEntries = 0;  // central headers on this disk
  std::uint16_t totalEntries = 0;
  std::uint32_t centralSize = 0;
  std::uint32_t centralOffset = 0;
  std::uint16_t commentLength = 0;
  std::int32_t position = 0;  // of the record in its archive
};

// One central directory header, and where its data was found.
struct ZipEntry {
  std::uint16_t versionMadeBy = 0;
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;  // 0 stored, 8 deflated
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
  std::uint16_t commentLength = 0;
  std::uint16_t diskNumberStart = 0;
  std::uint16_t internalAttributes = 0;
  std::uint32_t externalAttributes = 0;
  // Already moved by the archive's shift; wide, because a hostile offset plus
  // the shift may not fit an int.
  std::int64_t localHeaderOffset = 0;
  std::int32_t centralHeaderPosition = 0;
  // 0 until the entry is first opened, then the offset of its data, or
  // noData when its local header or sizes were refused.
  std::int32_t dataOffset = 0;
  String name;  // lower-cased, '/' separators
  std::int32_t hash = 0;
  std::uint32_t index = 0;  // position in the sorted table
  File* archive = nullptr;  // held by the device

  static constexpr std::int32_t noData = -1;
};

class ZipFileDevice : public FileDevice {
 public:
  ZipFileDevice() = default;
  ~ZipFileDevice() override;

  String className() const override { return "ZipFileDevice"; }

  // Reads the archive's central directory into the pending entries and
  // retains the archive. false when the archive is null or fails a test of
  // its end record or central directory; an archive whose central directory
  // breaks off midway is kept, without entries.
  bool addArchive(File* archive) { return addArchive(archive, String()); }
  // The same, keeping the archive's file name for archiveName.
  bool addArchive(File* archive, const String& name);
  // Moves the pending entries into the sorted table. Call after the last
  // archive.
  void buildIndex();

  // Only reading (mode 1, with or without the mapped bit) is served. Null
  // when the path is not in the table or its entry cannot be opened.
  File* open(const String& path, std::uint32_t mode) override;

  // The position of the end record in the archive: the match of its
  // signature nearest the end within the last 65535 bytes; 0 when none is
  // found (a match at 0 counts as none); -1 when the archive's end cannot be
  // found.
  static std::int32_t findEndRecord(File* archive);
  // The name as entries store it: '\' turned into '/', A to Z lower-cased.
  static String entryName(const String& path);

  // Inspection, for tools and tests.
  std::size_t entryCount() const { return table_.size(); }
  std::size_t pendingCount() const { return pending_.size(); }
  std::size_t archiveCount() const { return archives_.size(); }
  const ZipEntry& entry(std::size_t index) const { return table_[index]; }
  const ZipEndRecord& endRecord() const { return endRecord_; }
  // The entry a path names, or null.
  const ZipEntry* find(const String& path) const;
  // A new File over the table entry (one reference for the caller), or null.
  File* openEntry(std::size_t index);

  // Where the archives came from, for tools that tell which archive serves a
  // file: the folder they were found in and the name given with each.
  void setFolder(const String& folder) { folder_ = folder; }
  const String& folder() const { return folder_; }
  // The name given when the archive was added; empty when none was given or
  // the archive is not one of this device's.
  String archiveName(const File* archive) const;

 private:
  File* openEntry(ZipEntry& entry);
  // The deflated entry's file, set to check the entry's size and CRC-32
  // when it is read to its end; its warnings name the entry and its archive.
  UnzipFile* checked(UnzipFile* file, const ZipEntry& entry) const;
  // The offset of the entry's data after testing its local header and its
  // sizes against the archive, or ZipEntry::noData.
  static std::int32_t locateData(const ZipEntry& entry);

  ZipEndRecord endRecord_;
  std::vector<File*> archives_;
  std::vector<String> archiveNames_;  // parallel to archives_
  String folder_;
  std::vector<ZipEntry> pending_;
  std::vector<ZipEntry> table_;
  // The table's hashes, unsigned, in table order: the binary search walks
  // this small array instead of the entries.
  std::vector<std::uint32_t> hashes_;
};
