#pragma once
// keztool dict: the dictionary text format from the command line. "dump"
// parses a file through the game's file manager (mounted as the game mounts
// it for the same "-path" switches, "#include" resolved the same way) and
// writes what was read back in the format's own canonical form: one entry
// a line, keys in order, escaped. A maintainer sees exactly what the game
// would read, and the parser's warnings (with file and line) on standard
// error.

#include <span>

int runDict(std::span<char*> args);
