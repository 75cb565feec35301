#include "engine/gui/log_lines.h"

#include <cstddef>

std::vector<String> logLines;

namespace {

// A run that keeps warning (a peer sending junk, a damaged file read again
// and again) would otherwise grow the list without end. The oldest lines go
// first, a batch at a time, and one line at the front says how many went.
constexpr std::size_t droppedPerTrim = keptLogLineLimit / 4;
std::size_t droppedLogLines = 0;

String droppedLine(std::size_t count) {
  String line;
  String::format(line, "(%zu earlier warnings were not kept)\n", count);
  return line;
}

void trimLogLines() {
  // The list is public and may have been cleared or refilled since the last
  // trim: the count goes on only while its line still heads the list.
  const bool counting =
      droppedLogLines > 0 && !logLines.empty() && logLines.front() == droppedLine(droppedLogLines);
  if (!counting) droppedLogLines = 0;
  const std::size_t first = counting ? 1 : 0;
  logLines.erase(logLines.begin() + static_cast<std::ptrdiff_t>(first),
                 logLines.begin() + static_cast<std::ptrdiff_t>(first + droppedPerTrim));
  droppedLogLines += droppedPerTrim;
  if (counting)
    logLines.front() = droppedLine(droppedLogLines);
  else
    logLines.insert(logLines.begin(), droppedLine(droppedLogLines));
}

}  // namespace

void keepLogLine(const String& text) {
  if (logLines.size() >= keptLogLineLimit) trimLogLines();
  logLines.push_back(text);
}
