#pragma once
// Test support: files kept in memory by path, handed out as StringFiles to
// whatever takes a file opener (the dictionary, the game data); the paths
// asked for are counted.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/string/string.h"

class MemoryFiles {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> opened;

  // A new StringFile over the file's bytes (one reference for the caller),
  // or null when there is no such file.
  File* open(const String& path) {
    const std::string name(path.text(), path.length());
    opened.push_back(name);
    auto it = files.find(name);
    if (it == files.end()) return nullptr;
    return new StringFile(
        String::fromBytes(it->second.data(), static_cast<std::uint32_t>(it->second.size())));
  }
};
