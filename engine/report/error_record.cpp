#include "engine/report/error_record.h"

#include <cstdarg>
#include <cstring>

#include "engine/file/file.h"
#include "engine/report/debug_log.h"
#include "platform/base/format.h"
#include "platform/base/process.h"
#include "platform/base/std_stream.h"

ErrorRecord fatalErrorRecord;
ErrorRecord warningRecord;
ErrorRecord* activeErrorRecord = &warningRecord;

namespace {

constexpr int reportBufferSize = 1000;

bool fatalInProgress = false;

int vreportOn(ErrorRecord& channel, const char* format, va_list args) {
  char message[reportBufferSize];
  char line[reportBufferSize];
  plat::vformat(message, sizeof message, format, args);
  const char* lineFormat = channel.format ? channel.format : "%s(%ld): %s\n";
  const int written =
      plat::format(line, sizeof line, lineFormat, channel.sourceFile ? channel.sourceFile : "",
                   static_cast<long>(channel.line), message);
  // A cut line still ends as its format does: without its newline the next
  // report would run on in the same line of the log.
  const std::size_t formatLength = std::strlen(lineFormat);
  if (written < 0 && formatLength > 0 && lineFormat[formatLength - 1] == '\n') line[sizeof line - 2] = '\n';
  if (!channel.handler) return 0;
  return channel.handler(line);
}

int vreportSite(ErrorRecord& channel, const char* sourceFile, std::int32_t line, const char* format,
                va_list args) {
  activeErrorRecord = &channel;
  channel.sourceFile = sourceFile;
  channel.line = line;
  return vreportOn(channel, format, args);
}

void writeToLog(const char* text) {
  if (File* log = DebugLog::stream()) log->printf("%s", text);
}

// Ends the process with a failure code: a fatal error must never look like
// success to whatever started the program.
int defaultFatalHandler(const char* text) {
  if (!beginFatalReport()) return 1;
  plat::stdUnbuffered();
  writeToLog(text);
  plat::exitNow(plat::exitFatal);
}

int defaultWarningHandler(const char* text) {
  writeToLog(text);
  return 0;
}

// Runs before main, in the same unit as the channels, so any program that
// reports gets the default handlers.
struct DefaultHandlersInstaller {
  DefaultHandlersInstaller() { installDefaultReportHandlers(); }
} defaultHandlersInstaller;

}  // namespace

int report(const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = vreportOn(*activeErrorRecord, format, args);
  va_end(args);
  return result;
}

int reportAt(ErrorRecord& channel, const char* sourceFile, std::int32_t line, const char* format, ...) {
  channel.sourceFile = sourceFile;
  channel.line = line;
  va_list args;
  va_start(args, format);
  int result = vreportOn(channel, format, args);
  va_end(args);
  return result;
}

int reportWarning(const char* sourceFile, std::int32_t line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = vreportSite(warningRecord, sourceFile, line, format, args);
  va_end(args);
  return result;
}

int reportFatal(const char* sourceFile, std::int32_t line, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int result = vreportSite(fatalErrorRecord, sourceFile, line, format, args);
  va_end(args);
  return result;
}

void installDefaultReportHandlers() {
  fatalErrorRecord.format = "%s(%ld): **fatal error**: %s\n";
  fatalErrorRecord.handler = defaultFatalHandler;
  warningRecord.format = "%s(%ld): warning: %s\n";
  warningRecord.handler = defaultWarningHandler;
}

bool fatalReportInProgress() { return fatalInProgress; }

bool beginFatalReport() {
  if (fatalInProgress) return false;
  fatalInProgress = true;
  return true;
}
