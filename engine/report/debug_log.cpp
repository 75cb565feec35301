/*
 * Keeps one replaceable reference to the log file, set up on first use.
 */
#include "engine/report/debug_log.h"

#include "engine/report/debug_file.h"

namespace {

File*& current() {
  static File* file = &DebugFile::instance();
  return file;
}

}  // namespace

File* DebugLog::stream() { return current(); }

void DebugLog::setStream(File* file) {
  // Retained before the release below, so setting the current file again cannot drop its last
  // reference.
  if (file) file->retain();
  File* previous = current();
  current() = file;
  if (previous) previous->release();
}
