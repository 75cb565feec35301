#include "engine/gui/log_lines.h"

std::vector<String> logLines;

void keepLogLine(const String& text) { logLines.push_back(text); }
