#include "main/crash_log.h"

#include "engine/file/win32/win32_file.h"
#include "engine/gui/log_lines.h"
#include "engine/text/text_output_stream.h"
#include "main/win32_debug_stream.h"
#include "platform/entry/crash_log_file.h"

bool writeLogLines(File& file, const std::vector<String>& lines) {
  TOStream stream(true, &file);
  for (const String& line : lines) {
    std::uint32_t length = line.length();
    if (length == 0) continue;
    if (line[length - 1] == '\n') --length;
    stream.put('"');
    stream.write(line.text(), static_cast<std::int32_t>(length));
    stream.put('"');
    stream.write("\r\n", 2);
  }
  stream.flush();
  return !stream.failed() && file.flush() == 0;
}

bool writeCrashLog(const std::vector<String>& lines, std::string* why) {
  const int descriptor = plat::openCrashLog(why);
  if (descriptor < 0) return false;
  File* file = new Win32File(descriptor);
  const bool written = writeLogLines(*file, lines);
  file->release();
  if (written) return true;
  plat::removeCrashLog();
  if (why != nullptr) *why = "the disk did not take it all";
  return false;
}

namespace {

bool anyLineToKeep(const std::vector<String>& lines) {
  for (const String& line : lines) {
    if (!line.isEmpty()) return true;
  }
  return false;
}

}  // namespace

void dumpLog() {
  std::string why;
  if (writeCrashLog(logLines, &why) || !anyLineToKeep(logLines)) return;
  // A log that cannot be opened or written (a full disk) sends its lines
  // to standard error instead; the player is told where they did not go,
  // so as not to read an older log for this run's.
  File* debug = new Win32DebugStream;
  const std::string path = plat::crashLogPath();
  debug->printf("The crash log %s%scould not be written: %s; its lines follow.\n", path.c_str(),
                path.empty() ? "" : " ", why.c_str());
  writeLogLines(*debug, logLines);
  debug->release();
}
