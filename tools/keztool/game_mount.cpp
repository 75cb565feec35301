/*
 * Holds what the subcommands share: reading the -path switches, mounting the folders, sending log
 * and warnings to standard error, and telling whether output arrived. runFileDumpCommand runs
 * these steps in order, mounting before the dump opens its file. The warning count and the note of
 * closed streams are shared state, so noteClosedStandardStreams must come before any question
 * about those streams.
 */
#include "tools/keztool/game_mount.h"

#include <cstring>

#include "engine/file/manager/file_manager.h"
#include "engine/report/debug_log.h"
#include "engine/report/error_record.h"
#include "tools/keztool/quoted_text.h"

namespace {

int warningsSoFar = 0;
plat::ClosedStandardStreams closedAtStart;

}  // namespace

std::int32_t StandardStreamFile::write(const void* buffer, std::int32_t count) {
  if (count <= 0) return 0;
  // With elements of one byte the result is a byte count, so a short write shows as less than
  // count.
  return static_cast<std::int32_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), stream_));
}

std::int32_t StandardStreamFile::flush() { return streamDelivered(stream_) ? 0 : -1; }

void noteClosedStandardStreams(const plat::ClosedStandardStreams& closed) { closedAtStart = closed; }

bool startedWithout(std::FILE* stream) {
  return (stream == stdin && closedAtStart.input) || (stream == stdout && closedAtStart.output);
}

bool streamDelivered(std::FILE* stream) {
  // ferror also catches an earlier write that failed, which a later successful flush would not
  // reveal.
  const bool flushed = std::fflush(stream) == 0 && std::ferror(stream) == 0;
  return flushed && !startedWithout(stream);
}

// Returns how many arguments were taken, or -1 for a -path without a folder: "-path a -path b dump
// f" gives 4 and "a;b".
int readSearchPathSwitches(std::span<char*> args, std::string& searchPath) {
  std::size_t next = 0;
  while (next < args.size() && std::strcmp(args[next], "-path") == 0) {
    if (next + 1 >= args.size()) return -1;
    if (!searchPath.empty()) searchPath += ';';
    searchPath += args[next + 1];
    next += 2;
  }
  return static_cast<int>(next);
}

void mountLikeTheGame(const std::string& searchPath) {
  // Never destroyed (the log keeps one reference, this one more): reports
  // made while static objects are torn down still have somewhere to go.
  static StandardStreamFile* log = new StandardStreamFile(stderr);
  DebugLog::setStream(log);
  warningRecord.handler = countWarning;
  // "core" goes last, after the given folders: "mods" becomes "mods;core".
  fileManager.setSearchPath(searchPath.empty() ? String("core") : String((searchPath + ";core").c_str()));
  // As the game does, a folder given that is not there is told.
  for (const FileManager::MissingFolder& missing : FileManager::missingSearchFolders(searchPath.c_str()))
    std::fprintf(stderr, "keztool: the folder %s given with -path %s (%s %s)\n", missing.entry.text(),
                 missing.notAFolder ? "is not a folder" : "was not found",
                 missing.notAFolder ? "found a file at" : "looked for", missing.looked.text());
}

int countWarning(const char* text) {
  ++warningsSoFar;
  // Reports quote what they found in a file as it stood.
  std::fputs(reportText(text).c_str(), stderr);
  return 0;
}

int reportedWarnings() { return warningsSoFar; }

bool toldShownWithWarnings(const char* command, const char* path, int warningsBefore) {
  // The caller notes reportedWarnings() before reading; any difference now came from that read.
  if (warningsSoFar == warningsBefore) return false;
  std::fprintf(stderr, "keztool %s: %s read with warnings: not all it holds was shown\n", command, path);
  return true;
}

int runFileDumpCommand(std::span<char*> args, int (*usage)(), int (*dump)(const char* path)) {
  std::string searchPath;
  const int taken = readSearchPathSwitches(args, searchPath);
  if (taken < 0) return usage();
  const std::size_t next = static_cast<std::size_t>(taken);
  // Exactly two arguments must remain, "dump" and the file.
  if (args.size() - next != 2 || std::strcmp(args[next], "dump") != 0) return usage();
  mountLikeTheGame(searchPath);
  const int status = dump(args[next + 1]);
  DebugLog::stream()->flush();
  return status;
}
