/*
 * Cuts a command line into words at spaces and builds argument lists from such words or from an
 * argument array, each list closed by an empty entry.
 */
#include "main/command_line.h"

#include <cstring>

std::vector<String> splitCommandLine(const char* text) {
  std::vector<String> words;
  if (!text) return words;
  const char* p = text;
  for (;;) {
    while (*p == ' ') ++p;
    // Tested after the spaces are skipped, so trailing ones add no empty word: "-w  -s " gives two
    // words.
    if (*p == 0) break;
    const char* start = p;
    while (*p != 0 && *p != ' ') ++p;
    words.emplace_back(start, static_cast<std::uint32_t>(p - start));
  }
  return words;
}

std::vector<String> makeProgramArguments(const char* commandLine) {
  std::vector<String> arguments;
  arguments.emplace_back("exeName");
  for (String& word : splitCommandLine(commandLine)) arguments.push_back(std::move(word));
  arguments.emplace_back();
  return arguments;
}

std::vector<String> makeProgramArguments(int argc, char** argv) {
  std::vector<String> arguments;
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
  arguments.emplace_back();
  return arguments;
}

std::vector<String> makeProcessArguments(int argc, char** argv) {
  std::vector<String> arguments = makeProgramArguments(argc, argv);
  // Entry 0 is the name a command line gives the program, whatever name
  // the system started it under.
  if (argc < 1) arguments.insert(arguments.begin(), String());
  // With argc 0 this would overwrite the closing empty entry, had the insert not put one before
  // it.
  arguments.front() = "exeName";
  return arguments;
}
