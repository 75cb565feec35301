#pragma once
// The warning texts collected during the run. The log window shows them
// while it is open; the crash log writes them out when the program ends.

#include <vector>

#include "engine/string/string.h"

extern std::vector<String> logLines;

// Appends the text (and shows it in the log window when that is open).
void keepLogLine(const String& text);
