#pragma once
// The warning texts collected during the run. The log window shows them
// while it is open; the crash log writes them out when the program ends.

#include <cstddef>
#include <vector>

#include "engine/string/string.h"

extern std::vector<String> logLines;

// At most this many lines are kept: past it the oldest quarter makes way,
// and the first line then says how many warnings were not kept.
constexpr std::size_t keptLogLineLimit = 10000;

// Appends the text (and shows it in the log window when that is open).
void keepLogLine(const String& text);
