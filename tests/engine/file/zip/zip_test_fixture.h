#pragma once
// Archives for the archive device's tests: each built by the zip writer and
// handed to the device either as a mapped archive (a RamFile over exactly
// the archive's bytes, so that any read past them is caught) or as an
// archive whose mapping failed (a file of another kind).

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/file/ram_file.h"
#include "engine/file/string_file.h"
#include "engine/file/zip/zip_file_device.h"
#include "engine/report/error_record.h"
#include "tests/engine/file/zip/zip_writer.h"
#include "tests/support/report_capture.h"

namespace zip_test {

enum class ArchiveKind { mapped, buffered };

inline const char* kindName(ArchiveKind kind) { return kind == ArchiveKind::mapped ? "mapped" : "buffered"; }

// Everything a File delivers from its position to its end.
inline std::string readAll(File* file, std::int32_t piece = 1000) {
  std::string out;
  std::vector<char> buffer(static_cast<std::size_t>(piece));
  for (;;) {
    std::int32_t got = file->read(buffer.data(), piece);
    if (got <= 0) break;
    out.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return out;
}

// Collects the warnings reported while it lives.
using WarningCapture = ReportCapture;

class ArchiveFixture {
 public:
  // A new archive file (one reference for the caller) over the bytes, which
  // the fixture keeps alive.
  File* archiveOf(const Bytes& bytes, ArchiveKind kind) {
    if (kind == ArchiveKind::buffered) {
      return new StringFile(String::fromBytes(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    }
    // An exact-size block: a read one byte past it is a sanitizer error.
    blocks_.push_back(std::make_unique<std::uint8_t[]>(bytes.size() == 0 ? 1 : bytes.size()));
    if (!bytes.empty()) std::memcpy(blocks_.back().get(), bytes.data(), bytes.size());
    auto* file = new RamFile;
    file->open(blocks_.back().get(), static_cast<std::int32_t>(bytes.size()));
    return file;
  }

  // A device holding the archives, index built; the results of addArchive
  // go to added when given.
  ZipFileDevice* mount(const std::vector<Bytes>& archives, ArchiveKind kind,
                       std::vector<bool>* added = nullptr) {
    auto* device = new ZipFileDevice;
    for (const Bytes& bytes : archives) {
      File* archive = archiveOf(bytes, kind);
      bool ok = device->addArchive(archive);
      if (added != nullptr) added->push_back(ok);
      archive->release();  // the device keeps its own reference
    }
    device->buildIndex();
    return device;
  }

  // A device holding one archive, found in the folder under the name, index
  // built.
  ZipFileDevice* mountNamed(const Bytes& bytes, ArchiveKind kind, const String& folder, const String& name) {
    auto* device = new ZipFileDevice;
    device->setFolder(folder);
    File* archive = archiveOf(bytes, kind);
    EXPECT_TRUE(device->addArchive(archive, name));
    archive->release();
    device->buildIndex();
    return device;
  }

 private:
  std::deque<std::unique_ptr<std::uint8_t[]>> blocks_;
};

// Owns one reference to a File (or device) for the length of a scope.
template <typename T>
class Held {
 public:
  explicit Held(T* object = nullptr) : object_(object) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (object_ != nullptr) object_->release();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_;
};

}  // namespace zip_test
