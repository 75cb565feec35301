#pragma once
// The crash log: the warnings collected during the run, written out when
// the program ends, normally or through an escaping exception, so that a
// player can send them in. Its location is the platform's (see
// crash_log_file.h); when it cannot be written the lines go to standard
// error instead of being lost.

#include <string>
#include <vector>

#include "engine/string/string.h"

class File;

// Writes each non-empty line as a quote mark, the text without one trailing
// line feed, a quote mark and CR LF. False when the file did not take it
// all.
bool writeLogLines(File& file, const std::vector<String>& lines);

// Writes the lines to the crash log file, in place of what it held. False
// when the file could not be opened or did not take them all (the cut file
// is then removed); why, where given, then says which.
bool writeCrashLog(const std::vector<String>& lines, std::string* why = nullptr);

// Writes the kept warning lines to the crash log, or, when it cannot be
// written, to standard error after a line that names the log and the
// cause.
void dumpLog();
