#pragma once
// The replaceable log stream to which reports and progress lines are
// written. It starts on the standard-output DebugFile.

class File;

class DebugLog {
 public:
  // The current log file, or null; no new reference.
  static File* stream();
  // Retains the new file (when not null), releases the current one.
  static void setStream(File* file);
};
