#include "main/report_handlers.h"

#include <vector>

#include "engine/file/file.h"
#include "engine/gui/log_lines.h"
#include "engine/report/debug_log.h"
#include "engine/report/error_record.h"
#include "main/crash_log.h"
#include "main/win32_debug_stream.h"
#include "platform/base/process.h"
#include "platform/base/std_stream.h"
#include "platform/dialog/error_box.h"

const char* const fatalEndLine = "The game has stopped after a fatal error.\n";

namespace {

void writeToLog(const char* text) {
  if (File* log = DebugLog::stream()) log->printf("%s", text);
}

// The game's log stream is the debugger stream, which here is standard
// error: what it was given has reached the terminal.
bool logReachesTheTerminal() { return dynamic_cast<Win32DebugStream*>(DebugLog::stream()) != nullptr; }

}  // namespace

int fatalReportHandler(const char* text) {
  if (!beginFatalReport()) return 1;
  writeToLog(text);
  // The crash log tells how this run ended: the warnings kept so far, then
  // the fatal text. Left alone it would still hold an earlier run's lines.
  std::vector<String> lines = logLines;
  lines.emplace_back(text);
  writeCrashLog(lines);
  // Without a box the text is shown once: by the log when it went to the
  // terminal, else here.
  if (!plat::showErrorBox("Error!", text) && !logReachesTheTerminal()) plat::errorOutput(text);
  plat::errorOutput(fatalEndLine);
  plat::exitNow(plat::exitFatal);
}

int warningReportHandler(const char* text) {
  keepLogLine(text);
  writeToLog(text);
  return 0;
}

void installReportHandlers() {
  fatalErrorRecord.handler = fatalReportHandler;
  warningRecord.handler = warningReportHandler;
  auto* stream = new Win32DebugStream;
  DebugLog::setStream(stream);
  // The log holds the only reference.
  stream->release();
}
