#pragma once
// For tests that run programs through the shell: whether a program is
// installed, a word quoted for the shell, a file's whole text, and a fresh
// name in the temporary folder.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace process_support {

inline bool have(const char* program) {
  std::string command = std::string("command -v ") + program + " > /dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// One word for the shell, whatever it holds: in single quotes, each single
// quote within closed, escaped and opened again.
inline std::string quoted(const std::string& text) {
  std::string out(1, '\'');
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += '\'';
  return out;
}

// Empty when the file cannot be read.
inline std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The prefix and a random number, in the temporary folder; nothing is made.
inline std::filesystem::path freshTempPath(const std::string& prefix, const std::string& suffix = std::string()) {
  std::random_device random;
  return std::filesystem::temp_directory_path() / (prefix + std::to_string(random()) + suffix);
}

}  // namespace process_support
