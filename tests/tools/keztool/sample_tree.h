#pragma once
// The sample data tree that keztool sample-data writes, made in a fresh
// folder and mounted as the file manager's only search folder for the
// fixture's life.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/file/manager/file_manager.h"
#include "tests/support/process_support.h"

class SampleTree {
 public:
  // False (and a skip) when the built keztool is not there.
  bool make() {
    const char* bin = std::getenv("KEZ_BIN_DIR");
    if (bin == nullptr || !std::filesystem::exists(std::filesystem::path(bin) / "keztool")) return false;
    folder = process_support::freshTempPath("kez_sample_tree_");
    std::filesystem::create_directories(folder);
    const std::string command = process_support::quoted(std::filesystem::path(bin) / "keztool") +
                                " sample-data " + process_support::quoted(folder) + " > /dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return false;
    savedPath_ = fileManager.searchPath();
    fileManager.created = true;
    fileManager.setSearchPath((folder.string() + "/core/").c_str());
    mounted_ = true;
    return true;
  }
  ~SampleTree() {
    if (mounted_) fileManager.setSearchPath(savedPath_);
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
  }

  std::filesystem::path folder;

 private:
  String savedPath_;
  bool mounted_ = false;
};
