#pragma once
// Test support: a fuzz target's seed corpus is what the writers make today.
// A test builds the seeds (name and bytes) and checks them against the files
// of tests/fuzz/corpus/<target>/ in the source tree that KEZ_SOURCE_DIR
// names (without it the test is skipped). With KEZ_WRITE_CORPUS or
// KEZ_WRITE_GOLDEN set the files are written anew first.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fuzz_corpus {

inline std::string storedSeed(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Seeds: a range of pairs, or of records of two fields, name then bytes.
// Call it last in the test: without a source tree it skips the rest.
template <typename Seeds>
void expectStoredSeeds(const char* target, const Seeds& seeds) {
  const char* source = std::getenv("KEZ_SOURCE_DIR");
  if (source == nullptr) GTEST_SKIP() << "KEZ_SOURCE_DIR is not set";
  const std::filesystem::path corpus = std::filesystem::path(source) / "tests/fuzz/corpus" / target;
  const bool write = std::getenv("KEZ_WRITE_CORPUS") != nullptr || std::getenv("KEZ_WRITE_GOLDEN") != nullptr;
  if (write) std::filesystem::create_directories(corpus);
  for (const auto& [name, bytes] : seeds) {
    SCOPED_TRACE(name);
    const std::filesystem::path path = corpus / name;
    if (write) {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(storedSeed(path) == bytes) << path;
  }
}

}  // namespace fuzz_corpus
