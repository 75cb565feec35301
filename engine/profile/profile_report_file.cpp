/*
 * Writes the profiling report to its own file, flushing before the release so that a failed flush
 * also turns the result false.
 */
#include "engine/profile/profile_report_file.h"

#include "engine/file/file_device.h"
#include "engine/file/manager/file_manager.h"
#include "engine/profile/profile.h"

bool printProfileReportTo(const String& path) {
  File* file = fileManager.open(path, fileMode::write);
  if (!file) return false;
  const bool printed = printProfileReport(*file);
  const bool written = file->flush() == 0;
  file->release();
  return printed && written;
}
