#pragma once
// The file device of the fuzz targets that load missions: files by path, in
// memory, behind the file manager. Reads get a copy, writes are kept when
// the file is released, renames move them.

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/file/file_device.h"
#include "engine/file/manager/file_manager.h"
#include "engine/file/string_file.h"

namespace fuzz {

class MemoryDevice : public FileDevice {
 public:
  class WrittenFile : public StringFile {
   public:
    WrittenFile(MemoryDevice* device, std::string path) : device_(device), path_(std::move(path)) {}
    ~WrittenFile() override {
      const String bytes = string();
      device_->files[path_] = std::string(bytes.text(), bytes.length());
    }

   private:
    MemoryDevice* device_;
    std::string path_;
  };

  File* open(const String& path, std::uint32_t mode) override {
    const std::string name(path.text(), path.length());
    if (mode == fileMode::write) return new WrittenFile(this, name);
    if (mode != fileMode::read) return nullptr;
    auto at = files.find(name);
    if (at == files.end()) return nullptr;
    return new StringFile(
        String::fromBytes(at->second.data(), static_cast<std::uint32_t>(at->second.size())));
  }
  // A name beside the path that no file has.
  File* openAside(const String& path, String& aside) override {
    const std::string name(path.text(), path.length());
    std::string candidate = name + ".~";
    while (files.count(candidate) > 0) candidate += '~';
    aside = String::fromBytes(candidate.data(), static_cast<std::uint32_t>(candidate.size()));
    return new WrittenFile(this, candidate);
  }
  bool remove(const String& path) override {
    return files.erase(std::string(path.text(), path.length())) > 0;
  }
  bool rename(const String& from, const String& to) override {
    auto at = files.find(std::string(from.text(), from.length()));
    if (at == files.end()) return false;
    files[std::string(to.text(), to.length())] = at->second;
    files.erase(at);
    return true;
  }
  bool stat(const String& path, FileStat& out) override {
    out = FileStat();
    return files.count(std::string(path.text(), path.length())) > 0;
  }
  bool mkdir(const String&) override { return true; }

  std::map<std::string, std::string> files;
};

// The one device of the program, added to the file manager on first use.
inline MemoryDevice& memoryDevice() {
  static MemoryDevice* device = [] {
    auto* d = new MemoryDevice;
    fileManager.addDevice(d);
    return d;
  }();
  return *device;
}

}  // namespace fuzz
