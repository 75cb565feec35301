#pragma once
// The profiling report written to a file of its own through the file manager.

#include "engine/string/string.h"

// Opens the path for writing, prints the report and releases the file; false
// when the file cannot be opened or does not take the whole report.
bool printProfileReportTo(const String& path);
