#include "tools/keztool/dict_command.h"

#include <cstdio>
#include <string>

#include "engine/file/file.h"
#include "engine/file/manager/file_manager.h"
#include "engine/text/dictionary.h"
#include "tools/keztool/game_mount.h"

namespace {

constexpr const char* usageText =
    "usage: keztool dict [-path FOLDERS]... dump FILE\n"
    "  parses FILE as the game would (each -path folder, then its *.kez archives,\n"
    "  then \"core\", relative to the current folder) and writes the entries read,\n"
    "  one a line as {key} = {value}, to standard output; the parser's warnings\n"
    "  go to standard error\n";

int usage() {
  std::fputs(usageText, stderr);
  return 2;
}

int runDump(const char* path) {
  // The file is opened here, not tested for existence: archives answer only
  // open. That also tells a missing file apart from a failed parse, for
  // which Load answers false alike.
  File* file = fileManager.open(path, fileMode::read);
  if (file == nullptr) {
    std::fprintf(stderr, "keztool dict: cannot open %s\n", path);
    return 1;
  }
  Dictionary dictionary;
  const bool parsed = dictionary.read(*file, path);
  file->release();
  // What was read before a failure is still shown.
  StandardStreamFile out(stdout);
  const bool written = dictionary.write(out) && out.flush() == 0;
  if (!written) {
    std::fprintf(stderr, "keztool dict: cannot write standard output for %s\n", path);
    return 1;
  }
  // A parse can succeed and still stop short of the text's end: a block or
  // comment left open took the rest, or a zero byte ended it. What came
  // after is missing from what was written back.
  if (!parsed || dictionary.stoppedShort()) {
    std::fprintf(stderr, "keztool dict: %s did not read to its end\n", path);
    return 1;
  }
  return 0;
}

}  // namespace

int runDict(std::span<char*> args) { return runFileDumpCommand(args, usage, runDump); }
