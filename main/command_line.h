#pragma once
// The command line as the game reads it: words are maximal runs of
// characters other than the space character. Only the space separates: tabs
// and double quotes are ordinary characters, so a quoted folder name with a
// space in it becomes two words.

#include <vector>

#include "engine/string/string.h"

// The words of the text, in order; no empty words.
std::vector<String> splitCommandLine(const char* text);

// The program's argument list for a command line: "exeName" (the program's
// own name is not taken from the line), the words, and one empty entry last,
// which guarantees that a "-path" always has a following entry.
std::vector<String> makeProgramArguments(const char* commandLine);

// The argument list for a conventional argument array: the array as it is
// (entry 0 unchanged), then the empty entry.
std::vector<String> makeProgramArguments(int argc, char** argv);

// The argument list of the process: "exeName", then each word the system
// handed over after the program's name, whole, then the empty entry. The
// words were split by whoever started the game, who may have kept a space
// inside one (a folder given with "-path"): splitting them again would name
// another folder.
std::vector<String> makeProcessArguments(int argc, char** argv);
