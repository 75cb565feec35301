#pragma once
// The two report channels through which code states a problem with its
// source file and line. A report formats the message (at most 999
// characters), then the channel's format with source, line and message (at
// most 999 characters), and hands the text to the channel's handler.

#include <cstdint>

struct ErrorRecord {
  using Handler = int (*)(const char* text);
  Handler handler = nullptr;  // null drops the report
  const char* format = nullptr;  // placeholders: source (%s), line (%ld), message (%s)
  const char* sourceFile = "";
  std::int32_t line = 0;
};

extern ErrorRecord fatalErrorRecord;  // "%s(%ld): **fatal error**: %s\n"
extern ErrorRecord warningRecord;     // "%s(%ld): warning: %s\n"
extern ErrorRecord* activeErrorRecord;

// Formats and hands over on activeErrorRecord; the handler's result, or 0
// without a handler.
int report(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same on the given channel, which receives the source and line;
// activeErrorRecord is left alone.
int reportAt(ErrorRecord& channel, const char* sourceFile, std::int32_t line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));

// A report site: makes the channel active, stores source and line, reports.
// Source names are the reporting file's name without folder and extension.
int reportWarning(const char* sourceFile, std::int32_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int reportFatal(const char* sourceFile, std::int32_t line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Sets both formats and the default handlers. Runs before main; the entry
// point replaces the handlers with its own.
void installDefaultReportHandlers();

// Whether a fatal report is being handled. Never cleared: a fatal report made
// while the first one ends the process returns 1 to its caller.
bool fatalReportInProgress();
// Marks a fatal report as being handled; false when one already was.
bool beginFatalReport();
