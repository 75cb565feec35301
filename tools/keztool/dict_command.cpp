#include "tools/keztool/dict_command.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/report/debug_log.h"
#include "engine/text/dictionary.h"

namespace {

constexpr const char* usageText =
    "usage: keztool dict [-path FOLDERS]... dump FILE\n"
    "  parses FILE as the game would (each -path folder, then its *.kez archives,\n"
    "  then \"core\", relative to the current folder) and writes the entries read,\n"
    "  one a line as {key} = {value}, to standard output; the parser's warnings\n"
    "  go to standard error\n";

// A File over one of the C standard streams, write only.
class StandardStreamFile : public File {
 public:
  explicit StandardStreamFile(std::FILE* stream) : stream_(stream) { setReferenceCount(2); }

  String className() const override { return "StandardStreamFile"; }
  std::int32_t read(void* buffer, std::int32_t count) override {
    (void)buffer;
    (void)count;
    return -1;
  }
  std::int32_t write(const void* buffer, std::int32_t count) override {
    if (count <= 0) return 0;
    return static_cast<std::int32_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), stream_));
  }
  std::int32_t size() override { return 0; }
  std::int32_t tell() override { return 0; }
  std::int32_t flush() override { return std::fflush(stream_) == 0 ? 0 : -1; }

 private:
  std::FILE* stream_;
};

int usage() {
  std::fputs(usageText, stderr);
  return 2;
}

int runDump(const char* path) {
  // Whether the file is there at all is told apart from a failed parse:
  // Load answers false for both.
  if (!fileManager.exists(path)) {
    std::fprintf(stderr, "keztool dict: cannot open %s\n", path);
    return 1;
  }
  Dictionary dictionary;
  const bool parsed = dictionary.Load(path);
  // What was read before a failure is still shown.
  StandardStreamFile out(stdout);
  const bool written = dictionary.write(out) && out.flush() == 0;
  if (!written) {
    std::fprintf(stderr, "keztool dict: cannot write standard output for %s\n", path);
    return 1;
  }
  if (!parsed) {
    std::fprintf(stderr, "keztool dict: %s did not read to its end\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int runDict(std::span<char*> args) {
  std::string searchPath;
  std::size_t next = 0;
  while (next < args.size() && std::strcmp(args[next], "-path") == 0) {
    if (next + 1 >= args.size()) return usage();
    if (!searchPath.empty()) searchPath += ';';
    searchPath += args[next + 1];
    next += 2;
  }
  if (args.size() - next != 2 || std::strcmp(args[next], "dump") != 0) return usage();
  const char* path = args[next + 1];

  // Never destroyed: reports made while static objects are torn down still
  // have somewhere to go.
  static StandardStreamFile* log = new StandardStreamFile(stderr);
  DebugLog::setStream(log);
  fileManager.setSearchPath(searchPath.empty() ? String("core") : String((searchPath + ";core").c_str()));
  const int status = runDump(path);
  DebugLog::stream()->flush();
  return status;
}
