// Parses arbitrary bytes as dictionary text. Zero bytes split the input into
// files "f0", "f1", ... served from memory, so '#include f1' (and loops of
// includes) resolve without touching the disk. Whatever the parse stored
// must come back unchanged through the writer and a second parse.

#include "engine/text/dictionary.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file/string_file.h"
#include "engine/report/error_record.h"
#include "engine/string/string.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using fuzz::quiet;
using fuzz::sameEntries;

constexpr std::size_t maxFiles = 8;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  warningRecord.handler = quiet;
  if (size > (1u << 20)) return 0;
  const char* text = reinterpret_cast<const char*>(data);

  std::vector<std::string> files;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= size && files.size() < maxFiles; ++i) {
    if (i == size || text[i] == 0) {
      files.emplace_back(text + start, i - start);
      start = i + 1;
    }
  }
  static const char* const names[maxFiles] = {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7"};
  auto opener = [&files](const String& path) -> File* {
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (path == names[i]) {
        return new StringFile(String::fromBytes(files[i].data(), static_cast<std::uint32_t>(files[i].size())));
      }
    }
    return nullptr;
  };

  Dictionary d;
  d.setFileOpener(opener);
  d.Load("f0");
  // The whole input as one text as well: the parse stops at its first zero.
  d.parse(text == nullptr ? "" : text, size, "whole");

  // Whatever was stored survives a write and a read.
  auto* out = new StringFile;
  if (!d.write(*out)) __builtin_trap();
  Dictionary back;
  if (!back.parse(out->string(), "written")) __builtin_trap();
  if (!sameEntries(d, back)) __builtin_trap();
  out->release();

  // Lookups on what is there.
  std::vector<String> keys;
  d.getKeys(keys);
  if (keys.size() != d.size()) __builtin_trap();
  std::uint32_t seed = static_cast<std::uint32_t>(size);
  for (std::size_t i = 0; i < keys.size() && i < 16; ++i) {
    (void)d.Find(keys[i]);
    (void)d.findRandom(keys[i], seed);
  }
  Dictionary filter;
  if (!keys.empty()) filter.insert(keys[0], "*");
  d.setSubstitutions(&filter);
  for (std::size_t i = 0; i < keys.size() && i < 16; ++i) (void)d.Find(keys[i]);
  // The parsed entries as their own substitutions: words that grow the text,
  // under keys repeated many times, must stop at the longest text.
  Dictionary growing;
  std::size_t taken = 0;
  for (const auto& [key, value] : d.entries()) {
    if (++taken > 64) break;
    growing.insert(key, value);
  }
  d.setSubstitutions(&growing);
  if (!keys.empty() && d.Find(keys[0]).length() > Dictionary::maxSubstitutedLength) __builtin_trap();

  std::vector<String> tokens;
  String whole = String::fromBytes(text == nullptr ? "" : text, static_cast<std::uint32_t>(size));
  Dictionary::splitTokens(whole, tokens);
  return 0;
}
