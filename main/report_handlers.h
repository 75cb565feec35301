#pragma once
// The report handlers of the running game. Warnings are kept for the crash
// log and written to the log stream; a fatal error is written to the log
// stream and, after the kept warnings, to the crash log, shown in the
// "Error!" box where a desktop can show one, and ends the process with exit
// code 3 after one closing line on standard error.
// Whatever the way, the player reads the fatal text once.

// The closing line of a run ended by a fatal error.
extern const char* const fatalEndLine;

// Installs both handlers and makes a new debugger stream the log stream.
void installReportHandlers();

// The handlers themselves, for tests. A fatal report made while the first
// one is being handled answers 1 at once.
int fatalReportHandler(const char* text);
int warningReportHandler(const char* text);
