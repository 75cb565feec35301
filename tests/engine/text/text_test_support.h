#pragma once
// Helpers shared by the text and dictionary tests: reading a stream's file,
// collecting warnings, and the set of files kept in memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/report/error_record.h"
#include "engine/string/string.h"
#include "engine/text/dictionary.h"
#include "tests/support/memory_files.h"
#include "tests/support/report_capture.h"

namespace text_test {

inline std::string stdOf(const String& s) { return std::string(s.text(), s.length()); }

inline String stringOf(const std::string& s) {
  return String::fromBytes(s.data(), static_cast<std::uint32_t>(s.size()));
}

// The dictionary's entries, key and value, in its order.
using Pairs = std::vector<std::pair<std::string, std::string>>;

inline Pairs pairsOf(const Dictionary& d) {
  Pairs out;
  for (const auto& [key, value] : d.entries()) out.emplace_back(stdOf(key), stdOf(value));
  return out;
}

// The text the dictionary's writer makes of it.
inline std::string written(const Dictionary& d) {
  auto* file = new StringFile;
  EXPECT_TRUE(d.write(*file));
  std::string text = stdOf(file->string());
  file->release();
  return text;
}

// A new StringFile over the bytes (one reference for the caller).
inline StringFile* fileOf(const std::string& bytes) { return new StringFile(stringOf(bytes)); }

// Collects the warnings reported while alive, with their source and line.
class WarningCapture : public ReportCapture {
 public:
  using Warning = ReportCapture::Report;
  const std::vector<Warning>& warnings() const { return reports(); }
  // Whether exactly one warning came, from the source and line given, and
  // its text holds the message.
  bool single(const std::string& message, std::int32_t line, const char* source = "dictionary") const {
    const std::vector<Warning>& all = reports();
    return all.size() == 1 && all[0].source == source && all[0].line == line &&
           all[0].text.find(message) != std::string::npos;
  }
};

using ::MemoryFiles;

}  // namespace text_test
