#pragma once
// What the file-manager commands share: the game's "-path" switches, the
// mount the game's start-up makes from them, and standard streams as Files,
// with the check that what was written to one reached it.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "engine/file/file.h"
#include "platform/entry/entry.h"

// A write-only File over one of the C standard streams.
class StandardStreamFile : public File {
 public:
  explicit StandardStreamFile(std::FILE* stream) : stream_(stream) {}

  String className() const override { return "StandardStreamFile"; }
  std::int32_t read(void*, std::int32_t) override { return -1; }
  std::int32_t write(const void* buffer, std::int32_t count) override;
  std::int32_t size() override { return 0; }
  std::int32_t tell() override { return 0; }
  std::int32_t flush() override;

 private:
  std::FILE* stream_;
};

// Notes which standard streams the process was started without (each now
// on the null device, plat::openStandardStreams).
void noteClosedStandardStreams(const plat::ClosedStandardStreams& closed);
// Whether the stream is standard input or output and the process was
// started without it: what is written there reaches no one, and what is
// read there was never given.
bool startedWithout(std::FILE* stream);

// Writes out what is still buffered for the stream. True when everything
// written to it so far reached it: an error met by an earlier write, when
// the buffer filled, counts as well as one met now, and nothing written to
// a stream the process was started without reached anyone.
bool streamDelivered(std::FILE* stream);

// Reads the leading "-path FOLDER" switches, combined as the game's command
// line combines them (joined by ';'). Returns how many arguments they took,
// or -1 when a "-path" has no folder after it.
int readSearchPathSwitches(std::span<char*> args, std::string& searchPath);

// Sends the engine's log to standard error, so that standard output carries
// only what was asked for, and mounts what the game's start-up mounts: the
// given folders, then "core". A given folder that is not there is told on
// standard error, as the game tells it. The engine's warnings are
// counted (countWarning).
void mountLikeTheGame(const std::string& searchPath);

// A report handler for the engine's warnings: writes the report to
// standard error and counts it.
int countWarning(const char* text);
// How many reports countWarning has taken: a reader that warned and still
// read on left something of its file out.
int reportedWarnings();
// Whether reports were taken since `warningsBefore` (an earlier
// reportedWarnings()) while a dump read PATH; if so, says on standard error
// "keztool COMMAND: PATH read with warnings: not all it holds was shown".
bool toldShownWithWarnings(const char* command, const char* path, int warningsBefore);

// The whole of a "[-path FOLDER]... dump FILE" command: reads the switches,
// mounts like the game, runs `dump` on FILE and flushes the engine's log.
// Anything else on the line answers `usage()`.
int runFileDumpCommand(std::span<char*> args, int (*usage)(), int (*dump)(const char* path));
