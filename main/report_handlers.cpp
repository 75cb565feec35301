#include "main/report_handlers.h"

#include "engine/file/file.h"
#include "engine/gui/log_lines.h"
#include "engine/report/debug_log.h"
#include "engine/report/error_record.h"
#include "main/win32_debug_stream.h"
#include "platform/base/process.h"
#include "platform/dialog/error_box.h"

namespace {

void writeToLog(const char* text) {
  if (File* log = DebugLog::stream()) log->printf("%s", text);
}

}  // namespace

int fatalReportHandler(const char* text) {
  if (!beginFatalReport()) return 1;
  writeToLog(text);
  plat::showErrorBox("Error!", text);
  plat::abortProcess();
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
