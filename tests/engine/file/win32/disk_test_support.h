#pragma once
// Helpers of the disk file tests: a temporary folder tree removed at the end,
// whole-file reads and writes, and capture of warning reports.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/file/file.h"
#include "engine/report/error_record.h"
#include "engine/string/string.h"
#include "tests/support/report_capture.h"

namespace disk_test {

namespace fs = std::filesystem;

// A fresh folder below the system's temporary folder.
class TempTree {
 public:
  TempTree() {
    static std::atomic<int> counter{0};
    std::random_device random;
    for (;;) {
      root_ = fs::temp_directory_path() /
              ("kez_disk_test_" + std::to_string(random()) + "_" + std::to_string(counter++));
      if (fs::create_directory(root_)) break;
    }
  }
  ~TempTree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const fs::path& root() const { return root_; }
  std::string path(const std::string& relative = "") const {
    return relative.empty() ? root_.string() : (root_ / relative).string();
  }
  // The root as a device root: with a trailing '/'.
  String deviceRoot() const { return String((root_.string() + "/").c_str()); }

  void write(const std::string& relative, const std::string& content) const {
    fs::path p = root_ / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(root_ / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void mkdir(const std::string& relative) const { fs::create_directories(root_ / relative); }
  bool exists(const std::string& relative) const { return fs::exists(root_ / relative); }
  std::uintmax_t size(const std::string& relative) const { return fs::file_size(root_ / relative); }

 private:
  fs::path root_;
};

// Everything a File delivers from its position to its end.
inline std::string readAll(File* file) {
  std::string out;
  char buffer[1000];
  for (;;) {
    std::int32_t n = file->read(buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

inline std::string stdOf(const String& s) { return std::string(s.text(), s.length()); }

// Collects the warnings reported while it lives.
using WarningCapture = ReportCapture;

// Runs the test body in another current directory and comes back.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const fs::path& dir) : saved_(fs::current_path()) { fs::current_path(dir); }
  ~CurrentDirectory() { fs::current_path(saved_); }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  fs::path saved_;
};

}  // namespace disk_test
