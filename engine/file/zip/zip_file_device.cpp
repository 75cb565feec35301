#include "engine/file/zip/zip_file_device.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

#include "engine/file/ram_file.h"
#include "engine/file/win32/buffered_file.h"
#include "engine/file/zip/mapped_bytes.h"
#include "engine/file/zip/unzip_file.h"
#include "engine/report/error_record.h"
#include "engine/stream/binary_stream.h"

namespace {

constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t centralSignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
constexpr std::int64_t centralHeaderSize = 46;
constexpr std::int64_t localHeaderSize = 30;
// The end record lies within this many bytes of the archive's end (a
// comment of at most 65535 bytes follows it, but the record itself must
// begin inside the window).
constexpr std::int32_t endSearchLength = 65535;
// Consecutive blocks of the backward search overlap by 4 bytes, so that a
// signature straddling two blocks lies whole in one of them.
constexpr std::int32_t searchBlock = 1028;
constexpr std::int32_t searchStep = 1024;
constexpr std::uint16_t flagDataDescriptor = 0x8;
constexpr std::uint16_t methodStored = 0;
constexpr std::uint16_t methodDeflated = 8;
constexpr std::int64_t intMax = std::numeric_limits<std::int32_t>::max();
// Deflate codes at best 258 bytes in a 1-bit length and a 1-bit distance, so a
// stream unpacks to at most about 1032 times its own size; the slack covers
// the end of a tiny stream.
constexpr std::int64_t maxDeflateRatio = 1032;
constexpr std::int64_t deflateSlack = 1032;
// The buffer of an entry read from an archive whose mapping failed.
constexpr std::int32_t entryBufferSize = 4096;

// A stored entry of a mapped archive: the mapped bytes themselves. It keeps
// the archive (and so the mapping) alive while the entry is open, and
// refuses writes, which would land in a read-only mapping.
class ArchiveRamFile : public RamFile {
 public:
  ArchiveRamFile(File* archive, const std::uint8_t* data, std::int32_t size) : archive_(archive) {
    archive_->retain();
    // RamFile takes a writable block; write below never lets a byte through.
    open(const_cast<std::uint8_t*>(data), size);
  }
  ~ArchiveRamFile() override { archive_->release(); }

  std::int32_t write(const void* buffer, std::int32_t count) override {
    (void)buffer;
    (void)count;
    return -1;
  }

 private:
  File* archive_;
};

// An entry of an archive whose mapping failed: a buffered window of exactly
// the entry's bytes, so that its size and end are the entry's and not the
// archive's. Writes are refused; they would reach the archive.
class ArchiveBufferedFile : public BufferedFile {
 public:
  std::int32_t write(const void* buffer, std::int32_t count) override {
    (void)buffer;
    (void)count;
    return -1;
  }
};

// A window over the archive from its current position on; null when the
// archive cannot be attached.
File* entryWindow(File* archive, std::int32_t length) {
  auto* window = new ArchiveBufferedFile;
  if (window->attach(archive, entryBufferSize, 0, length)) return window;
  window->release();
  return nullptr;
}

// An entry name for a report: names come from the archive, so bytes that
// would act on a terminal or cut the text are shown as '?'.
std::string printableName(const String& name) {
  std::string out(name.text(), std::min<std::uint32_t>(name.length(), 200));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

bool sameName(const String& a, const String& b) {
  return a.length() == b.length() && std::memcmp(a.text(), b.text(), a.length()) == 0;
}

}  // namespace

ZipFileDevice::~ZipFileDevice() {
  pending_.clear();
  table_.clear();
  hashes_.clear();
  for (File* archive : archives_) archive->release();
  archives_.clear();
  archiveNames_.clear();
}

String ZipFileDevice::archiveName(const File* archive) const {
  for (std::size_t i = 0; i < archives_.size(); ++i) {
    if (archives_[i] == archive) return archiveNames_[i];
  }
  return String();
}

String ZipFileDevice::entryName(const String& path) {
  String name = path;
  if (name.isEmpty()) return name;
  char* text = name.writableText();
  for (std::uint32_t i = 0, n = name.length(); i < n; ++i) {
    const char c = text[i];
    if (c == '\\') {
      text[i] = '/';
    } else if (c >= 'A' && c <= 'Z') {
      text[i] = static_cast<char>(c - 'A' + 'a');
    }
  }
  return name;
}

std::int32_t ZipFileDevice::findEndRecord(File* archive) {
  if (archive == nullptr) return -1;
  const std::int32_t size = archive->seekFromEnd(0);
  if (size < 0) return -1;
  const std::int32_t searchStart = size - std::min(size, endSearchLength);
  std::vector<std::uint8_t> block(searchBlock);
  std::int32_t blockStart = size - std::min(size - searchStart, searchBlock);
  std::int32_t blockEnd = size;
  for (;;) {
    const std::int32_t length = blockEnd - blockStart;
    if (archive->seek(blockStart) != blockStart) break;
    if (archive->read(block.data(), length) != length) break;
    for (std::int32_t i = length - 4; i >= 0; --i) {
      const std::uint32_t word =
          block[i] | block[i + 1] << 8 | block[i + 2] << 16 | static_cast<std::uint32_t>(block[i + 3]) << 24;
      if (word == endSignature) {
        // 0 is also the answer for "none found", so a match there does not
        // end the search; an archive whose record does lie at 0 (an empty
        // one) is read there all the same.
        if (blockStart + i != 0) return blockStart + i;
      }
    }
    if (blockStart == searchStart) break;
    blockEnd = blockStart + (searchBlock - searchStep);
    blockStart = std::max(searchStart, blockStart - searchStep);
  }
  return 0;
}

bool ZipFileDevice::addArchive(File* archive, const String& archiveFileName) {
  if (archive == nullptr) return false;
  const std::int32_t recordPosition = findEndRecord(archive);
  if (recordPosition == -1) return false;

  BIStream in(true, archive);
  ZipEndRecord record;
  record.position = recordPosition;
  // The signature was found by the search; the fields follow it.
  in.seek(recordPosition + 4);
  in >> record.diskNumber >> record.centralDisk >> record.diskEntries >> record.totalEntries;
  if (in.failed() || record.diskNumber != 0 || record.centralDisk != 0 ||
      record.diskEntries != record.totalEntries) {
    return false;
  }
  in >> record.centralSize >> record.centralOffset >> record.commentLength;
  if (in.failed()) return false;
  const std::int64_t directoryEnd = static_cast<std::int64_t>(record.centralSize) + record.centralOffset;
  if (recordPosition < directoryEnd) return false;
  // Bytes before the archive proper (a prepended stub) move every stored
  // offset by the same amount; the directory ends right at the record.
  const std::int64_t shift = recordPosition - directoryEnd;

  endRecord_ = record;
  archive->retain();
  archives_.push_back(archive);
  archiveNames_.push_back(archiveFileName);

  std::vector<ZipEntry> entries;
  std::vector<char> name;
  std::int64_t position = static_cast<std::int64_t>(recordPosition) - record.centralSize;
  for (std::uint32_t i = 0; i < record.totalEntries; ++i) {
    if (position > intMax) return false;
    ZipEntry entry;
    entry.centralHeaderPosition = static_cast<std::int32_t>(position);
    in.seek(entry.centralHeaderPosition);
    std::uint32_t signature = 0;
    std::uint32_t localOffset = 0;
    in >> signature;
    if (in.failed() || signature != centralSignature) return false;
    in >> entry.versionMadeBy >> entry.versionNeeded >> entry.flags >> entry.method >> entry.time >>
        entry.date >> entry.crc >> entry.compressedSize >> entry.uncompressedSize >> entry.nameLength >>
        entry.extraLength >> entry.commentLength >> entry.diskNumberStart >> entry.internalAttributes >>
        entry.externalAttributes >> localOffset;
    name.resize(entry.nameLength);
    in.read(name.data(), entry.nameLength);
    if (in.failed()) return false;
    entry.name = entryName(String::fromBytes(name.data(), entry.nameLength));
    entry.hash = entry.name.hash();
    entry.archive = archive;
    entry.localHeaderOffset = static_cast<std::int64_t>(localOffset) + shift;
    position += centralHeaderSize + entry.nameLength + entry.extraLength + entry.commentLength;
    entries.push_back(std::move(entry));
  }
  pending_.insert(pending_.end(), std::make_move_iterator(entries.begin()),
                  std::make_move_iterator(entries.end()));
  return true;
}

void ZipFileDevice::buildIndex() {
  table_.insert(table_.end(), std::make_move_iterator(pending_.begin()),
                std::make_move_iterator(pending_.end()));
  pending_.clear();
  // Stable: entries of equal hash keep the order they were read in (archive
  // order, then directory order), which makes the first archive win.
  std::stable_sort(table_.begin(), table_.end(), [](const ZipEntry& a, const ZipEntry& b) {
    return static_cast<std::uint32_t>(a.hash) < static_cast<std::uint32_t>(b.hash);
  });
  hashes_.resize(table_.size());
  for (std::size_t i = 0; i < table_.size(); ++i) {
    table_[i].index = static_cast<std::uint32_t>(i);
    hashes_[i] = static_cast<std::uint32_t>(table_[i].hash);
  }
}

const ZipEntry* ZipFileDevice::find(const String& path) const {
  const String name = entryName(path);
  const std::uint32_t hash = static_cast<std::uint32_t>(name.hash());
  auto first = std::lower_bound(hashes_.begin(), hashes_.end(), hash);
  for (auto i = static_cast<std::size_t>(first - hashes_.begin()); i < hashes_.size() && hashes_[i] == hash;
       ++i) {
    if (sameName(table_[i].name, name)) return &table_[i];
  }
  return nullptr;
}

File* ZipFileDevice::open(const String& path, std::uint32_t mode) {
  if ((mode & fileMode::read) == 0 || (mode & (fileMode::write | fileMode::append)) != 0) return nullptr;
  const ZipEntry* found = find(path);
  if (found == nullptr) return nullptr;
  return openEntry(table_[found->index]);
}

File* ZipFileDevice::openEntry(std::size_t index) {
  if (index >= table_.size()) return nullptr;
  return openEntry(table_[index]);
}

std::int32_t ZipFileDevice::locateData(const ZipEntry& entry) {
  if (entry.localHeaderOffset < 0 || entry.localHeaderOffset > intMax) return ZipEntry::noData;
  BIStream in(true, entry.archive);
  in.seek(static_cast<std::int32_t>(entry.localHeaderOffset));
  std::uint32_t signature = 0, crc = 0, compressedSize = 0, uncompressedSize = 0, timeDate = 0;
  std::uint16_t versionNeeded = 0, flags = 0, method = 0, nameLength = 0, extraLength = 0;
  in >> signature >> versionNeeded >> flags >> method >> timeDate >> crc >> compressedSize >>
      uncompressedSize >> nameLength >> extraLength;
  if (in.failed() || signature != localSignature) return ZipEntry::noData;
  if (method != entry.method || (method != methodStored && method != methodDeflated)) return ZipEntry::noData;
  // With a data descriptor the local header carries no sizes or CRC.
  if ((flags & flagDataDescriptor) == 0 && (crc != entry.crc || compressedSize != entry.compressedSize ||
                                            uncompressedSize != entry.uncompressedSize)) {
    return ZipEntry::noData;
  }
  if (nameLength != entry.nameLength) return ZipEntry::noData;

  // The sizes come from the archive: an entry that claims more than the
  // archive holds would read past the end of the mapping.
  const std::string printable = printableName(entry.name);
  const char* name = printable.c_str();
  if (entry.compressedSize > intMax || entry.uncompressedSize > intMax) {
    reportWarning("zip_file_device", __LINE__, "Archive entry %s is too large", name);
    return ZipEntry::noData;
  }
  if (entry.method == methodStored && entry.compressedSize != entry.uncompressedSize) {
    reportWarning("zip_file_device", __LINE__, "Stored archive entry %s has two different sizes", name);
    return ZipEntry::noData;
  }
  // Readers size their buffers by the entry's size: a tiny entry claiming
  // gigabytes must not make them ask for gigabytes.
  if (entry.method == methodDeflated &&
      entry.uncompressedSize > std::int64_t{entry.compressedSize} * maxDeflateRatio + deflateSlack) {
    reportWarning("zip_file_device", __LINE__,
                  "Archive entry %s claims %u bytes, more than its %u deflated bytes can hold", name,
                  entry.uncompressedSize, entry.compressedSize);
    return ZipEntry::noData;
  }
  const std::int64_t dataOffset = entry.localHeaderOffset + localHeaderSize + nameLength + extraLength;
  const std::int64_t archiveSize = entry.archive->size();
  if (dataOffset > archiveSize || dataOffset + entry.compressedSize > archiveSize) {
    reportWarning("zip_file_device", __LINE__, "Archive entry %s runs past the end of its archive", name);
    return ZipEntry::noData;
  }
  return static_cast<std::int32_t>(dataOffset);
}

UnzipFile* ZipFileDevice::checked(UnzipFile* file, const ZipEntry& entry) const {
  // Headers that agree can still both be wrong, or the bytes damaged since:
  // what the stream unpacks to is only known once it has.
  std::string what = printableName(entry.name);
  const String archive = archiveName(entry.archive);
  if (!archive.isEmpty()) what += " in " + printableName(folder_ + archive);
  file->checkAgainst(entry.crc, std::move(what));
  return file;
}

File* ZipFileDevice::openEntry(ZipEntry& entry) {
  if (entry.dataOffset == 0) entry.dataOffset = locateData(entry);
  if (entry.dataOffset == ZipEntry::noData) return nullptr;
  File* archive = entry.archive;
  if (archive->seek(entry.dataOffset) != entry.dataOffset) return nullptr;
  const auto size = static_cast<std::int32_t>(entry.uncompressedSize);
  // locateData made sure the compressed bytes lie inside the archive; the
  // inflater is still never shown a byte beyond them.
  const std::int32_t compressed = static_cast<std::int32_t>(
      std::min<std::int64_t>(entry.compressedSize, archive->size() - entry.dataOffset));

  if (auto* mapped = dynamic_cast<RamFile*>(archive)) {
    if (entry.method == methodStored) {
      return new ArchiveRamFile(archive, zip_detail::mappedBytes(*mapped) + entry.dataOffset, size);
    }
    if (entry.method == methodDeflated) {
      auto* file = new UnzipFileRam;
      if (file->open(mapped, size, compressed)) return checked(file, entry);
      file->release();
    }
    return nullptr;
  }

  // An archive whose mapping failed (it was opened buffered): the archive
  // stands on the entry's data, which a window bounded to the entry serves.
  if (entry.method == methodStored) return entryWindow(archive, size);
  if (entry.method == methodDeflated) {
    File* window = entryWindow(archive, compressed);
    if (window == nullptr) return nullptr;
    auto* file = new UnzipFile;
    const bool opened = file->open(window, size);
    window->release();  // the unzip file holds its own reference
    if (opened) return checked(file, entry);
    file->release();
  }
  return nullptr;
}
