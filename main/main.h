#pragma once
// The game's main function and its command-line switches.

#include <vector>

#include "engine/string/string.h"

// The argument list of the run (see makeProgramArguments).
extern std::vector<String> programArguments;

// The text reported, through the fatal channel, for a switch letter that
// does not exist.
extern const char* const usageText;

// Walks the arguments and sets the start-up switches: each argument is
// compared whole with the long switches ("-gdi", "-nomusic", "-profile",
// "-nosound", "-window", "-fullscreen", "-path" with the next argument);
// anything else goes to parseShortSwitches.
void parseCommandLine(const std::vector<String>& arguments);

// While the text at the cursor begins with '-': each following character up
// to white space or the end is a switch letter (f, g, m, p, s, w); any other
// character reports the usage text as a fatal error. Text that does not
// begin with '-' is ignored.
void parseShortSwitches(const char* text);

// Runs the game: reads the switches, runs the application through init, run
// and uninit, prints the profiling report when asked, and writes the crash
// log. An Exception (or a standard library exception) that escapes is
// reported as a warning, the crash log is written, and the same text ends
// the process as a fatal error.
// The process's exit code: 0, or 1 when start-up failed.
int gameMain(const std::vector<String>& arguments);
